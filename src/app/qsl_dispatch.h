// Main-menu letters Q (QSL labels and cards) and M (QSL check lists), connected to the run's
// open files and settings.
#pragma once

#include "app/app_state.h"
#include "qsl/qsl_screen.h"

namespace tarnik {

// The values menu Q takes from this run's settings and files.
QslSettings qsl_settings_of(AppState& state);
// Letters Q and M in the dispatch table.
void add_qsl_screens(DispatchTable& table);

}  // namespace tarnik
