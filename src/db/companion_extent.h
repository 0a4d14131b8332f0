// The companion file against the offsets the QSO table holds. A companion file that lost its
// tail (a copy cut short, a full disk) leaves records whose OFS points at texts that are no
// longer there; new entries appended at the end of the shorter file would then land where
// those records still point, and old QSOs would show the texts of new ones.
//
// Only the entries near the end need reading: an entry is at most COMPANION_ENTRY_MAX bytes,
// so one that starts that far before the end of the file is whole.
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/le_bytes.h"
#include "db/qso_record.h"

#include <cstdint>
#include <vector>

namespace tarnik {

struct CompanionExtent {
    std::vector<std::uint32_t> lost;  // records whose entry cannot be read whole (in order)
    std::uint64_t file_size = 0;
    // The end of the furthest entry a record points at (a lost one counted at its largest).
    std::uint64_t pointed_end = 0;
};

// The check record by record, for a pass over the table that does other work too: each record
// in order, its data bytes (the deletion flag not included).
class CompanionExtentScan {
public:
    // 0, or 21 when the companion file's size cannot be had.
    ErrorCode begin(CompanionFile& comp, CompanionExtent& out);
    void record(std::uint32_t n, const std::uint8_t* data) {
        const std::uint32_t ofs = le_u32(data + qso_ofs::OFS);
        if (ofs < COMPANION_HEADER_LENGTH || (ofs & 0x80000000u)) return;  // none, or not an offset
        if (ofs + std::uint64_t{COMPANION_ENTRY_MAX} <= out_->file_size) {
            if (ofs + std::uint64_t{3} > out_->pointed_end) out_->pointed_end = ofs + std::uint64_t{3};
            return;  // whole, whatever its lengths
        }
        near_end(n, ofs);
    }

private:
    void near_end(std::uint32_t n, std::uint32_t ofs);

    CompanionFile* comp_ = nullptr;
    CompanionExtent* out_ = nullptr;
};

// Walks the records' OFS values once. 0 or the code of a failed record read.
ErrorCode companion_extent_check(DbfTable& qso, CompanionFile& comp, CompanionExtent& out);

// The repair: the lost records' OFS becomes 0 (their texts are blank); every readable text
// stays. The table is committed.
ErrorCode companion_extent_repair(DbfTable& qso, const CompanionExtent& extent);

}  // namespace tarnik
