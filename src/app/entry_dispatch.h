// Main-menu letter A: the QSO entry screen, given the run's open files, options and help
// (the settings it reads from the loaded settings file).
#pragma once

#include "app/app_state.h"

namespace tarnik {

// The entry screen's start-up options from the run's.
void fill_entry_options(const AppState& state);
// Letter A in the dispatch table.
void add_entry_screen(DispatchTable& table);

}  // namespace tarnik
