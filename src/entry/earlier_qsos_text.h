// The texts of the earlier-QSO window: its list lines, the summary rows 2-4 and the full-width
// QSO number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/companion_file.h"
#include "db/qso_record.h"

namespace tarnik {

// Bytes from the files made safe for the screen, at exactly `width` bytes: control bytes become
// blanks, and a double-byte character cut in half at the end (or a lead byte without its
// trail byte) becomes a blank.
std::string earlier_display(std::string_view text, std::size_t width);

// A number in full-width digits (a zero is always "０").
std::string full_width_number(long n);

// The list line of a QSO, the 78 cells of columns 2-79:
//   column 2   its number "%-4d", then "/" and POTBL when the suffix is not blank
//   column 11  date yy-mm-dd       column 21  time hh:mm and zone
//   column 29  frequency (5)       column 36  mode (3)
//   column 41  name (12)           column 53  QTH (first 20), or "-- 省 略 --" without texts
//   column 74  "%c  %c %c" with the QSL route, SEND and RCV
std::string earlier_qso_line(long number, const QsoRecord& r, const CompanionEntry* texts);

// Rows 2-4 after a full listing: the newest QSO on row 2 (0xC1); "%s回目のＱＳＯです．" with
// found + 1 on row 3; on row 4 "<QSL受領 %d枚>" with the cards received, else "前回 NO QSL"
// when every listed QSO had the route "N", else "ＱＳＬ未受領" (both 0xE1).
void show_earlier_summary(const QsoRecord& newest, const CompanionEntry& texts, long found, int received,
                          bool all_no_qsl);

}  // namespace tarnik
