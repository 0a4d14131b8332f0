// The files the search output writes: the format chosen by the name's final extension, the
// refusal of a name that is one of the open data files, and the output written under a
// temporary name beside the target and renamed over it only when complete, so that an
// interrupted output never leaves a half file where a good one stood.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

enum class OutputFormat { LogList, K3, Dbase };

// By the extension of the last name component alone (either case): ".DBF" a dBASE table,
// ".K3" K3 lines, anything else a log-list text. A folder named X.K3 does not count.
OutputFormat output_format_of(std::string_view path);

// Whether two names are the same file: the same device and inode when both exist, else the
// same path after the system's own case matching.
bool same_file(const std::string& a, const std::string& b);
// Whether path names one of the files.
bool names_one_of(const std::string& path, const std::vector<std::string>& files);

// Owns the temporary file of one output, a fresh name beside the target that no other file
// holds: removed again unless commit() put it in place.
class OutputReplacement {
public:
    explicit OutputReplacement(std::string target);
    ~OutputReplacement();
    OutputReplacement(const OutputReplacement&) = delete;
    OutputReplacement& operator=(const OutputReplacement&) = delete;

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }
    // The complete (closed, synced) temporary file takes the target's name. False when the
    // rename fails (the temporary file is then removed and the target left as it was).
    bool commit();

private:
    std::string target_;
    std::string temporary_;
    bool done_ = false;
};

}  // namespace tarnik
