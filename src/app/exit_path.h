// The orderly way out of a run, and the closing and opening of every data file that the exit
// path, the fatal error reporter and the shell escape share.
#pragma once

#include "db/error_code.h"

namespace tarnik {

struct AppState;

// Closes index 0 to index 4, the master file, the QSO table and the companion file (headers
// brought up to date), forgets the companion file's cached state, runs every registered file
// closer (newest first) and frees the work buffer. Files not open are passed over, so calling
// it twice is harmless. Returns the first error met while a header was stored (0 when every
// file closed cleanly); the files are closed all the same.
ErrorCode close_all_files(AppState& state);

// The opening sequence of reopen_all_files: allocates the work buffer, opens the settings
// table and closes it again at once, then opens the master file, the QSO table, the companion
// file and index 0 to index 4 (no rebuild). Returns the first failure's code (2 for a table
// of the wrong record length); what was opened before it stays open for close_all_files. The
// lock on the QSO table is taken again when the table was replaced meanwhile.
ErrorCode open_all_files(AppState& state);

// open_all_files; a failure goes to the fatal error reporter (thrown as FatalError).
void reopen_all_files(AppState& state);

// Gives back the memory of the reference data sets.
void release_reference_data(AppState& state);

// The console as it was before the run: input method, CTRL-key handling, the function-key
// definitions, the function-key line and the cursor. Does nothing when the console was never
// taken over.
void give_back_console(AppState& state, const char* final_sequence);

// The exit path: clear the screen, (the backup at exit comes with the backup screens), close
// all files, release the reference data, give the console back. Returns the exit code: 0, or
// the code of a header that could not be stored while the files were closed.
int shut_down(AppState& state);

}  // namespace tarnik
