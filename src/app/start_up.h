// Start-up of the system, in three parts: what happens before the console is taken over
// (home folder, file names, definition file, command line, usage text, one-shot modes), the
// opening of the data files on the console (start_session), and the session proper (taking
// the console over, the main loop, the exit path).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/home_folder.h"

namespace tarnik {

struct Preparation {
    bool run_session = false;  // false: end the process with exit_code
    int exit_code = 0;
    // A definition file with a faulty line: the session shows `deferred_message` and ends
    // through the fatal error reporter with this code (the command line was not applied).
    ErrorCode deferred_error = err::OK;
    std::string deferred_message;  // Shift-JIS
};

// Chooses the home folder, derives the default names, reads the definition file and the
// command line. Writes the usage text to `out` and refusals to `err`.
Preparation prepare_start_up(AppState& state, const std::vector<std::string>& argv, const HomeEnvironment& env,
                             std::FILE* out, std::FILE* err);

struct SessionEnd {
    int exit_code = 0;
    bool fatal = false;    // a fatal error ended the run (report_fatal_error prints the code)
    bool stopped = false;  // ended by a signal
    std::string message;   // printed on the plain terminal once it is back (UTF-8), when set
};

// The whole run on the current console: the start-up message, the reference data, the data
// files opened (created, repaired, rebuilt as the user agrees), then run_session. A fatal
// error while starting ends the run with its code.
SessionEnd start_session(AppState& state, const Preparation& prep = {});

// The session on a console whose data files are open: takes the console over (device-error
// dialogue, function keys, input method), runs the main loop and leaves through the exit path.
SessionEnd run_session(AppState& state);

// The line printed on the plain terminal after a fatal error ended the run.
void report_fatal_error(std::FILE* err, int code);

}  // namespace tarnik
