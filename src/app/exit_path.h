// The orderly way out of a run, and the closing of every open data file that the exit path,
// the fatal error reporter and the shell escape share.
#pragma once

namespace tarnik {

struct AppState;

// Runs every registered file closer, newest first, and frees the work buffer. Closers stay
// registered (a closer of a file already closed does nothing), so files opened again later
// are closed again by the next call.
void close_all_files(AppState& state);

// Gives back the memory of the reference data sets.
void release_reference_data(AppState& state);

// The console as it was before the run: input method, CTRL-key handling, the function-key
// definitions, the function-key line and the cursor. Does nothing when the console was never
// taken over.
void give_back_console(AppState& state, const char* final_sequence);

// The exit path: clear the screen, (the backup at exit comes with the settings), close all
// files, release the reference data, give the console back. Returns the exit code, 0.
int shut_down(AppState& state);

}  // namespace tarnik
