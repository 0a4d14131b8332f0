// Start-up's checks for damage beyond a crash (a file that lost its tail) and its clean-up of
// what a killed run left behind. Each shows what it found and what the repair does.
#pragma once

#include "db/companion_extent.h"

#include <cstdint>
#include <string>

namespace tarnik {

struct AppState;
struct LogFiles;
struct DataPaths;

// The work files of killed runs (this user's, under names only the system makes) in the log's
// folder and the private work folder, and the unfinished copies of a sort or another rewrite
// of a data file killed before its rename.
void clean_work_leftovers(const AppState& state);

// Writes the registrations a crash left in the log's journal to the table and the companion
// file (registration_journal_recover), before anything else reads them. Entries that belong to
// files replaced since are named with their count and a key to go on; a journal that cannot be
// replayed ends start-up with the fatal error naming it.
void recover_registrations(const AppState& state);

// Finishes a companion optimisation a crash interrupted (companion_recover). A journal that
// cannot be read, or that matches neither file, is named and may be set aside (renamed with
// ".BAD"; the old companion file is put back under its name when only it is left); declined,
// start-up ends with the fatal error naming the journal.
void recover_companion(const AppState& state);

// After a table's count was repaired: how many records the header counted that were lost (a
// torn tail), shown with a key to go on. Nothing when none were lost.
void report_lost_records(const std::string& path, std::uint32_t lost);

// The companion file against the records' offsets, as the pass over the table found them
// (`extent`). When entries that records point at are missing, the repair is offered that
// blanks only their texts; either way new entries are appended behind every offset a record
// still holds. Returns false when records still point past the end (the repair declined).
bool check_companion_extent(LogFiles& files, const DataPaths& paths, const CompanionExtent& extent);

}  // namespace tarnik
