// Text output files of the lists (LOGLST.TXT, MASLST.TXT, ...): never one of the open data
// files, replaced only after the operator agreed, written beside under a temporary name and
// renamed in when complete, so a list that breaks off leaves the old file whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/durable_file.h"
#include "platform/file.h"

namespace tarnik {

// "<folder>/<name>.$$$": beside the target, in the same folder (so the rename stays on one
// file system).
std::string sibling_temp_name(const std::string& path);

enum class OutputPathCheck { Fresh, Exists, DataFile };
// DataFile when path is the same file (device and inode) as one of the given files.
OutputPathCheck check_output_path(const std::string& path, const std::vector<std::string>& data_files);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Creates the temporary file; 0 or an errno value.
    int open(const std::string& path);
    bool is_open() const { return open_; }
    // Buffered; the first error is kept and reported by write and commit.
    int write(std::string_view bytes);
    // Writes out, syncs, closes and renames over the target; 0 or an errno value. On failure
    // the temporary file is removed and the target is as it was.
    int commit();
    // Removes the temporary file; the target is not touched.
    void discard();
    const std::string& path() const { return path_; }

private:
    int flush();
    platform::DurableReplace replace_;  // the new file beside the target until commit
    bool open_ = false;
    std::string path_;
    std::string buffer_;
    std::uint64_t offset_ = 0;
    int error_ = 0;
};

// A UTF-8 text (a path, a message of the system) as Shift-JIS for the screen: characters the
// screen cannot show and control bytes become "?"; at most max_cells cells.
std::string screen_text_of(std::string_view utf8, std::size_t max_cells);

// The screen side: refuses a data file with a message (row 22), asks before replacing an
// existing file (row 22, y/n). True when the file may be written.
bool confirm_output_path(const std::string& path, const std::string& shown_name,
                         const std::vector<std::string>& data_files);

}  // namespace tarnik
