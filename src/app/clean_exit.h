// The clean-exit state of this run's log (db/clean_exit_state.h): written by the exit path,
// looked at and removed by start-up before the indexes are opened.
#pragma once

#include <string>
#include <vector>

namespace tarnik {

struct AppState;
struct DataPaths;

// The files the state vouches for: QSO table, companion file, master file, index 0 to 4.
std::vector<std::string> clean_exit_files(const DataPaths& p);

// After every file closed cleanly: notes the files' state (nothing when the files were
// reopened during the run, or the master side is not this log's).
void record_clean_exit(const AppState& state);

// Whether the files are exactly as the last clean exit left them; the state is removed in any
// case, so that a run that ends without the exit path leaves none.
bool take_clean_exit(const AppState& state);

}  // namespace tarnik
