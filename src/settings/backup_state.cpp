/*
 * Reads and changes the backup fields inside the raw record image that the loaded settings hold,
 * and writes the changed bytes on to the settings file. Offsets count the deletion flag as 0 while
 * the image starts after it, so memory is indexed with offset - 1 and the file with the offset
 * itself.
 */
#include "settings/backup_state.h"

#include <cstring>

#include "db/le_bytes.h"

namespace tarnik {

std::uint32_t backup_start_of(const char* record_data) {
    return le_u32(reinterpret_cast<const std::uint8_t*>(record_data + BACKUP_START_OFFSET - 1));
}

void set_backup_start(char* record_data, std::uint32_t start) {
    put_le_u32(reinterpret_cast<std::uint8_t*>(record_data + BACKUP_START_OFFSET - 1), start);
}

bool backup_never_made(const char* record_data) { return backup_start_of(record_data) == 0x20202020u; }

void lower_backup_start(Settings& s, std::uint32_t n) {
    char* data = s.backup.data();
    // Four blanks read as 538976288, so without the middle test almost every n would count as
    // lower and a log never backed up would get a start number.
    if (n == 0 || backup_never_made(data) || n >= backup_start_of(data)) return;
    set_backup_start(data, n);
    if (s.path.empty()) return;
    (void)s.store_bytes(SETTINGS_BACKUP_RECORD, BACKUP_START_OFFSET, data + BACKUP_START_OFFSET - 1, 4);
}

BackupChoice backup_choice_of(const Settings& s) {
    const char* data = s.backup.data();
    BackupChoice c;
    const char drive = data[BACKUP_DRIVE_OFFSET - 1];
    c.drive = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z') ? drive : 'B';
    c.batch.assign(data + BACKUP_BATCH_OFFSET - 1, 3);
    for (char& ch : c.batch)
        if (ch == '\0') ch = ' ';
    c.start = backup_never_made(data) ? 1 : backup_start_of(data);
    return c;
}

ErrorCode store_backup_choice(Settings& s, const BackupChoice& choice) {
    char* data = s.backup.data();
    data[BACKUP_DRIVE_OFFSET - 1] = choice.drive;
    data[BACKUP_DRIVE_OFFSET] = '\0';
    // The digits as typed, up to a NUL, without the blanks after them.
    std::string batch = choice.batch.substr(0, choice.batch.find('\0'));
    while (!batch.empty() && batch.back() == ' ') batch.pop_back();
    // Pads with NULs: "5" is stored as the digit and two NULs.
    batch.resize(3, '\0');
    std::memcpy(data + BACKUP_BATCH_OFFSET - 1, batch.data(), 3);
    data[BACKUP_BATCH_OFFSET + 2] = '\0';
    set_backup_start(data, choice.start);
    // Starts at offset 1, so the deletion flag is left alone.
    return settings_store(s.path, {{SETTINGS_BACKUP_RECORD, 1, data, BACKUP_STATE_LENGTH - 1}});
}

}  // namespace tarnik
