// Main-menu letters C, J, N, F and L: the search screens, connected to the run's open files
// and settings.
#pragma once

#include "app/app_state.h"

namespace tarnik {

// The search screens' settings from the run's (output drive, export widths and their store,
// file-name mapping, the open data files).
void fill_search_settings(const AppState& state);
// Opens the export-width editor of the dBASE output on the loaded settings (the K screen).
void edit_export_widths_of_settings();
// Letters C, J, N, F and L in the dispatch table.
void add_search_screens(DispatchTable& table);

}  // namespace tarnik
