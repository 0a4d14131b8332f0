// The one list of the run's files that no output may replace, for every screen that writes
// or reads another log: the QSO table, its companion file and indexes, the master file and
// its indexes, the settings file, and the reference sets' sources with the files made from
// them. (The print settings add the loaded log-list definition, the QSL screen its own.)
#pragma once

#include "db/output_target.h"

namespace tarnik {

struct AppState;

ProtectedFiles run_protected_files(const AppState& state);

}  // namespace tarnik
