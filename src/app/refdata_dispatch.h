// The call-sign reference data in the run: the sets the options name are loaded through the
// run's path mapping, the entry screen asks them, the exit path and the shell escape release
// them, and f･6 / f･7 of the main menu browse sets W and V.
#pragma once

#include "app/app_state.h"

namespace tarnik {

// Installs the loader, the releaser, the entry screen's look-up and the master QTH of E hits.
void connect_reference_data(AppState& state);
// f･6 (set W) and f･7 (set V) in the dispatch table.
void add_reference_browsers(DispatchTable& table);

}  // namespace tarnik
