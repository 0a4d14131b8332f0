// The print list of menu Q: one entry per record of the range, in record-number order or
// sorted by call area.
//
// PrintListEntry (12 bytes as the sort compares them):
//   OFFSET  SIZE  DESCRIPTION
//   0       1     sort group: the call area digit (0 as 10), +110 for an area-1 prefix,
//                 100 for 7J, 140 for an 8 prefix, 200/210 for QSOs logged in UTC
//   1       7     call-sign key (a two-letter suffix aligned right, "0" as ":")
//   8       4     record number, unsigned little-endian
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/dbf_table.h"
#include "db/qso_record.h"

namespace tarnik {

constexpr long PRINT_LIST_LIMIT = 5400;

enum class PrintOrder { Number, Sorted, Descending };

struct PrintListEntry {
    std::uint8_t group = 0;
    std::array<char, 7> key{};
    std::uint32_t record = 0;
};

PrintListEntry print_list_key(const QsoRecord& q, std::uint32_t record, std::string_view area1_list);

// Records start..end (an end above the record count is the count). False when the range
// holds more than PRINT_LIST_LIMIT records. A record that cannot be read while sorting is a
// fatal error.
bool build_print_list(DbfTable& qso, long start, long end, PrintOrder order, std::string_view area1_list,
                      std::vector<PrintListEntry>& out);

}  // namespace tarnik
