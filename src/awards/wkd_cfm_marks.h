// The worked/confirmed marks of the master file raised from the log: one QSO folded into the
// marks of its code (and of the code's city or county), the incremental pass over the QSO
// table, and the per-band counts of one kind of code.
//
// Crash safety of the pass. Marks only ever rise (blank -> W -> C), so taking a QSO in a
// second time changes nothing, and the start number is stored only after the pass, after the
// master file was made durable: a pass killed at any point leaves a start number at or before
// the first QSO not taken in, and the next pass takes the QSOs after it in again. The one
// place where order matters is a ward, town or village: its city or county is only visited
// when its own mark changes, so a parent's mark must reach the file before the mark of a code
// under it. The pass keeps the marks it changed and writes them when it ends (ESC included),
// 4 bytes each, the cities and counties first and the other codes after them: a kill during
// those writes leaves no raised ward above an unraised city, and the next pass raises what is
// missing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "db/band_marks.h"
#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"

namespace tarnik {

struct MarksCache;

struct MarksFiles {
    DbfTable& master;
    IndexFile& by_code;  // master "CODE"
    // During a pass: the codes looked up and the marks read so far (the pass is the only
    // writer of the marks while it runs, so they stay true).
    MarksCache* cache = nullptr;
};

// What one QSO did: the number of mark fields written (0, 1 or 2).
int apply_qso_to_marks(MarksFiles& m, const char freq[7], const char code[6], char route, char rcv);
int apply_qso_to_marks(MarksFiles& m, const QsoRecord& q);

struct MarksPass {
    // Polled once per record before it is read; true stops the pass (ESC).
    std::function<bool()> stop_requested;
    // The number of the record about to be taken in.
    std::function<void(std::uint32_t)> progress;
};

// From record n until a record cannot be read (the end of the table included) or the pass is
// stopped; the result is the number of the first record not taken in. A master read or write
// error is thrown as FatalError.
std::uint32_t check_log_for_marks(MarksFiles& m, DbfTable& qso, std::uint32_t n, const MarksPass& pass = {});

// The start number of a pass from the typed text: above the record count the record count,
// below 1 (blank, 0, negative) 1.
std::uint32_t marks_start_number(const std::string& typed, std::uint32_t record_count);
// "%-6ld" of the last record taken in (the result of the pass minus 1, at least 0).
std::string last_counted_text(std::uint32_t first_not_taken);

// Worked and confirmed codes of one kind per band; worked includes the confirmed ones.
struct KindCounts {
    std::array<std::uint32_t, BAND_COUNT> wkd{};
    std::array<std::uint32_t, BAND_COUNT> cfm{};
};
// The entries of one FLG character in "FLG+CODE" order. False when stopped (nothing counted
// then is to be shown). found is false when the kind has no entry.
bool count_kind_marks(DbfTable& master, IndexFile& by_flg_code, char flg, KindCounts& out, bool& found,
                      const std::function<bool()>& stop_requested = {});

}  // namespace tarnik
