// The rename that puts a finished file in place, in the error codes of maintenance: the new
// files themselves are written through the platform's durable replace (beside the target under
// a fresh name, synced, renamed in, the folder synced).
#pragma once

#include "db/error_code.h"
#include "platform/paths.h"

#include <string>

namespace tarnik::maint {

using platform::folder_of;

// Start-up: removes what a rewrite of the file killed before its rename left beside it (such a
// copy is never finished: the file itself is still the whole old one).
void remove_replacement_leftovers(const std::string& target);

// Renames from over to and syncs the folder of to. DB_WRITE when either fails.
ErrorCode durable_rename(const std::string& from, const std::string& to);

}  // namespace tarnik::maint
