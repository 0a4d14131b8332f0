// QSOs by call area and band (domestic QSOs logged in JST), and the number of different
// stations of the log (different keys of the "CALLS" index).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/band_marks.h"
#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"

namespace tarnik {

// The area digit "0"-"9" of a QSO, or 0 when it has none: a suffix of one digit; else a
// suffix whose third character is a digit after a second that is not blank; else "1" for a
// call in the area-1 prefix list; else the call's third character when it is a digit.
char qso_area(const QsoRecord& q, std::string_view area1_prefix_list);

// Counter 0-14 of an area: its QSOs per band; counter 15: all its QSOs. Index 0-9 is the
// area digit. The counters are 32 bits wide: a log can hold far more than 65,535 QSOs of one
// area.
constexpr int AREA_TOTAL = 15;
using AreaCounts = std::array<std::array<std::uint32_t, 16>, 10>;

struct CountProgress {
    std::function<bool()> stop_requested;                                   // polled before every step
    std::function<void(std::uint32_t)> progress;                            // record number / station count
    std::function<void(std::string_view, std::uint32_t)> station_progress;  // key, count
};

// False when stopped.
bool count_areas(DbfTable& qso, std::string_view area1_prefix_list, AreaCounts& out, const CountProgress& p = {});
bool count_stations(IndexFile& calls, std::uint32_t& out, const CountProgress& p = {});

// Main-menu letter E.
void area_count_screen(DbfTable& qso, IndexFile& calls, std::string_view area1_prefix_list);

// A count in five columns: "%5u" up to 99,999, above it thousands with a "k" ("1234k").
std::string five_columns(std::uint32_t v);

}  // namespace tarnik
