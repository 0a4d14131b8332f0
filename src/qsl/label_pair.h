// The two-up tack-seal label pair: two QSOs side by side in a fixed layout, as the printer
// families' byte streams.
//
// Each label is 37 columns wide (cells of 11, 6, 4, 5 and 5 columns drawn with the printer's
// single-byte line codes), the two labels five blanks apart:
//
//     To Radio ＪＡ１ＡＢＣ/1            To Radio ＪＡ２ＸＹＺ
//   ┌───────────┬──────┬────┬─────┬─────┐     ┌─── ...
//   │   DATE    │ JST  │ RST│ MHz │2WAY │     │
//   ├───────────┼──────┼────┼─────┼─────┤     ├─── ...
//   │05-MAY 2024│12:34 │ 59 │ 7   │ SSB │     │
//   └───────────┴──────┴────┴─────┴─────┘     └─── ...
//      No.1     QSL･Pse              No.2    QSL･Tnx
//   three lines of band text for each
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/qso_record.h"
#include "print/printer.h"
#include "qsl/qsl_texts.h"

namespace tarnik {

// One label's texts.
struct LabelQso {
    std::string call;   // 6 characters (CALLS; IGN is not printed)
    std::string potbl;  // 3 characters
    std::string date;   // "05-MAY 2024"
    std::string time;   // "12:34"
    std::string zone;   // "JST" or "UTC"
    std::string his;    // 3 characters
    std::string freq;   // 4 characters, a point in the fourth place as a blank
    std::string mode;   // 3 characters
    char rcv = ' ';
    std::string number;                   // "%-6ld" and 14 blanks
    const BandPrintText* band = nullptr;  // the three text lines
};

// "dd-MMM 19yy" / "dd-MMM 20yy" (20 for a first year digit 0-4).
std::string label_date_text(const std::uint8_t date[3]);
// whole_call: the whole call the extension table keeps when the record holds only a part of
// it; it then takes the call's six characters (cut with ">" at the end when longer) and the
// suffix is blank, the whole call holding it.
LabelQso label_of(const QsoRecord& q, std::uint32_t number, const BandPrintText& band,
                  std::string_view whole_call = {});
// The placeholder beside an odd last label: the given QSO's texts with the call "DUMMY!".
LabelQso dummy_label(LabelQso last_read);

// The adjustments a pair uses.
struct LabelLayout {
    int left_margin = 0;            // blanks before each line
    std::uint8_t pitch_byte = 0;    // ESC/P closing line pitch
    std::string pitch_text = "  ";  // FM/PC-PR closing line pitch (two characters)
};
LabelLayout label_layout_of(const BandTextTable& t);

// Sends one pair, left and right, to the printer.
void print_label_pair(Printer& p, const LabelQso& left, const LabelQso& right, const LabelLayout& layout);

}  // namespace tarnik
