// The journal that makes the companion optimisation crash-safe. Before the optimised file
// takes the companion file's name, a journal beside the table lists every record whose OFS
// changes, with its old and new value, and names both files by size and checksum. Whatever
// moment a crash or an I/O error interrupts the swap, the file found under the companion name
// afterwards is one of the two, and the journal gives the records the offsets that belong to
// it; the journal is removed last.
//
// Journal file: the companion file's name with ".DBJ" (TARNIK.DBJ beside TARNIK.DBR), so
// that two logs in one folder keep their own; little-endian:
//   OFFSET    SIZE    DESCRIPTION
//   0         8       "TKOPTJ01"
//   8         4       number of entries n
//   12        4       size of the old companion file
//   16        4       CRC-32 of the old companion file
//   20        4       size of the optimised companion file
//   24        4       CRC-32 of the optimised companion file
//   28        12 x n  entries: record number, old OFS, new OFS
//   28 + 12n  4       CRC-32 of bytes 0 to 27 + 12n
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnik {

struct OptimiseJournal {
    struct Entry {
        std::uint32_t recno = 0;
        std::uint32_t old_ofs = 0;
        std::uint32_t new_ofs = 0;
    };
    std::uint32_t old_size = 0, old_crc = 0;
    std::uint32_t new_size = 0, new_crc = 0;
    std::vector<Entry> entries;
};

// The names beside the companion file: the optimised file while it is written, the old file
// while the optimised one takes its name, and the journal.
std::string companion_work_path(const std::string& companion_path);
std::string companion_keep_path(const std::string& companion_path);
std::string companion_journal_path(const std::string& companion_path);

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t len);
// Size and CRC-32 of a whole file. 5 / 21.
ErrorCode file_checksum(const std::string& path, std::uint32_t& size, std::uint32_t& crc);

// Writes the journal durably (beside, synced, renamed into place). 23 on failure.
ErrorCode optimise_journal_write(const std::string& path, const OptimiseJournal& j);
enum class JournalRead {
    Ok,
    Missing,     // no journal: no swap began
    Unreadable,  // there, but it cannot be read (an I/O error) or is damaged: nothing is guessed
};
JournalRead optimise_journal_read(const std::string& path, OptimiseJournal& j);

// Finishes an interrupted swap on an open QSO table: puts a lone old file back under the
// companion name, gives the records the offsets of the file found there, commits the table,
// removes the journal and then the leftover file. The companion file must not be open.
//  0 nothing to do or done; 2 the file under the companion name is neither of the journal's
//  (nothing is changed and the journal stays); 23 the journal cannot be read; the codes of
//  the table writes (the journal stays, so that the next start finishes the work).
ErrorCode companion_apply_journal(DbfTable& qso, const std::string& companion_path);

// What start-up calls before it opens the QSO table and the companion file: completes an
// optimisation that a crash interrupted (as companion_apply_journal) and removes a work file
// that was left behind before its swap began. `done` tells whether a journal was applied.
ErrorCode companion_recover(const std::string& qso_path, const std::string& companion_path, bool* done = nullptr);

}  // namespace tarnik
