// Main-menu letters C, J, N, F and L: the search screens, connected to the run's open files
// and settings.
#pragma once

#include "app/app_state.h"
#include "search/search_screens.h"

namespace tarnik {

// The list output's settings from the run context and the loaded settings (output drive,
// export widths and their store, file-name mapping, the open data files, the log-list hooks).
SearchSettings search_settings_of(AppState& state);
// Opens the export-width editor of the dBASE output on the loaded settings (the K screen).
void edit_export_widths_of_settings(Settings& settings);
// Letters C, J, N, F and L in the dispatch table.
void add_search_screens(DispatchTable& table);

}  // namespace tarnik
