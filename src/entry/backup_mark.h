// Corrections and QSL marks change QSOs in place; the next floppy backup must rewrite them.
#pragma once

#include <cstdint>

#include "settings/settings_file.h"

namespace tarnik {

// QSO record n was changed in place: the backup start number of the run's settings becomes n
// when that is lower (settings/backup_state.h), and the entry state's first_changed_record (the
// lowest record changed in this run) follows.
void lower_first_changed_record(Settings& settings, std::uint32_t n);

}  // namespace tarnik
