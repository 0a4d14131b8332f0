/*
 * Finds the QSO records whose companion texts run past the end of the companion file, and clears
 * their offsets on request. The check feeds each record to a scan, which reads an entry only when
 * its offset is too near the end to be judged by arithmetic.
 */
#include "db/companion_extent.h"

#include "db/le_bytes.h"
#include "db/qso_record.h"

#include <algorithm>

namespace tarnik {

ErrorCode CompanionExtentScan::begin(CompanionFile& comp, CompanionExtent& out) {
    out = CompanionExtent{};
    comp_ = &comp;
    out_ = &out;
    return comp.file.size(out.file_size).ok() ? err::OK : err::DB_READ;
}

// Near or past the end: whole only when its texts are all there.
void CompanionExtentScan::near_end(std::uint32_t n, std::uint32_t ofs) {
    CompanionExtent& out = *out_;
    CompanionEntry entry;
    const ErrorCode c = companion_read(*comp_, ofs, entry);
    // companion_read also returns OK with an empty entry past the end, so the three length bytes
    // must lie inside the file too. With a 1000-byte file, offset 1000 reads as OK but 1003 > 1000
    // makes it lost, and pointed_end becomes 1139.
    const bool whole = c == err::OK && ofs + std::uint64_t{3} <= out.file_size;
    if (!whole) out.lost.push_back(n);
    out.pointed_end = std::max<std::uint64_t>(out.pointed_end, ofs + (whole ? entry.size() : COMPANION_ENTRY_MAX));
}

ErrorCode companion_extent_check(DbfTable& qso, CompanionFile& comp, CompanionExtent& out) {
    out = CompanionExtent{};
    if (!qso.is_open() || !comp.is_open()) return err::CANNOT_OPEN;
    CompanionExtentScan scan;
    if (const ErrorCode c = scan.begin(comp, out); c != err::OK) return c;
    std::vector<std::uint8_t> data(qso.data_length());
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) {
        if (const ErrorCode c = dbf_read(qso, n, data.data()); c != err::OK) return c;
        scan.record(n, data.data());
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
