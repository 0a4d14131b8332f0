// Start-up of the system, in two halves: what happens before the console is taken over
// (home folder, file names, command line, usage text, one-shot modes) and the session on the
// console (opening the data files, taking the console over, the main loop, the exit path).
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
};

// Chooses the home folder, derives the default names, reads the definition file and the
// command line. Writes the usage text to `out` and refusals to `err`.
Preparation prepare_start_up(AppState& state, const std::vector<std::string>& argv,
                             const HomeEnvironment& env, std::FILE* out, std::FILE* err);

// The session on the current console: takes it over, opens the data files, runs the main
// loop and leaves through the exit path. Returns the exit code of the process; a fatal error
// is reported on `err` once the console has been given back by the caller (see
// report_fatal_error).
struct SessionEnd {
    int exit_code = 0;
    bool fatal = false;
    bool stopped = false;  // ended by a signal
};
SessionEnd run_session(AppState& state);

// The line printed on the plain terminal after a fatal error ended the run.
void report_fatal_error(std::FILE* err, int code);

}  // namespace tarnik
