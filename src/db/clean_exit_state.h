// The clean-exit state: a small file of the system's own beside the log, written when a run
// closed every data file in order, that lets the next start know that nothing can have changed
// the files since (so the check of every index key against its record can be passed over).
//
// It notes, for each data file and index, what the file system says of it (size, device,
// inode, modification and change times) and the first header bytes (the counts). The next
// start takes the files as unchanged only when every one of them still matches; a crash (the
// state is removed as a run starts), another program, a copy put in place or a restore all
// leave a difference. The dBASE files themselves are never touched by it.
//
// A file changed within the clock tick in which the state was written could keep its times:
// a file whose modification time is not older than the state file counts as changed.
#pragma once

#include "db/error_code.h"

#include <string>
#include <vector>

namespace tarnik {

// The state file of the log whose QSO table is `qso_table`: the table's name with ".CLN".
std::string clean_exit_state_path(const std::string& qso_table);

// Writes the state of the files (all closed) to the state file, durably. When the file system
// cannot tell a file's identity, or a file is missing, no state is written (and an old one is
// removed). The state file's own modification time is brought past those of the files (a wait
// of a clock tick at most).
ErrorCode clean_exit_record(const std::string& state_path, const std::vector<std::string>& files);

// Whether the state file is there, is whole, names the same files in the same order and each
// file still matches what it notes.
bool clean_exit_matches(const std::string& state_path, const std::vector<std::string>& files);

// Removes the state file (a run starting to use the files, or files not known to be sound).
void clean_exit_forget(const std::string& state_path);

}  // namespace tarnik
