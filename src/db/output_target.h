// Where an output may go. No output of the system (a list, an exported table or text, an ADIF
// file, a map) is ever written over a data file: not over a file of the log in use (its QSO
// table, companion file and indexes, the master file and its indexes, the settings, the loaded
// definition and reference files), not over a file another running system holds, and not over
// any file that is a table or a companion file by its header or a log's file by its name. An
// existing file of another kind is replaced only when the operator agreed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarnik {

// What the refusals say (the conversions, tarnik_adif and the screens alike).
inline constexpr const char* OUTPUT_DATA_FILE_REFUSAL = "ログのデータファイルには書き出しません";
inline constexpr const char* OUTPUT_IN_USE_REFUSAL = "ほかの TARNIK が使用中です";

// The files of a run that no output may replace: a file is known by its device and inode, so
// another spelling of its name, a link to it or a name of another case is the same file. Each
// is known as it was when it was added (a file renamed away since) and as its name stands at
// the time of the check (a file created or written anew under that name since: a definition
// named in the settings screens, a sample card given the station's call); a file that is not
// there is known by its name.
class ProtectedFiles {
public:
    ProtectedFiles() = default;
    ProtectedFiles(std::initializer_list<std::string> paths) {
        for (const std::string& p : paths) add(p);
    }
    void add(const std::string& path);
    void add(const std::vector<std::string>& paths) {
        for (const std::string& p : paths) add(p);
    }
    bool contains(const std::string& path) const;
    bool empty() const { return ids_.empty() && names_.empty(); }

private:
    struct Id {
        std::uint64_t device, inode;
    };
    std::vector<Id> ids_;
    std::vector<std::string> names_;
};

enum class OutputTarget {
    Fresh,     // no file there: it may be written
    Exists,    // another file is there: replaced only after a yes
    DataFile,  // refused (OUTPUT_DATA_FILE_REFUSAL)
    InUse,     // refused: another running system holds it (OUTPUT_IN_USE_REFUSAL)
};

OutputTarget check_output_target(const std::string& path, const ProtectedFiles& protect);

// The refusal text of a refused target (empty for Fresh and Exists).
const char* output_refusal_text(OutputTarget t);

// Whether the name has the extension of a log's file (tables, companion file, indexes,
// settings, work files), whether the file is there or not.
bool has_data_extension(const std::string& path);
// Whether an existing file reads as a table or a companion file by its header (an earlier
// dBASE export of the search output does not count).
bool looks_like_data_file(const std::string& path);

}  // namespace tarnik
