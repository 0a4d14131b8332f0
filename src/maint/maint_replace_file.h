// A new file that replaces an old one whole: written under a temporary name beside its target,
// every write checked, synced, renamed over the target and the folder synced. Until commit()
// succeeds the target is exactly as it was; the destructor removes an uncommitted temporary.
//
// The temporary is created exclusively. The data folder is held by this run (the lock on the
// QSO table), so a temporary found there is the leftover of a crashed run and is removed first.
#pragma once

#include "db/error_code.h"
#include "platform/file.h"

#include <cstdint>
#include <string>

namespace tarnik::maint {

// The folder part of a path ("." when it has none).
std::string folder_of(const std::string& path);

class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates target + suffix. WORK_CREATE when it cannot be created.
    ErrorCode create(const std::string& target, const char* suffix);
    // DB_WRITE when the bytes did not all reach the file; the file then stays unusable.
    ErrorCode write_at(std::uint64_t offset, const void* data, std::size_t len);
    // Sync, close, rename over the target, sync the folder. DB_WRITE on any failure; the
    // target is then the old file when the rename did not happen.
    ErrorCode commit();
    // Sync, close and keep under the temporary name (the caller renames it later).
    ErrorCode finish_as_temporary();
    const std::string& temp_path() const { return temp_; }
    void abandon();

private:
    platform::File file_;
    std::string target_, temp_;
    bool failed_ = false;
    bool keep_ = false;
};

// Start-up: removes what a rewrite of the file killed before its rename left beside it (such a
// copy is never finished: the file itself is still the whole old one).
void remove_replacement_leftovers(const std::string& target);

// Renames from over to and syncs the folder of to. DB_WRITE when either fails.
ErrorCode durable_rename(const std::string& from, const std::string& to);

}  // namespace tarnik::maint
