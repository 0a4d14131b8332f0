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

// Shows a file's name at row 11, column 20 in the attribute before a fatal error names the
// problem (control bytes are shown as "?").
void show_failing_name(const std::string& name, std::uint8_t attr);

}  // namespace tarnik
