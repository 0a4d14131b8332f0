// The one way an output of the system (a list, a table, an ADIF file, a map, a reference
// cache) reaches its file: written under a fresh name created exclusively beside the target,
// buffered, every write checked, synced, renamed over the target and the folder synced. Until
// commit() succeeds the target is exactly as it was; an output given up or broken off leaves
// no temporary behind.
#pragma once

#include "platform/durable_file.h"
#include "platform/file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik::platform {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary beside path (beside the name an existing file is found under).
    // 0 or errno.
    int open(const std::string& path);
    bool is_open() const { return open_; }
    // Buffered (a stretch of 64 KB or more, with nothing buffered before it, is written as it
    // stands); the first error is kept and reported again by every later write and commit.
    int write(std::string_view bytes);
    // Writes out, syncs, closes and renames over the target; 0 or errno. On failure the
    // temporary is removed and the target is as it was.
    int commit();
    // Removes the temporary; the target is not touched.
    void discard();
    // The target (as found on the disk) and the temporary the bytes go to until commit().
    const std::string& path() const { return path_; }
    const std::string& temp_path() const { return replace_.temp_path(); }
    int error() const { return error_; }

    // For a writer that keeps its own file handle (the text and table writers of db): the
    // temporary's handle is lent out and must be given back before commit().
    File take_file();
    void give_back(File f);

private:
    int flush();
    int write_through(std::string_view bytes);
    void start_writeback_due(const IoStatus& st);
    DurableReplace replace_;
    bool open_ = false;
    std::string path_;
    std::string buffer_;
    std::uint64_t offset_ = 0;
    std::uint64_t written_back_ = 0;  // where the write-back not yet started begins
    int error_ = 0;
};

}  // namespace tarnik::platform
