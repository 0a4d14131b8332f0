// The backup start number: the QSO record number from which the next floppy backup starts.
// A QSO changed in place (a correction, a QSL mark) lowers it to that QSO's number, so that
// the next backup rewrites the QSO's line. The number lives in settings record 4 between
// runs; the application connects the store below to its settings file, so that a lowered
// number is on disk at once and survives a run that ends without the backup dialog.
//
// Settings record 4, the backup state (record offsets; offset 0 is the deletion flag):
//   OFFSET  SIZE  DESCRIPTION
//   0       1     deletion flag (blank)
//   1       1     backup drive letter
//   2       1     NUL after the drive letter
//   3       4     batch size: up to 3 digits, NUL-terminated
//   7       4     backup start number, unsigned 32-bit little-endian
// Eleven bytes from the start of the record. A record never written holds blanks, which read
// as a start number far beyond any table (nothing changed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarnik {

constexpr std::uint32_t BACKUP_STATE_RECORD = 4;
constexpr std::size_t BACKUP_STATE_LENGTH = 11;
constexpr std::size_t BACKUP_DRIVE_OFFSET = 1;
constexpr std::size_t BACKUP_BATCH_OFFSET = 3;
constexpr std::size_t BACKUP_START_OFFSET = 7;

// The start number of a record image held without its deletion flag (data byte i is record
// offset i + 1), and the start number written into one.
std::uint32_t backup_start_of(const char* record_data);
void set_backup_start(char* record_data, std::uint32_t start);

// Where the run keeps the start number. Without a store (tests of the screens alone) only the
// entry state's first_changed_record is kept.
struct BackupStartStore {
    std::function<std::uint32_t()> read;
    std::function<void(std::uint32_t)> write;
};
BackupStartStore& backup_start_store();

// QSO record n was changed in place: the start number becomes n when that is lower, and the
// entry state's first_changed_record (the lowest record changed in this run) follows.
void lower_first_changed_record(std::uint32_t n);

}  // namespace tarnik
