// The help window of the entry screen and its file TARNIK.HLP.
//
// TARNIK.HLP is a table file in the dBASE III layout (see db/dbf_table.h) that only this
// window reads: version byte 3, last-update date bytes 0x63 0x0B 0x1C, one character field of
// 68 bytes (record length 69); record n is help line n. Any other file counts as missing.
// The help topics of the field editors are record numbers: the window opens with the topic's
// line at its top.
//
// The system carries its own TARNIK.HLP (help_lines.cpp). The window looks for the file in
// the current folder and then in the home folder; when neither holds one, the built-in copy
// is written to the home folder first. A file that is there but damaged is never replaced:
// the window says it cannot open it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr const char* HELP_FILE_NAME = "TARNIK.HLP";
constexpr std::size_t HELP_LINE_WIDTH = 68;
constexpr std::uint8_t HELP_FILE_VERSION = 3;
constexpr std::uint8_t HELP_FILE_DATE[3] = {0x63, 0x0B, 0x1C};

// The topics the field editors open the window at (record numbers of TARNIK.HLP; the entry
// screen holds the same numbers).
namespace help_topic {
constexpr int KEYS = 1;  // the keys of every field
constexpr int CALLSIGN = 29;
constexpr int IGN = 37;
constexpr int DATE_TIME = 43;
constexpr int FREQ_MODE = 48;
constexpr int CODE = 54;
constexpr int QTH = 72;
constexpr int QSL = 79;
constexpr int REMARKS = 86;
constexpr int SEND_RCV = 96;
}  // namespace help_topic

// A run of help lines that starts at a given record.
struct HelpSection {
    int first_record;
    const std::string_view* lines;  // Shift-JIS, at most HELP_LINE_WIDTH bytes each
    std::size_t count;
};
// The sections of the built-in help, in record order.
const std::vector<HelpSection>& help_sections();

// The 68-byte lines of the built-in help (blank lines fill the gaps between sections).
std::vector<std::string> help_lines();
// The built-in TARNIK.HLP, byte for byte.
std::vector<std::uint8_t> help_file_image();
// Writes the built-in TARNIK.HLP (beside the target first, then renamed over it).
bool install_help_file(const std::string& path);

// Shows the help window (rows 8-21, columns 7-75) with record `topic` at its top (record 1
// when the topic is not a record of the file): ↑ and ↓ move the highlighted line and scroll
// round the file, HELP goes back to record 1, any other key closes the window and the screen
// under it comes back.
void show_help(const std::string& home, int topic);

}  // namespace tarnik
