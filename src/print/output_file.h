// Text output files of the lists (LOGLST.TXT, MASLST.TXT, ...): never one of the open data
// files, replaced only after the operator agreed, written beside under a temporary name and
// renamed in when complete, so a list that breaks off leaves the old file whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_codes.h"
#include "db/output_target.h"
#include "platform/output_file.h"

namespace tarnik {

// The system's one output file (written beside, synced, renamed in).
using platform::OutputFile;

// A UTF-8 text (a path, a message of the system) as Shift-JIS for the screen: characters the
// screen cannot show and control bytes become "?"; at most max_cells cells.
std::string screen_text_of(std::string_view utf8, std::size_t max_cells);

// The screen side: refuses a data file with a message (row 22), asks before replacing an
// existing file (row 22, y/n). True when the file may be written.
bool confirm_output_path(const std::string& path, const std::string& shown_name, const ProtectedFiles& data_files);

// A typed output path as the system takes it: blanks around it dropped, a DOS name upper-
// cased; a path of this machine keeps its folders as they are (only its last name is
// upper-cased, as existing files are found whatever their case).
std::string typed_output_path(const std::string& typed);

// What the question for an output's file works with: the output drive offered, the way from
// a typed name to a file of this machine, and the files no output may replace.
struct OutputPathContext {
    char output_drive = 'A';
    std::function<std::string(const std::string&)> map_path;
    ProtectedFiles protect;
};
// Where a screen asks it: the label (a printf form with one %s for the blank field) at
// label_col in attribute attr, the field of width characters at field_col, all on row.
struct OutputPathPrompt {
    int row = 0;
    int label_col = 0;
    int field_col = 0;
    std::uint8_t attr = 0xE1;
    int width = 25;
    const char* label = "出力先のパス・ファイル名 [%-25s]";
    // A blank, refused or unwritable name asks again; otherwise it gives the question up.
    bool ask_again = true;
    // The field's text kept by the caller from one question to the next (none: the default
    // name offered at every question).
    std::string* field = nullptr;
    // The typed name as it stands, blanks around it dropped (no upper-casing).
    bool keep_case = false;
    // A key the screen handles itself in the field (true: handled, the question asked again).
    std::function<bool(KeyCode)> on_key = {};
    // The screen's own refusal and replace question (true: the file may be written); none:
    // the system's messages of row 22.
    std::function<bool(const std::string& path, const std::string& shown)> confirm = {};
};
struct OutputPathAnswer {
    std::string shown;  // as typed (for the screen)
    std::string path;   // the file of this machine
};
// The one question for an output's file: "<drive>:<default_name>" offered, the answer refused
// when it is a protected file, an existing file replaced only after y, and the file opened
// by open (0 or errno; none: the caller opens it later), a failure named on row 25. Nothing
// on ESC or when the question was given up.
std::optional<OutputPathAnswer> ask_output_path(const OutputPathContext& context, const std::string& default_name,
                                                const OutputPathPrompt& prompt,
                                                const std::function<int(const std::string&)>& open = {});

// Why an output could not be written, for the screen (Shift-JIS, at most max_cells cells): a
// full disk said as such, other failures as the system words them.
std::string output_failure_reason(int err, std::size_t max_cells);

// An output that could not be written (err an errno value): named on row 25 until a key is
// pressed. The file that was there is as it was.
void show_output_failure(const std::string& shown_name, int err);

}  // namespace tarnik
