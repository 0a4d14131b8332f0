#include "settings/backup_state.h"

#include "db/le_bytes.h"

namespace tarnik {

std::uint32_t backup_start_of(const char* record_data) {
    return le_u32(reinterpret_cast<const std::uint8_t*>(record_data + BACKUP_START_OFFSET - 1));
}

void set_backup_start(char* record_data, std::uint32_t start) {
    put_le_u32(reinterpret_cast<std::uint8_t*>(record_data + BACKUP_START_OFFSET - 1), start);
}

bool backup_never_made(const char* record_data) { return backup_start_of(record_data) == 0x20202020u; }

void lower_backup_start(std::uint32_t n) {
    Settings& s = settings();
    char* data = s.backup.data();
    if (n == 0 || backup_never_made(data) || n >= backup_start_of(data)) return;
    set_backup_start(data, n);
    if (s.path.empty()) return;
    (void)settings_store_bytes(SETTINGS_BACKUP_RECORD, BACKUP_START_OFFSET, data + BACKUP_START_OFFSET - 1, 4);
}

}  // namespace tarnik
