// The texts QSL printing takes from the settings file: the per-band print texts with the four
// print adjustments, and the nine comment lines.
//
// BandPrintText (129 bytes; the table holds 15 of them, 1935 bytes, in band order):
//   OFFSET  SIZE  DESCRIPTION
//   0       41    text line 1 (rig, antenna, power ...)
//   41      1     separator
//   42      41    text line 2
//   83      1     separator
//   84      41    text line 3
//   125     1     separator
//   126     2     value field: the adjustments in entries 0-3, unused in the others
//   128     1     separator
// Value fields: entry 0 the left margin in characters, entry 1 the line-pitch correction and
// entry 2 the print-start correction in 1/120 inch, entry 3 the issued mark (first byte).
//
// QslComments (378 bytes): line i (0-8) starts at 43 × i with 42 characters and a separator;
// the ninth line holds only the 34 characters that lie inside the area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik {

constexpr std::size_t BAND_TEXT_WIDTH = 41;
constexpr std::size_t BAND_PRINT_TEXT_SIZE = 129;
constexpr int BAND_TEXT_ENTRIES = 15;
constexpr std::size_t BAND_TEXT_TABLE_SIZE = BAND_PRINT_TEXT_SIZE * BAND_TEXT_ENTRIES;  // 1935
constexpr int BAND_TEXT_DATA_BAND = 15;  // "データの周波数": the band of the QSO's frequency
constexpr std::size_t QSL_COMMENT_LINES = 9;
constexpr std::size_t QSL_COMMENT_WIDTH = 42;
constexpr std::size_t QSL_COMMENTS_SIZE = 378;

struct BandPrintText {
    std::array<std::string, 3> lines{std::string(BAND_TEXT_WIDTH, ' '), std::string(BAND_TEXT_WIDTH, ' '),
                                     std::string(BAND_TEXT_WIDTH, ' ')};
    std::string value = "  ";  // 2 characters
};

// The fifteen entries and, after them, the blank entry of QSOs without a band.
struct BandTextTable {
    std::array<BandPrintText, BAND_TEXT_ENTRIES + 1> entry{};

    // The four adjustments of the value fields.
    int left_margin() const;
    int line_pitch() const;   // decimal, for FM/PC-PR (and !$)
    int print_start() const;  // decimal
    std::string line_pitch_text() const { return entry[1].value; }
    std::string print_start_text() const { return entry[2].value; }
    // The one-byte ESC/P parameter of the label pair's closing line pitch: 10 × the first
    // character's digit (0 when it is none) plus the second character's digit (when it is one).
    std::uint8_t line_pitch_byte() const;
    char issued_mark() const { return entry[3].value[0]; }
};

// The table from the 1935 bytes of the file (a shorter text reads as blanks), and back.
BandTextTable band_texts_from_bytes(std::string_view bytes);
std::string band_texts_to_bytes(const BandTextTable& t);

// A value field as a decimal number: leading blanks skipped, digits up to the first other byte.
int value_number(std::string_view v);

struct QslComments {
    std::array<std::string, QSL_COMMENT_LINES> line{};
    // The width of line i as the area holds it (42, the ninth 34).
    static std::size_t width(std::size_t i) { return i + 1 < QSL_COMMENT_LINES ? QSL_COMMENT_WIDTH : 34; }
};
QslComments comments_from_bytes(std::string_view bytes);
// The 378 bytes with the lines written into the given area image (separators kept).
std::string comments_to_bytes(const QslComments& c, std::string_view original);

// "JAN" to "DEC" for a month byte; three blanks for 0 or above 12.
std::string month_abbreviation(int month);
// The text in full-width characters; the zero as "φ" while zero_slash is set.
std::string full_width_call(std::string_view text);

}  // namespace tarnik
