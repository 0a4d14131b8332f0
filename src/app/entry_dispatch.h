// Main-menu letter A: the QSO entry screen, connected to the run's open files, settings,
// options and help.
#pragma once

#include "app/app_state.h"

namespace tarnik {

// Points the entry screen at the run's open data files (the QSO table, its companion file and
// indexes, the master file and its indexes); letter A does so while its screen is open.
void connect_entry_files(AppState& state);
// The backup start number that corrections and QSL marks lower, kept in settings record 4.
void connect_backup_start();
// The entry screen's settings and options from the run's.
void fill_entry_run_settings(const AppState& state);
// Letter A in the dispatch table.
void add_entry_screen(DispatchTable& table);

}  // namespace tarnik
