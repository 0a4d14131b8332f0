// The master file record: one award code of TARNIK.MST (record length 55 = deletion flag +
// 54 data bytes; version byte 3 or 0x1A).
//
// Data offsets (record offset - 1):
//   OFFSET  SIZE  FIELD  DESCRIPTION
//   0       6     CODE   award code, blank-padded
//   6       34    QTH    place or entity name, Shift-JIS, blank-padded
//   40      1     FLG    kind: "3" DX, "4" city, "5" county, "6" ward, "7" town, "8" village
//   41      2     HED    with ERIA: the call-sign prefix of a DX entity
//   43      1     ERIA   area
//   44      4     marks  Cfm word then Wkd word, unsigned 16-bit LE; bit i = band i
//   48      6     (reserved, kept unchanged when a record is rewritten)
#pragma once

#include "db/dbf_table.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr std::uint16_t MASTER_RECORD_LENGTH = 55;
constexpr std::size_t MASTER_DATA_LENGTH = 54;
constexpr std::uint16_t MARKS_STRUCK_OUT = 0x8000;  // both words: the entry takes no marks

namespace master_ofs {
constexpr std::size_t CODE = 0, QTH = 6, FLG = 40, HED = 41, ERIA = 43, MARKS = 44, RESERVED = 48;
}

struct BandMarks {
    std::uint16_t cfm = 0;
    std::uint16_t wkd = 0;
    bool struck_out() const { return (cfm & MARKS_STRUCK_OUT) && (wkd & MARKS_STRUCK_OUT); }
    bool operator==(const BandMarks&) const = default;
};

struct MasterRecord {
    std::array<char, 6> code{};
    std::array<char, 34> qth{};
    char flg = ' ';
    std::array<char, 2> hed{};
    char eria = ' ';
    BandMarks marks;
    std::array<std::uint8_t, 6> reserved{};  // kept as read; blanks in a record added here

    static MasterRecord blank();
};

void master_unpack(const std::uint8_t* data, MasterRecord& out);
void master_pack(const MasterRecord& rec, std::uint8_t* data);
std::array<std::uint8_t, MASTER_DATA_LENGTH> master_pack(const MasterRecord& rec);

// Domestic codes and DX codes with a digit or "A" in their fourth position start with no
// marks; DX codes with "B" or above there are struck out.
BandMarks marks_reset_value(const char code[6]);
// Slots 2 and 3 pass over these entries (fourth code character above "A") when stepping.
inline bool master_code_hidden(const char code[6]) {
    return static_cast<unsigned char>(code[3]) > static_cast<unsigned char>('A');
}

// Writes only the 4 mark bytes (record offset 45) or only the kind (record offset 41).
ErrorCode master_write_marks(DbfTable& t, std::uint32_t n, const BandMarks& marks);
ErrorCode master_write_kind(DbfTable& t, std::uint32_t n, char flg);

// 2 when an open table does not have the master record length (the descriptors are checked
// by name only when an index is built, which stops with 26 when CODE, FLG, HED or ERIA lack).
ErrorCode master_check_layout(const DbfTable& t);
// The fields of a master file we create: CODE C6, QTH C34, FLG C1, HED C2, ERIA C1, MARKS C4
// (the band marks) and DXCC C6 (the reserved bytes; a DX entry keeps its ADIF entity number there).
const std::vector<DbfFieldSpec>& master_fields();

}  // namespace tarnik
