// The start-up options the entry screen follows: those of the run context, copied into the
// entry state each time the screen opens; the settings themselves are read from the loaded
// settings file (settings/settings_file.h).
#pragma once

#include "settings/run_context.h"

namespace tarnik {

using EntryOptions = RunOptions;

}  // namespace tarnik
