// The export table of the search output: a plain dBASE III table with one field of type "C"
// for each of the 17 items whose chosen width is not 0, in item order. A record holds, for
// each such item, the first `width` characters of the item's text (the text forms of the
// QsoTextLine); when the last byte given to an item is the lead byte of a double-byte
// character it becomes a blank.
//
//   ITEM  FIELD  LABEL  LARGEST WIDTH  TEXT IN THE QsoTextLine (offset, width)
//   1     CALLS  CALL   7              0, 7
//   2     POTBL  POTBL  3              7, 3
//   3     DATE   DATE   6              47, 6
//   4     TIME   TIME   5              53, 5
//   5     HIS    HIS    3              58, 3
//   6     MY     MY     3              61, 3
//   7     FREQ   FREQ   7              22, 7
//   8     MODE   MODE   3              29, 3
//   9     CODE   CODE   6              10, 6
//   10    GL     G･L    6              16, 6
//   11    NAME   NAME   12             32, 12
//   12    QTH    QTH    28             64, 28
//   13    QSL    QSL    1              44, 1
//   14    RMKS1  RMKS1  54             92, 54
//   15    RMKS2  RMKS2  54             146, 54
//   16    SEND   SEND   1              45, 1
//   17    RCV    RCV    1              46, 1
// The widths are kept in the settings (record 1, 17 bytes at offset 103).
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr std::size_t EXPORT_ITEM_COUNT = 17;

struct ExportItem {
    const char* field;
    const char* label;  // as the width editor shows it
    std::uint8_t largest;
    std::size_t text_at;  // where the item's text stands in the QsoTextLine
};

inline constexpr std::array<ExportItem, EXPORT_ITEM_COUNT> EXPORT_ITEMS = {{
    {"CALLS", "CALL", 7, 0},
    {"POTBL", "POTBL", 3, 7},
    {"DATE", "DATE", 6, 47},
    {"TIME", "TIME", 5, 53},
    {"HIS", "HIS", 3, 58},
    {"MY", "MY", 3, 61},
    {"FREQ", "FREQ", 7, 22},
    {"MODE", "MODE", 3, 29},
    {"CODE", "CODE", 6, 10},
    {"GL", "G･L", 6, 16},
    {"NAME", "NAME", 12, 32},
    {"QTH", "QTH", 28, 64},
    {"QSL", "QSL", 1, 44},
    {"RMKS1", "RMKS1", 54, 92},
    {"RMKS2", "RMKS2", 54, 146},
    {"SEND", "SEND", 1, 45},
    {"RCV", "RCV", 1, 46},
}};

using ExportWidths = std::array<std::uint8_t, EXPORT_ITEM_COUNT>;

// The fields of the export table; a width above the item's largest counts as the largest.
std::vector<DbfFieldSpec> export_fields(const ExportWidths& widths);

// Creates path as an empty export table (version 3, today's date) and leaves it open in t
// for appending. 5 when it cannot be created, 22 on a short write, 2 when every width is 0.
ErrorCode create_export_table(const std::string& path, const ExportWidths& widths, DbfTable& t);

// The export record data (without the deletion flag) of a QSO from its 200-character text
// line (a shorter line counts as padded with blanks).
std::vector<std::uint8_t> export_record(std::string_view text_line, const ExportWidths& widths);

}  // namespace tarnik
