// The shell escape of the main menu (f･9): a box of 12 command lines, kept in the settings
// file, that the user edits and runs one at a time through the user's shell. The data files
// are closed while the box is open and opened again when it is left.
#pragma once

#include <functional>

namespace tarnik {

struct AppState;

// How the data files are closed before the box opens and opened again after it, and how the
// reference data come back: close_all_files and reopen_all_files unless a test put others
// here (a failure of either goes to the fatal error reporter).
struct ShellEscapeFiles {
    std::function<void(AppState&)> close_files;
    std::function<void(AppState&)> reopen_files;
    std::function<void(AppState&)> reload_reference;
};
ShellEscapeFiles& shell_escape_files();

// The current line of the box (0-11); it is kept for the whole run.
int& shell_escape_current_line();

// Runs the shell escape. `fep_variant` is option -a, for starting input-method control again.
void shell_escape(AppState& state, bool fep_variant);

}  // namespace tarnik
