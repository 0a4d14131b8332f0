/*
 * Ties the clean-exit record to one log: writing and checking use the same file list and a state
 * path derived from the QSO table's name.
 */
#include "app/clean_exit.h"

#include "app/app_state.h"
#include "db/clean_exit_state.h"

namespace tarnik {

std::vector<std::string> clean_exit_files(const DataPaths& p) {
    std::vector<std::string> files{p.qso_table, p.companion, p.master};
    files.insert(files.end(), p.index.begin(), p.index.end());
    return files;
}

void record_clean_exit(const AppState& state) {
    if (state.starting_up || state.files_reopened || state.companion_short || state.paths.qso_table.empty()) return;
    clean_exit_record(clean_exit_state_path(state.paths.qso_table), clean_exit_files(state.paths));
}

bool take_clean_exit(const AppState& state) {
    const std::string path = clean_exit_state_path(state.paths.qso_table);
    // The comparison has to come before the removal below, which takes away the record it reads.
    const bool clean = clean_exit_matches(path, clean_exit_files(state.paths));
    clean_exit_forget(path);
    return clean;
}

}  // namespace tarnik
