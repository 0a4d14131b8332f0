// The print list of menu Q: one entry per record of the range, in record-number order or
// sorted by call area.
//
// PrintListEntry (12 bytes as the sort compares them):
//   OFFSET  SIZE  DESCRIPTION
//   0       1     sort group: the call area digit (0 as 10), +110 for an area-1 prefix,
//                 100 for 7J, 140 for an 8 prefix, 200/210 for QSOs logged in UTC
//   1       7     call-sign key (a two-letter suffix aligned right, "0" as ":")
//   8       4     record number, unsigned little-endian
// A QSO whose whole call the extension table keeps is sorted by its whole call: the group and
// the key come from its first seven characters, and the rest of it decides before the record
// number among equal keys (a call the record holds has no rest and comes first).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "db/whole_calls.h"

namespace tarnik {

constexpr long PRINT_LIST_LIMIT = 5400;

enum class PrintOrder { Number, Sorted, Descending };

struct PrintListEntry {
    std::uint8_t group = 0;
    std::array<char, 7> key{};
    std::uint32_t record = 0;
    std::string rest;  // the whole call after its seventh character ("" for the record's call)
};

// whole_call: the whole call kept beside the log when the record holds only a part of it.
PrintListEntry print_list_key(const QsoRecord& q, std::uint32_t record, std::string_view area1_list,
                              std::string_view whole_call = {});

// Records start..end (an end above the record count is the count). False when the range
// holds more than PRINT_LIST_LIMIT records. A record that cannot be read while sorting is a
// fatal error. whole_calls: those of the log (none: the records' calls).
bool build_print_list(DbfTable& qso, long start, long end, PrintOrder order, std::string_view area1_list,
                      std::vector<PrintListEntry>& out, const WholeCalls* whole_calls = nullptr);

}  // namespace tarnik
