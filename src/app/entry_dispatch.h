// Main-menu letter A: the QSO entry screen, given the run context (files, settings, options)
// and the help viewer.
#pragma once

#include "app/app_state.h"

namespace tarnik {

// Letter A in the dispatch table.
void add_entry_screen(DispatchTable& table);

}  // namespace tarnik
