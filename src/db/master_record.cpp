/*
 * Converts master records between their 54 data bytes and MasterRecord, and rewrites single fields
 * of a stored record. Packing and unpacking share one offset table that covers all 54 bytes, so a
 * record unpacked and packed again comes out byte for byte the same. Data offsets start after the
 * deletion flag, while the field writers address the whole record and so add 1.
 */
#include "db/master_record.h"

#include "db/le_bytes.h"

#include <cstring>

namespace tarnik {

MasterRecord MasterRecord::blank() {
    MasterRecord r;
    // The arrays start as zero bytes, so the text fields need the fill; the marks are binary words
    // and keep their 0.
    r.code.fill(' ');
    r.qth.fill(' ');
    r.flg = ' ';
    r.hed.fill(' ');
    r.eria = ' ';
    r.reserved.fill(' ');
    return r;
}

void master_unpack(const std::uint8_t* data, MasterRecord& out) {
    std::memcpy(out.code.data(), data + master_ofs::CODE, out.code.size());
    std::memcpy(out.qth.data(), data + master_ofs::QTH, out.qth.size());
    out.flg = static_cast<char>(data[master_ofs::FLG]);
    std::memcpy(out.hed.data(), data + master_ofs::HED, out.hed.size());
    out.eria = static_cast<char>(data[master_ofs::ERIA]);
    out.marks.cfm = le_u16(data + master_ofs::MARKS);
    out.marks.wkd = le_u16(data + master_ofs::MARKS + 2);
    std::memcpy(out.reserved.data(), data + master_ofs::RESERVED, out.reserved.size());
}

void master_pack(const MasterRecord& rec, std::uint8_t* data) {
    std::memcpy(data + master_ofs::CODE, rec.code.data(), rec.code.size());
    std::memcpy(data + master_ofs::QTH, rec.qth.data(), rec.qth.size());
    data[master_ofs::FLG] = static_cast<std::uint8_t>(rec.flg);
    std::memcpy(data + master_ofs::HED, rec.hed.data(), rec.hed.size());
    data[master_ofs::ERIA] = static_cast<std::uint8_t>(rec.eria);
    put_le_u16(data + master_ofs::MARKS, rec.marks.cfm);
    put_le_u16(data + master_ofs::MARKS + 2, rec.marks.wkd);
    std::memcpy(data + master_ofs::RESERVED, rec.reserved.data(), rec.reserved.size());
}

std::array<std::uint8_t, MASTER_DATA_LENGTH> master_pack(const MasterRecord& rec) {
    std::array<std::uint8_t, MASTER_DATA_LENGTH> b{};
    master_pack(rec, b.data());
    return b;
}

BandMarks marks_reset_value(const char code[6]) {
    // Compared as unsigned, since a byte from 0x80 up would be negative in a signed char. "501A  "
    // gives {0, 0}, "501B  " gives 0x8000 in both words, and "0101  " stops at its first
    // character.
    const auto c0 = static_cast<unsigned char>(code[0]);
    const auto c3 = static_cast<unsigned char>(code[3]);
    if (c0 < '5' || c3 < 'B') return {0, 0};
    return {MARKS_STRUCK_OUT, MARKS_STRUCK_OUT};
}

ErrorCode master_write_marks(DbfTable& t, std::uint32_t n, const BandMarks& marks) {
    std::uint8_t b[4];
    put_le_u16(b, marks.cfm);
    put_le_u16(b + 2, marks.wkd);
    // Offset 1 + 44 = 45, Cfm word first as in master_pack; the rest of the record is not
    // rewritten.
    return dbf_write_bytes(t, n, b, 1 + master_ofs::MARKS, sizeof b);
}

ErrorCode master_write_kind(DbfTable& t, std::uint32_t n, char flg) {
    return dbf_write_bytes(t, n, &flg, 1 + master_ofs::FLG, 1);
}

ErrorCode master_check_layout(const DbfTable& t) {
    return t.header.record_length == MASTER_RECORD_LENGTH ? err::OK : err::NOT_A_TABLE;
}

const std::vector<DbfFieldSpec>& master_fields() {
    static const std::vector<DbfFieldSpec> fields = {
        {"CODE", 6}, {"QTH", 34}, {"FLG", 1}, {"HED", 2}, {"ERIA", 1}, {"MARKS", 4}, {"DXCC", 6},
    };
    return fields;
}

}  // namespace tarnik
