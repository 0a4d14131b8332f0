// The operations that change the master file as a whole (start the marks over, merge villages
// into towns, delete DX or town/village entries, put the file in code order) and the QTH
// transfer from the master file into the companion entries. Each writes a complete new file
// that takes the old one's name only when it is whole, so the files are as they were before
// or as they are after, never in between.
#pragma once

#include "db/error_code.h"
#include "maint/maint_files.h"

#include <cstdint>
#include <functional>

namespace tarnik::maint {

using Progress = std::function<void(std::uint32_t n, std::uint32_t total)>;

// W: every entry gets the marks marks_reset_value gives its code; counting_restarts is told.
ErrorCode reset_master_marks(MaintFiles& f, const Progress& progress = {});
// G: kind "8" (village) becomes "7" (town); the master indexes are rebuilt.
ErrorCode merge_villages(MaintFiles& f, const Progress& progress = {});

enum class MasterDeletion { Dx, TownsAndVillages };
// X: removes the DX entries (code's first character "5" or above) or the towns and villages
// (sixth character "A" to "Z"); the master indexes are rebuilt.
ErrorCode delete_master_entries(MaintFiles& f, MasterDeletion which, const Progress& progress = {});

// Change flags of the master maintenance screen.
constexpr unsigned MASTER_KEY_CHANGED = 1;  // an edit changed a "FLG+HED+ERIA" key
constexpr unsigned MASTER_ADDED = 2;
constexpr unsigned MASTER_DELETED = 4;

// Puts the master file in code order (equal codes in record order), leaving out deleted
// entries. 0, or the code of the failing step with the file as it was.
ErrorCode sort_master_file(MaintFiles& f);
// Leaving the maintenance screen with these change flags: one rewrite that drops the deleted
// entries and, after additions, puts the file in code order; then the master indexes (only
// "FLG+HED+ERIA" when a key change is all). Returns the rewrite's code (the indexes are
// rebuilt all the same, so look-ups by code work whatever happened).
ErrorCode finish_master_maintenance(MaintFiles& f, unsigned flags);

struct TransferResult {
    std::uint32_t changed = 0;
    std::uint32_t first_changed = 0;  // 0 when nothing changed
};
// T: QSOs with a code whose companion entry has no QTH get the master entry's place name. The
// new entries go to the end of the companion file (made durable) before a new QSO table with
// their offsets takes the table's name. The QSOs changed lower the backup start number.
ErrorCode transfer_qth(MaintFiles& f, TransferResult& out, const Progress& progress = {});

}  // namespace tarnik::maint
