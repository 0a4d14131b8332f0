// The main-menu keys of the viewer and the shell escape: Roll Down TARNIK.TXT, Roll Up
// TARNIK.YOU, HELP TARNIK.DOC, f･9 the shell escape.
#pragma once

#include "app/app_state.h"

namespace tarnik {

void add_viewer_screens(DispatchTable& table);

}  // namespace tarnik
