// The backup state of the settings file (record 4): where the floppy backup goes and the QSO
// record number from which the next backup starts. A QSO changed in place (a correction, a
// QSL mark) lowers the start number to that QSO's number, so that the next backup rewrites
// the QSO's line; the lowered number is written to the settings file at once, so that it
// survives a run that ends without the backup dialog.
//
// Settings record 4 (record offsets; offset 0 is the deletion flag):
//   OFFSET  SIZE  DESCRIPTION
//   0       1     deletion flag (blank)
//   1       1     backup drive letter
//   2       1     NUL after the drive letter
//   3       4     batch size: up to 3 digits, NUL-terminated
//   7       4     backup start number, unsigned 32-bit little-endian
// Eleven bytes from the start of the record. A record never written holds blanks: the log was
// never backed up, and its first backup starts at QSO 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace tarnik {

constexpr std::size_t BACKUP_STATE_LENGTH = 11;
constexpr std::size_t BACKUP_DRIVE_OFFSET = 1;
constexpr std::size_t BACKUP_BATCH_OFFSET = 3;
constexpr std::size_t BACKUP_START_OFFSET = 7;

// The start number of a record image held without its deletion flag (data byte i is record
// offset i + 1), and the start number written into one.
std::uint32_t backup_start_of(const char* record_data);
void set_backup_start(char* record_data, std::uint32_t start);
// Whether the start number is that of a record never written (four blanks).
bool backup_never_made(const char* record_data);

// QSO record n was changed in place: the start number of the loaded settings becomes n when
// that is lower (a log never backed up keeps starting at 1), and is stored in the settings file when one is loaded (a file that cannot be
// written keeps the number for this run, for the backup at exit).
void lower_backup_start(Settings& s, std::uint32_t n);

// The backup dialog's values as record 4 of the loaded settings holds them: the drive (a byte
// that is no letter reads as B), the batch size as its three characters (NULs read as
// blanks) and the start number (a log never backed up starts at 1).
struct BackupChoice {
    char drive = 'B';
    std::string batch = "10 ";
    std::uint32_t start = 1;
};
BackupChoice backup_choice_of(const Settings& s);
// The dialog's values into record 4: drive, NUL, the batch size without the blanks after it
// (up to 3 digits, NUL-terminated), start number; in memory and in the settings file (a file that
// cannot be written keeps them for this run).
ErrorCode store_backup_choice(Settings& s, const BackupChoice& choice);

}  // namespace tarnik
