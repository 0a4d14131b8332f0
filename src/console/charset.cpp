/*
 * Converts between single-byte text, Shift-JIS and JIS codes by arithmetic and two lookup tables.
 * A single byte becomes a JIS code in two steps: a table gives its full-width Shift-JIS pair, and
 * sjis_arith turns that into JIS. The public converters check lead and trail before the
 * arithmetic, which checks nothing itself. full_width_text also reads the shared run state, so its
 * result depends on more than its argument.
 */
#include "console/charset.h"

#include "console/console_state.h"

namespace tarnik {

namespace {

// Each lead byte covers two JIS rows, an odd one and the even one after it. Example: 0x8260 gives
// hi = 0x11 * 2 + 1 = 0x23 and lo = 0x60 - 0x1F = 0x41, so 0x2341.
std::uint16_t sjis_arith(std::uint8_t lead, std::uint8_t trail) {
    int hi = (lead <= 0x9F ? lead - 0x71 : lead - 0xB1) * 2 + 1;
    // 0x7F is not a trail byte; moving the trails above it down by one closes the gap, so that
    // 0x7E and 0x80 end up as the neighbours 0x5F and 0x60.
    int lo = trail > 0x7F ? trail - 1 : trail;
    // The upper trails belong to the even row: 0x9F arrives here as 0x9E and becomes 0x21 in row
    // hi + 1.
    if (lo >= 0x9E) {
        lo -= 0x7D;
        ++hi;
    } else {
        lo -= 0x1F;
    }
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

// The full-width forms of ASCII 0x21-0x7E, in order, as Shift-JIS bytes (so that the table is
// the same whatever the compiler's execution character set; the fuzz build's is UTF-8):
//   ！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？
//   ＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿
//   ‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣
constexpr std::string_view FULL_WIDTH_ASCII =
    "\x81\x49\x81\x68\x81\x94\x81\x90\x81\x93\x81\x95\x81\x66\x81\x69\x81\x6A\x81\x96\x81\x7B\x81\x43\x81\x7C\x81\x44\x81\x5E\x82\x4F\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58\x81\x46\x81\x47\x81\x83\x81\x81\x81\x84\x81\x48"
    "\x81\x97\x82\x60\x82\x61\x82\x62\x82\x63\x82\x64\x82\x65\x82\x66\x82\x67\x82\x68\x82\x69\x82\x6A\x82\x6B\x82\x6C\x82\x6D\x82\x6E\x82\x6F\x82\x70\x82\x71\x82\x72\x82\x73\x82\x74\x82\x75\x82\x76\x82\x77\x82\x78\x82\x79\x81\x6D\x81\x8F\x81\x6E\x81\x4F\x81\x51"
    "\x81\x65\x82\x81\x82\x82\x82\x83\x82\x84\x82\x85\x82\x86\x82\x87\x82\x88\x82\x89\x82\x8A\x82\x8B\x82\x8C\x82\x8D\x82\x8E\x82\x8F\x82\x90\x82\x91\x82\x92\x82\x93\x82\x94\x82\x95\x82\x96\x82\x97\x82\x98\x82\x99\x82\x9A\x81\x6F\x81\x62\x81\x70\x81\x50";
// pair_at does not check its index, so a table of the wrong length has to stop the build.
static_assert(FULL_WIDTH_ASCII.size() == 94 * 2);

// The full-width forms of the half-width katakana 0xA1-0xDF, in order, as Shift-JIS bytes:
//   。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト
//   ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜
constexpr std::string_view FULL_WIDTH_KANA =
    "\x81\x42\x81\x75\x81\x76\x81\x41\x81\x45\x83\x92\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48\x83\x83\x83\x85\x83\x87\x83\x62\x81\x5B\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49\x83\x4A\x83\x4C\x83\x4E\x83\x50\x83\x52\x83\x54\x83\x56\x83\x58\x83\x5A\x83\x5C\x83\x5E\x83\x60\x83\x63\x83\x65\x83\x67"
    "\x83\x69\x83\x6A\x83\x6B\x83\x6C\x83\x6D\x83\x6E\x83\x71\x83\x74\x83\x77\x83\x7A\x83\x7D\x83\x7E\x83\x80\x83\x81\x83\x82\x83\x84\x83\x86\x83\x88\x83\x89\x83\x8A\x83\x8B\x83\x8C\x83\x8D\x83\x8F\x83\x93\x81\x4A\x81\x4B";
static_assert(FULL_WIDTH_KANA.size() == 63 * 2);

// The casts to unsigned matter where char is signed: a byte such as 0x81 would otherwise be
// sign-extended and spoil the high byte of the result.
std::uint16_t pair_at(std::string_view table, std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(table[2 * i]) << 8 |
                                      static_cast<std::uint8_t>(table[2 * i + 1]));
}

constexpr std::uint16_t FULL_WIDTH_SPACE = 0x8140;
constexpr std::uint16_t FULL_WIDTH_ZERO = 0x824F;
constexpr std::uint16_t GREEK_PHI = 0x83D3;

}  // namespace

std::uint16_t sjis_to_jis(std::uint16_t code) {
    auto lead = static_cast<std::uint8_t>(code >> 8), trail = static_cast<std::uint8_t>(code);
    bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
    if (!lead_ok || !is_sjis_trail(trail)) return 0;
    return sjis_arith(lead, trail);
}

// The highest lead, 0xFC, reaches row 0x98, which is why jis_to_sjis accepts rows up to that
// value.
std::uint16_t sjis_to_jis_any(std::uint16_t code) {
    auto lead = static_cast<std::uint8_t>(code >> 8), trail = static_cast<std::uint8_t>(code);
    if (!is_sjis_lead(lead) || !is_sjis_trail(trail)) return 0;
    return sjis_arith(lead, trail);
}

std::uint16_t jis_to_sjis(std::uint16_t jis) {
    int hi = jis >> 8, lo = jis & 0xFF;
    if (hi < 0x21 || hi > 0x98 || lo < 0x21 || lo > 0x7E) return 0;
    int lead = (hi + 1) / 2 + (hi <= 0x5E ? 0x70 : 0xB0);
    // In an odd row, lo above 0x5F gets one more to step over the unused trail 0x7F, so 0x60 gives
    // 0x80. Even rows start at trail 0x9F (0x21 + 0x7E).
    int trail = (hi & 1) ? lo + (lo <= 0x5F ? 0x1F : 0x20) : lo + 0x7E;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

std::uint16_t full_width_of(std::uint8_t byte) {
    if (byte < 0x21 || byte > 0x7E) return FULL_WIDTH_SPACE;
    return pair_at(FULL_WIDTH_ASCII, byte - 0x21u);
}

std::uint16_t jis_of_byte(std::uint8_t byte) {
    // The space has no table entry, but full_width_of answers 0x8140 for it, which converts to
    // 0x2121, the same as the fallback below.
    if (byte >= 0x20 && byte <= 0x7E) return sjis_to_jis(full_width_of(byte));
    if (is_half_width_katakana(byte)) return sjis_to_jis(pair_at(FULL_WIDTH_KANA, byte - 0xA1u));
    return 0x2121;
}

std::string full_width_text(std::string_view text) {
    constexpr std::size_t MAX_INPUT = 127;
    std::string out;
    // A zero byte ends the text early, so a view over a fixed buffer stops at its terminator. The
    // output is two bytes for each byte read, 254 at most.
    for (std::size_t i = 0; i < text.size() && i < MAX_INPUT && text[i] != 0; ++i) {
        std::uint16_t w = full_width_of(static_cast<std::uint8_t>(text[i]));
        if (w == FULL_WIDTH_ZERO && console_run_state().zero_slash) w = GREEK_PHI;
        out += static_cast<char>(w >> 8);
        out += static_cast<char>(w & 0xFF);
    }
    return out;
}

// The trail byte of a double-byte character may be a-z (0x61-0x7A) and stays as it is, or
// the character would turn into another one.
void upper_in_place(char* text) {
    for (; *text; ++text) {
        auto b = static_cast<std::uint8_t>(*text);
        // On the last byte text[1] is the terminating zero, which is not a trail byte, so the skip
        // cannot jump over the end of the string.
        if (is_sjis_lead(b) && is_sjis_trail(static_cast<std::uint8_t>(text[1]))) ++text;
        else *text = static_cast<char>(to_upper(b));
    }
}

void upper_in_place(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<std::uint8_t>(text[i]);
        // A lead byte at the very end has no trail and goes through to_upper, which leaves it
        // unchanged because it is outside a-z.
        if (is_sjis_lead(b) && i + 1 < text.size() && is_sjis_trail(static_cast<std::uint8_t>(text[i + 1]))) ++i;
        else text[i] = static_cast<char>(to_upper(b));
    }
}

}  // namespace tarnik
