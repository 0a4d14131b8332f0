// Main-menu letters D (maintenance), T (join) and S (date and time sort), and the backup
// dialog at exit, connected to the run's open files and settings.
#pragma once

#include "app/app_state.h"
#include "maint/maint_screens.h"

namespace tarnik {

// The maintenance screens' view of the run.
maint::MaintContext maint_context(AppState& state);
void add_maint_screens(DispatchTable& table);
// The exit path's backup (when the setting is on): the dialog, then the backup state written
// back to settings record 4 unless a restore ran.
void backup_at_exit_if_set(AppState& state);

}  // namespace tarnik
