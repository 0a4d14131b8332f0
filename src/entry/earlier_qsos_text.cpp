/*
 * Turns the fields of QSO records into fixed-width screen text. Text fields and the frequency pass
 * through earlier_display, so each piece has a known byte width before it is given a column. The
 * list line goes back to the caller as one string, while the summary is written straight to the
 * screen. Nothing is kept between calls.
 */
#include "entry/earlier_qsos_text.h"

#include <cstdio>

#include "console/charset.h"
#include "console/screen.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_NEWEST = palette::YELLOW;
constexpr std::uint8_t ATTR_COUNT = palette::WHITE;
constexpr std::size_t LINE_WIDTH = 78;  // columns 2-79

// A fixed record field at its width (a NUL ends the text, as a C string of that width would).
std::string field(const void* bytes, std::size_t width) { return earlier_display(field_text(bytes, width), width); }

std::string date_shown(const QsoRecord& r) {
    const std::string d = date_text(r.date.data());
    return d.substr(0, 2) + "-" + d.substr(2, 2) + "-" + d.substr(4, 2);
}

std::string time_shown(const QsoRecord& r) {
    const std::string t = time_text(r.time.data());
    return t.substr(0, 2) + ":" + t.substr(2, 3);
}

// A NUL printed with "%c" would end the marks early and leave the list line short of its 78 bytes.
char mark(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c; }

// Text into the line at a column of the screen.
void place(std::string& line, int column, const std::string& text) {
    // The line's first byte is screen column 2, so column 11 is index 9. As many bytes are
    // replaced as the text has, so the later columns do not move.
    line.replace(static_cast<std::size_t>(column - 2), text.size(), text);
}

}  // namespace

std::string earlier_display(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto u = static_cast<std::uint8_t>(out[i]);
        if (u < 0x20 || u == 0x7F) {
            out[i] = ' ';
        } else if (is_sjis_lead(u)) {
            // Without a valid trail only the lead byte is blanked, and the next byte is then
            // checked by itself. A valid trail is skipped, because its value may also lie in the
            // lead-byte range.
            if (i + 1 >= out.size() || !is_sjis_trail(static_cast<std::uint8_t>(out[i + 1]))) out[i] = ' ';
            else ++i;
        }
    }
    return out;
}

std::string full_width_number(long n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (char c : digits) {
        const std::uint16_t w = full_width_of(static_cast<std::uint8_t>(c));
        out += static_cast<char>(w >> 8);
        out += static_cast<char>(w & 0xFF);
    }
    return out;
}

std::string earlier_qso_line(long number, const QsoRecord& r, const CompanionEntry* texts) {
    const std::string potbl = field(r.potbl.data(), 3);
    const std::string suffix = potbl.find_first_not_of(' ') == std::string::npos ? "" : "/" + potbl;
    char head[96];
    // 4 + 68 gives 72 bytes, and the six of the marks make 78. A number above 9999 widens this
    // part, and the resize cuts it back to 72.
    std::snprintf(head, sizeof head, "%-4ld%-68s", number, suffix.c_str());
    std::string line(head);
    line.resize(LINE_WIDTH - 6, ' ');
    place(line, 11, date_shown(r));
    place(line, 21, time_shown(r));
    place(line, 29, earlier_display(freq_text(r.freq.data(), 5), 5));
    place(line, 36, field(r.mode.data(), 3));
    place(line, 41, field(r.name.data(), 12));
    place(line, 53, texts ? earlier_display(texts->get(CompanionText::QTH), 20) : earlier_display("-- 省 略 --", 20));
    char marks[8];
    std::snprintf(marks, sizeof marks, "%c  %c %c", mark(r.qsl[0]), mark(r.qsl[1]), mark(r.qsl[2]));
    return line + marks;
}

void show_earlier_summary(const QsoRecord& newest, const CompanionEntry& texts, long found, int received,
                          bool all_no_qsl) {
    const std::uint16_t row2 = position_word(2, ATTR_NEWEST);
    put_text(1, row2, date_shown(newest));
    put_text(11, row2, time_shown(newest));
    put_text(19, row2, earlier_display(freq_text(newest.freq.data(), 4), 4));
    put_text(25, row2, field(newest.mode.data(), 3));
    put_text(30, row2, field(newest.name.data(), 12));
    put_text(44, row2, field(newest.code.data(), 6));
    put_text(52, row2, earlier_display(texts.get(CompanionText::QTH), 28));

    // The QSO being logged is not yet in found: after 12 earlier ones this shows 13.
    put_textf(2, position_word(3, ATTR_COUNT), "%s回目のＱＳＯです．", full_width_number(found + 1).c_str());
    // The count is tested first, so one received card outweighs all_no_qsl.
    if (received != 0) put_textf(2, position_word(4, ATTR_COUNT), "<QSL受領 %d枚>", received);
    else if (all_no_qsl) put_text(2, position_word(4, ATTR_COUNT), "前回 NO QSL");
    else put_text(2, position_word(4, ATTR_COUNT), "ＱＳＬ未受領");
}

}  // namespace tarnik
