// The fatal error reporter's entry: an ErrorCode that no caller handled reaches the main loop
// (as a FatalError) or start-up, which hands it to fatal_error.
#pragma once

#include "db/error_code.h"

namespace tarnik {

struct AppState;

struct FatalOutcome {
    bool end_run = true;  // false: the files were reopened, the main loop goes on
    int exit_code = 0;    // the ErrorCode, when the run ends
};

// Closes all files, stops the top-line clock and ends the run with the code as exit code,
// giving the console back first. The error box with its choice between going on (files
// reopened, back to the menu) and ending belongs here; until it is built every fatal error
// ends the run as the choice "end" does, and the code is reported once the terminal is back.
FatalOutcome fatal_error(AppState& state, ErrorCode code);

}  // namespace tarnik
