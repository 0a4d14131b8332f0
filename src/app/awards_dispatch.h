// Main-menu letters H, E, W and G: the award screens, connected to the run's open files and
// settings.
#pragma once

#include "app/app_state.h"

namespace tarnik {

void add_awards_screens(DispatchTable& table);

}  // namespace tarnik
