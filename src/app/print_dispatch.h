// Main-menu letters P (log lists) and I (master list), connected to the run's open files and
// settings.
#pragma once

#include "app/app_state.h"
#include "print/print_settings.h"

namespace tarnik {

// The values the print screens take from this run's settings and files.
PrintSettings print_settings_of(AppState& state);
// Letters P and I in the dispatch table.
void add_print_screens(DispatchTable& table);

}  // namespace tarnik
