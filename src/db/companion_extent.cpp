/*
 * Finds the QSO records whose companion entry is cut off by the end of the companion file, and
 * clears their offsets. The check collects record numbers without changing either file; the repair
 * works from that list, so the table's records must keep their numbers between the two calls.
 */
#include "db/companion_extent.h"

#include "db/le_bytes.h"
#include "db/qso_record.h"

#include <algorithm>

namespace tarnik {

ErrorCode companion_extent_check(DbfTable& qso, CompanionFile& comp, CompanionExtent& out) {
    out = CompanionExtent{};
    if (!qso.is_open() || !comp.is_open()) return err::CANNOT_OPEN;
    if (!comp.file.size(out.file_size).ok()) return err::DB_READ;
    std::vector<std::uint8_t> data(qso.data_length());
    CompanionEntry entry;
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) {
        if (const ErrorCode c = dbf_read(qso, n, data.data()); c != err::OK) return c;
        const std::uint32_t ofs = le_u32(data.data() + qso_ofs::OFS);
        if (ofs < COMPANION_HEADER_LENGTH || (ofs & 0x80000000u)) continue;  // none, or not an offset
        // In a file of 1000 bytes an offset up to 861 passes without a read, since 861 + 139 =
        // 1000.
        if (ofs + std::uint64_t{COMPANION_ENTRY_MAX} <= out.file_size) {
            out.pointed_end = std::max<std::uint64_t>(out.pointed_end, ofs + std::uint64_t{3});
            continue;  // whole, whatever its lengths
        }
        // Near or past the end: whole only when its texts are all there.
        const ErrorCode c = companion_read(comp, ofs, entry);
        // companion_read also returns OK, with an empty entry, past the end, so the three length
        // bytes must lie inside the file too.
        const bool whole = c == err::OK && ofs + std::uint64_t{3} <= out.file_size;
        if (!whole) out.lost.push_back(n);
        out.pointed_end = std::max<std::uint64_t>(out.pointed_end, ofs + (whole ? entry.size() : COMPANION_ENTRY_MAX));
    }
    return err::OK;
}

ErrorCode companion_extent_repair(DbfTable& qso, const CompanionExtent& extent) {
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    for (const std::uint32_t n : extent.lost) {
        if (const ErrorCode c = dbf_write_bytes(qso, n, zero, 1 + qso_ofs::OFS, 4); c != err::OK) return c;
    }
    return dbf_commit(qso);
}

}  // namespace tarnik
