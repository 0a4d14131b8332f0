// The fatal error reporter: an ErrorCode that no caller handled reaches it from start-up or
// (as a FatalError) from the main loop. It closes every file, shows the code and its message
// in a box and either ends the run or, when the user chooses to go on, opens the files again
// and lets the main loop take over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/error_code.h"

namespace tarnik {

struct AppState;

struct FatalOutcome {
    bool end_run = true;  // false: the files were reopened, the main loop goes on
    int exit_code = 0;    // the ErrorCode, when the run ends
};

// The box's first line: " No %2d   %-31s" with the code's error_message.
std::string fatal_error_line(ErrorCode code);

// Reports the code. During start-up (state.starting_up) any key ends the run. Afterwards the
// user chooses: E ends the run (console given back), A reopens every file and returns with
// end_run off, the box's cells put back; a failure to reopen ends the run with this code.
FatalOutcome fatal_error(AppState& state, ErrorCode code);

// Bytes from a file or the command line as the screen may show them: control bytes become "?".
std::string shown_text(std::string_view bytes);

// A path as a message may show it in at most `columns` columns: whole, or its last components
// after "…" ("…/log/TARNIK.DBS"), the last one cut from the left when even it is too long.
// Never ends or starts inside a double-width character; control bytes are shown as "?".
std::string shown_path(std::string_view path, std::size_t columns);
// The text cut to at most `columns` columns, never inside a double-width character.
std::string cut_to_columns(std::string_view text, std::size_t columns);

// Shows a file's name at row 11, column 20 in the attribute before a fatal error names the
// problem (control bytes are shown as "?", a long path shortened to the row).
void show_failing_name(const std::string& name, std::uint8_t attr);

// A file that failed while the data files were opened again, and what failed with it: the
// next fatal error box shows it on row 11.
void note_failing_file(const std::string& path, const std::string& what = {});
// What the last fatal error box said, for the plain terminal once the run has ended:
// "ended by error 5: ファイルがオープンできません (/home/op/TARNIK.DBS)" (Shift-JIS).
std::string fatal_error_report(int code);

}  // namespace tarnik
