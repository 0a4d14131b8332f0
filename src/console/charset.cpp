#include "console/charset.h"

#include "console/console_state.h"

namespace tarnik {

namespace {

std::uint16_t sjis_arith(std::uint8_t lead, std::uint8_t trail) {
    int hi = (lead <= 0x9F ? lead - 0x71 : lead - 0xB1) * 2 + 1;
    int lo = trail > 0x7F ? trail - 1 : trail;
    if (lo >= 0x9E) {
        lo -= 0x7D;
        ++hi;
    } else {
        lo -= 0x1F;
    }
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

// The full-width forms of ASCII 0x21-0x7E, in order.
constexpr std::string_view FULL_WIDTH_ASCII =
    "！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
    "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣";
static_assert(FULL_WIDTH_ASCII.size() == 94 * 2);

// The full-width forms of the half-width katakana 0xA1-0xDF, in order.
constexpr std::string_view FULL_WIDTH_KANA =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
    "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(FULL_WIDTH_KANA.size() == 63 * 2);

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

std::uint16_t sjis_to_jis_any(std::uint16_t code) {
    auto lead = static_cast<std::uint8_t>(code >> 8), trail = static_cast<std::uint8_t>(code);
    if (!is_sjis_lead(lead) || !is_sjis_trail(trail)) return 0;
    return sjis_arith(lead, trail);
}

std::uint16_t jis_to_sjis(std::uint16_t jis) {
    int hi = jis >> 8, lo = jis & 0xFF;
    if (hi < 0x21 || hi > 0x98 || lo < 0x21 || lo > 0x7E) return 0;
    int lead = (hi + 1) / 2 + (hi <= 0x5E ? 0x70 : 0xB0);
    int trail = (hi & 1) ? lo + (lo <= 0x5F ? 0x1F : 0x20) : lo + 0x7E;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

std::uint16_t full_width_of(std::uint8_t byte) {
    if (byte < 0x21 || byte > 0x7E) return FULL_WIDTH_SPACE;
    return pair_at(FULL_WIDTH_ASCII, byte - 0x21u);
}

std::uint16_t jis_of_byte(std::uint8_t byte) {
    if (byte >= 0x20 && byte <= 0x7E) return sjis_to_jis(full_width_of(byte));
    if (is_half_width_katakana(byte)) return sjis_to_jis(pair_at(FULL_WIDTH_KANA, byte - 0xA1u));
    return 0x2121;
}

std::string full_width_text(std::string_view text) {
    constexpr std::size_t MAX_INPUT = 127;
    std::string out;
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
        if (is_sjis_lead(b) && is_sjis_trail(static_cast<std::uint8_t>(text[1]))) ++text;
        else *text = static_cast<char>(to_upper(b));
    }
}

void upper_in_place(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<std::uint8_t>(text[i]);
        if (is_sjis_lead(b) && i + 1 < text.size() && is_sjis_trail(static_cast<std::uint8_t>(text[i + 1]))) ++i;
        else text[i] = static_cast<char>(to_upper(b));
    }
}

}  // namespace tarnik
