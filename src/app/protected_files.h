// The one list of the run's files that no output may replace, for every screen that writes
// or reads another log: the QSO table, its companion file and indexes, the master file and
// its indexes, the settings file, the reference sets' sources with the files made from them,
// and the definition files: the start-up definition file and the log-list and QSL card
// definitions the settings name.
#pragma once

#include "db/output_target.h"

namespace tarnik {

struct AppState;

ProtectedFiles run_protected_files(const AppState& state);

}  // namespace tarnik
