/*
 * Keeps the smallest changed record number, in the entry state and in the settings.
 */
#include "entry/backup_mark.h"

#include "entry/entry_state.h"
#include "settings/backup_state.h"

namespace tarnik {

void lower_first_changed_record(Settings& settings, std::uint32_t n) {
    if (n == 0) return;
    EntryState& st = entry_state();
    // 0 stands for no change yet.
    if (st.first_changed_record == 0 || n < st.first_changed_record) st.first_changed_record = n;
    lower_backup_start(settings, n);
}

}  // namespace tarnik
