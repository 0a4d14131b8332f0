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

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarnik {

struct CompanionExtent {
    std::vector<std::uint32_t> lost;  // records whose entry cannot be read whole (in order)
    std::uint64_t file_size = 0;
    // The end of the furthest entry a record points at (a lost one counted at its largest).
    std::uint64_t pointed_end = 0;
};

// What one stretch of records gives the check, taken without reading anything, so that
// stretches can be taken at the same time and put together afterwards.
struct CompanionExtentPart {
    std::uint64_t furthest = 0;  // the end of the furthest entry that is whole for certain
    // (record, OFS) of each entry near or past the end of the file, in record order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> near_end;
};

// The check record by record, for a pass over the table that does other work too: each record
// in order, its data bytes (the deletion flag not included).
class CompanionExtentScan {
public:
    // 0, or 21 when the companion file's size cannot be had.
    ErrorCode begin(CompanionFile& comp, CompanionExtent& out);
    void record(std::uint32_t n, const std::uint8_t* data) { records(n, data, 1, 0); }
    // Records first to first + count - 1, `stride` bytes apart (data bytes, no flag).
    void records(std::uint32_t first, const std::uint8_t* data, std::uint32_t count, std::size_t stride) {
        part_.near_end.clear();
        part_.furthest = 0;
        collect(first, data, count, stride, part_);
        merge(part_);
    }
    // The same records into `part`, reading nothing: safe beside other stretches being
    // collected. Parts merged in record order give what records() gives.
    void collect(std::uint32_t first, const std::uint8_t* data, std::uint32_t count, std::size_t stride,
                 CompanionExtentPart& part) const {
        const std::uint64_t size = out_->file_size;
        // an entry starting at or below this is whole, whatever its lengths
        const std::uint64_t whole_below = size >= COMPANION_ENTRY_MAX ? size - COMPANION_ENTRY_MAX : 0;
        std::uint64_t furthest = part.furthest;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t ofs = le_u32(data + i * stride + qso_ofs::OFS);
            if (ofs < COMPANION_HEADER_LENGTH || (ofs & 0x80000000u)) continue;  // none, or not an offset
            if (size >= COMPANION_ENTRY_MAX && ofs <= whole_below) {
                furthest = std::max<std::uint64_t>(furthest, ofs + std::uint64_t{3});
                continue;
            }
            part.near_end.emplace_back(first + i, ofs);
        }
        part.furthest = furthest;
    }
    // A collected stretch, after those before it: the entries near the end are read here.
    void merge(const CompanionExtentPart& part) {
        out_->pointed_end = std::max(out_->pointed_end, part.furthest);
        for (const auto& [n, ofs] : part.near_end) near_end(n, ofs);
    }

private:
    void near_end(std::uint32_t n, std::uint32_t ofs);

    CompanionFile* comp_ = nullptr;
    CompanionExtent* out_ = nullptr;
    CompanionExtentPart part_;
};

// Walks the records' OFS values once. 0 or the code of a failed record read.
ErrorCode companion_extent_check(DbfTable& qso, CompanionFile& comp, CompanionExtent& out);

// The repair: the lost records' OFS becomes 0 (their texts are blank); every readable text
// stays. The table is committed.
ErrorCode companion_extent_repair(DbfTable& qso, const CompanionExtent& extent);

}  // namespace tarnik
