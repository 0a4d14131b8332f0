#include "entry/backup_mark.h"

#include "entry/entry_state.h"

namespace tarnik {

std::uint32_t backup_start_of(const char* record_data) {
    const auto* p = reinterpret_cast<const unsigned char*>(record_data + BACKUP_START_OFFSET - 1);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void set_backup_start(char* record_data, std::uint32_t start) {
    char* p = record_data + BACKUP_START_OFFSET - 1;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((start >> (8 * i)) & 0xFF);
}

BackupStartStore& backup_start_store() {
    static BackupStartStore store;
    return store;
}

void lower_first_changed_record(std::uint32_t n) {
    if (n == 0) return;
    EntryState& st = entry_state();
    if (st.first_changed_record == 0 || n < st.first_changed_record) st.first_changed_record = n;
    BackupStartStore& store = backup_start_store();
    if (store.read && store.write && n < store.read()) store.write(n);
}

}  // namespace tarnik
