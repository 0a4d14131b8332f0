/*
 * Converts between the fixed-width text areas of the settings file and the strings that the
 * screens edit and the printing reads. Reading goes through area_text, which always yields a field
 * of full width; writing pads or cuts each string to its width, so no field can shift its
 * neighbours. The small number readers turn the two-character value fields into print adjustments.
 */
#include "qsl/qsl_texts.h"

#include <algorithm>

#include "console/charset.h"

namespace tarnik {

// " 7" gives 7, "1x" gives 1, and a blank field gives 0. The sum has no overflow check, which
// suits fields of two characters.
int value_number(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    int n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + (v[i] - '0');
    return n;
}

int BandTextTable::left_margin() const { return value_number(entry[0].value); }
int BandTextTable::line_pitch() const { return value_number(entry[1].value); }
int BandTextTable::print_start() const { return value_number(entry[2].value); }

// Differs from line_pitch when the digit stands first: "5 " gives 50 here and 5 there, while " 5"
// gives 5 in both. The value must hold two characters.
std::uint8_t BandTextTable::line_pitch_byte() const {
    const std::string& v = entry[1].value;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    int hi = digit(v[0]), lo = digit(v[1]);
    int n = 10 * (hi < 0 ? 0 : hi) + (lo < 0 ? 0 : lo);
    return static_cast<std::uint8_t>(n);
}

namespace {
// A field of the area: its bytes, a NUL or what lies past the area read as blanks.
std::string area_text(std::string_view bytes, std::size_t at, std::size_t width) {
    std::string s(width, ' ');
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) {
        char c = bytes[at + i];
        s[i] = c == '\0' ? ' ' : c;
    }
    return s;
}
}  // namespace

BandTextTable band_texts_from_bytes(std::string_view bytes) {
    BandTextTable t;
    for (int e = 0; e < BAND_TEXT_ENTRIES; ++e) {
        const std::size_t base = static_cast<std::size_t>(e) * BAND_PRINT_TEXT_SIZE;
        BandPrintText& b = t.entry[static_cast<std::size_t>(e)];
        for (std::size_t k = 0; k < 3; ++k) b.lines[k] = area_text(bytes, base + 42 * k, BAND_TEXT_WIDTH);
        b.value = area_text(bytes, base + 126, 2);
    }
    return t;
}

std::string band_texts_to_bytes(const BandTextTable& t) {
    // Starting from blanks makes every separator a blank. Entry 15 is not written, as the area has
    // room for 15 entries only.
    std::string out(BAND_TEXT_TABLE_SIZE, ' ');
    for (int e = 0; e < BAND_TEXT_ENTRIES; ++e) {
        const std::size_t base = static_cast<std::size_t>(e) * BAND_PRINT_TEXT_SIZE;
        const BandPrintText& b = t.entry[static_cast<std::size_t>(e)];
        for (std::size_t k = 0; k < 3; ++k) {
            std::string line = b.lines[k];
            line.resize(BAND_TEXT_WIDTH, ' ');
            out.replace(base + 42 * k, BAND_TEXT_WIDTH, line);
        }
        std::string v = b.value;
        v.resize(2, ' ');
        out.replace(base + 126, 2, v);
    }
    return out;
}

QslComments comments_from_bytes(std::string_view bytes) {
    QslComments c;
    for (std::size_t i = 0; i < QSL_COMMENT_LINES; ++i) c.line[i] = area_text(bytes, 43 * i, QslComments::width(i));
    return c;
}

// Starts from the original so that the bytes between the lines survive, apart from a NUL, which
// area_text turns into a blank. The ninth line covers bytes 344 to 377 and ends exactly with the
// area.
std::string comments_to_bytes(const QslComments& c, std::string_view original) {
    std::string out = area_text(original, 0, QSL_COMMENTS_SIZE);
    for (std::size_t i = 0; i < QSL_COMMENT_LINES; ++i) {
        std::string line = c.line[i];
        line.resize(QslComments::width(i), ' ');
        out.replace(43 * i, line.size(), line);
    }
    return out;
}

std::string month_abbreviation(int month) {
    static const char* const NAMES[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // The blanks keep the width of three, so printed columns stay aligned.
    if (month < 1 || month > 12) return "   ";
    return NAMES[month - 1];
}

std::string full_width_call(std::string_view text) { return full_width_text(text); }

}  // namespace tarnik
