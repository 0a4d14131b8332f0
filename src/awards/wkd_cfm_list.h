// Worked/confirmed lists of one kind of code, made from the QSOs themselves (not the marks)
// so that they follow the chosen bands, mode and dates: the codes worked with their first six
// stations ("Y"), the codes not worked ("M"), and the codes not confirmed ("C").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "awards/awards_files.h"
#include "db/text_file.h"
#include "print/output_file.h"

namespace tarnik {

struct WkdCfmSelection {
    char type = 'Y';                           // "Y", "M" or "C"
    std::string bands = std::string(13, ' ');  // letters "A"-"O"; "P" first: all bands
    std::string mode = "   ";                  // blank: all modes
    char flg = '4';                            // kind "3"-"8"
    std::array<std::uint8_t, 3> date_from{};   // all zero: no lower bound
    std::array<std::uint8_t, 3> date_to{0xFF, 0xFF, 0xFF};
    int lines_per_page = 60;  // below 1 counts as 5
};

// The list heading: "ｵｰﾙﾊﾞﾝﾄﾞ  " or the labels of the chosen bands and "MHz  ", then the mode,
// trailing blanks removed. Letters other than "A"-"O" are blanked in sel.bands.
std::string wkd_cfm_heading(WkdCfmSelection& sel);

struct WkdCfmResult {
    std::uint32_t listed = 0;
    std::uint32_t confirmed = 0;
    bool stopped = false;
};

// Writes the list to an open text file, page by page. progress gets each line's code and the
// counts as the screen shows them.
WkdCfmResult write_wkd_cfm_list(AwardsFiles& f, const WkdCfmSelection& sel, const std::string& heading, TextFile& out,
                                const std::function<bool()>& stop_requested = {},
                                const std::function<void(const char* code, const WkdCfmResult&)>& progress = {});

class AwardPrinter;
// The same on the printer: the left margin before every line, the narrow form on a 10-inch
// carriage, the page start sequence of the printer family.
WkdCfmResult print_wkd_cfm_list(AwardsFiles& f, const WkdCfmSelection& sel, const std::string& heading,
                                AwardPrinter& printer, bool ten_inch, int left_margin,
                                const std::function<bool()>& stop_requested = {},
                                const std::function<void(const char* code, const WkdCfmResult&)>& progress = {});

// Main-menu letter W.
void wkd_cfm_list_screen(AwardsFiles& f, const AwardsSettings& s);

}  // namespace tarnik
