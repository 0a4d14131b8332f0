// The run context of this run (settings/run_context.h), built by the application from its
// state and handed to every screen it opens.
#pragma once

#include "settings/run_context.h"

namespace tarnik {

struct AppState;

// The run's context: filled the first time (files, settings, home, printer, path mapping);
// the options and the protected files are taken again at every call, as a screen opens.
RunContext& run_context(AppState& state);

}  // namespace tarnik
