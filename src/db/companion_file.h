// The companion file TARNIK.DBR: the variable texts of the contacts (QTH and two remarks),
// one entry per contact that has any, at the offset its QSO record's OFS names.
//
// File header:
//   OFFSET  SIZE  DESCRIPTION
//   0       1     0x1A
//   1       3     date of the last update: year % 100, month, day
//   4       4     entry count: the QSO records the file is kept for (unsigned)
//   8       2     256 (header length)
//   10      2     28
//   12      243   zero
//   255     1     0x1A
//   256     ...   entries, one after the other in the order they were written
//
// Entry:
//   0       1     length q of the QTH text (0-28)
//   1       1     length r1 of RMKS1 (0-54)
//   2       1     length r2 of RMKS2 (0-54)
//   3       q     QTH, then r1 bytes RMKS1, then r2 bytes RMKS2 (trailing blanks removed)
// An entry with all three lengths 0 is never written: its contact has OFS 0.
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/qso_record.h"
#include "platform/file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnik {

constexpr std::size_t COMPANION_HEADER_LENGTH = 256;
constexpr std::size_t COMPANION_IMAGE_SIZE = 8;
constexpr std::size_t COMPANION_QTH_MAX = 28;
constexpr std::size_t COMPANION_RMKS_MAX = 54;
constexpr std::size_t COMPANION_ENTRY_MAX = 3 + COMPANION_QTH_MAX + 2 * COMPANION_RMKS_MAX;

enum class CompanionText { QTH, RMKS1, RMKS2 };

struct CompanionEntry {
    std::array<std::uint8_t, 3> lengths{};             // q, r1, r2
    std::array<char, COMPANION_ENTRY_MAX - 3> text{};  // the three texts one after the other

    bool empty() const { return lengths[0] == 0 && lengths[1] == 0 && lengths[2] == 0; }
    std::size_t size() const { return 3u + lengths[0] + lengths[1] + lengths[2]; }
    // One of the texts, without padding.
    std::string_view get(CompanionText which) const;
};

struct CompanionFile {
    std::array<std::uint8_t, COMPANION_IMAGE_SIZE> image{};  // 0x1A, date, entry count
    platform::File file;
    bool dirty = false;
    DbfAccess access = DbfAccess::ReadWrite;
    // New entries never start below this offset: space that records still point at although
    // the file no longer holds it (companion_extent.h).
    std::uint64_t append_from = 0;
    // Asked before every write, commit and close (the log's registration journal sets it).
    WriteBarrier* barrier = nullptr;

    bool is_open() const { return file.is_open(); }
    std::uint32_t entry_count() const;
    void set_entry_count(std::uint32_t n);
};

// The text of an entry, blank-padded (or cut) to width.
std::string companion_text(const CompanionEntry& e, CompanionText which, std::size_t width);
// Each text right-trimmed and cut to its maximum (28, 54, 54 bytes).
CompanionEntry companion_build(std::string_view qth, std::string_view rmks1, std::string_view rmks2);

// A new file: the 256-byte header with today's date and count 0; closed afterwards. 5 / 22.
ErrorCode companion_create(const std::string& path);
// 5 cannot open; 21 fewer than 8 bytes; 2 first byte not 0x1A (closed again on 2 and 21).
ErrorCode companion_open(const std::string& path, CompanionFile& f, DbfAccess access = DbfAccess::ReadWrite);
// Loads the entry at offset into out; out is empty whenever the result is not a whole entry.
//  0 with an empty entry: offset 0, nothing readable at the offset (past the end), or lengths
//    beyond 28 / 54 / 54 (a damaged entry)
//  11 offset 1-255 or negative (bit 31 set); 5 not open; 21 one or two bytes only, or the
//    texts are shorter than their lengths say
ErrorCode companion_read(CompanionFile& f, std::uint32_t offset, CompanionEntry& out);
// The entry in `count` bytes read at its offset (COMPANION_ENTRY_MAX of them, fewer only at
// the end of the file), with companion_read's results for a valid offset.
ErrorCode companion_entry_parse(const std::uint8_t* bytes, std::size_t count, CompanionEntry& out);
// Writes a non-empty entry at the end of the file and stores its offset in ofs (0 and nothing
// written for an empty one); adds 1 to the entry count. On failure nothing changes. 5 / 22.
ErrorCode companion_append(CompanionFile& f, const CompanionEntry& e, std::uint32_t& ofs);
// Replaces the entry at ofs by e; ofs may change. The entry count is not changed.
//  11 old offset 1-255 or negative; 5; 21 the old lengths cannot be read completely; 22.
ErrorCode companion_rewrite(CompanionFile& f, const CompanionEntry& e, std::uint32_t& ofs);
// When dirty: stores the 8 header bytes with today's date and makes the file durable (fsync).
ErrorCode companion_commit(CompanionFile& f);
// When dirty: stores the 8 header bytes with today's date, without a sync or the barrier.
ErrorCode companion_store_header(CompanionFile& f);
// 5 when not open. When dirty stores the 8 header bytes with today's date; closes; clears f.
ErrorCode companion_close(CompanionFile& f);
// Makes the entry count agree with the QSO table: the companion image takes the first 8
// bytes of the table's header image (0x1A, date, count); marks the file dirty.
void companion_take_count(CompanionFile& f, const DbfTable& qso);

// A contact added to the log: the companion entry first (it sets rec.ofs), then the record.
// When the record cannot be appended the companion file is put back as it was.
ErrorCode qso_append_contact(DbfTable& qso, CompanionFile& comp, QsoRecord& rec, const CompanionEntry& e);

// Rewrites the companion file without dead space. The new file is written beside the old one
// (the companion name with ".DB$"); a journal (".DBJ", companion_journal.h) then lists the records' old
// and new offsets before the new file takes the companion name (the old one is kept as
// ".DBK" meanwhile) and the records take the new offsets. A failure at any step leaves
// the texts as they were: the records get the offsets of whichever file is in place, and a
// crash is finished the same way by companion_recover at the next start.
//  NO_WORK_SPACE  the folder lacks the companion size + 8192 bytes; nothing changed
//  any other code: the failing step's code; the log reads as it did before
// progress(n, total) is called after each record.
ErrorCode companion_optimise(DbfTable& qso, CompanionFile& comp, const std::string& companion_path,
                             const std::function<void(std::uint32_t, std::uint32_t)>& progress = {});

// Recreates a missing companion file empty and sets every QSO record's OFS to 0; the entry
// count becomes the QSO record count. comp is left open.
ErrorCode companion_recreate(DbfTable& qso, const std::string& companion_path, CompanionFile& comp);

}  // namespace tarnik
