/*
 * Converts between Shift-JIS, JIS codes, Unicode and UTF-8, by arithmetic where the codes are
 * regular and by tables filled from iconv's CP932 elsewhere. tables() builds both directions on
 * first use, and later calls only read them. unicode_of_jis reads the forward table;
 * sjis_of_unicode searches the reverse one and turns to the encoder only for characters missing
 * there. No conversion is reported as 0 or an empty string, which utf8_of_sjis shows as U+FFFD.
 */
#include "platform/sjis_unicode.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

namespace tarnik::platform {
namespace {

constexpr int JIS_SPAN = 94;  // rows and columns 0x21-0x7E

// The PC-98 ruled-line row: Shift-JIS 0x86A2 + i is Unicode U+2500 + i.
constexpr std::uint16_t RULED_FIRST = 0x86A2;
// The range spans 0x4C codes under the one lead byte 0x86, so its last code is U+254B.
constexpr std::uint16_t RULED_LAST = 0x86ED;

// Right-cell continuation of each box-drawing character U+2500-U+254B when it is drawn as
// two one-cell glyphs: L light line, H heavy line, D the character itself (dashed
// horizontals), N nothing (the character has no arm to the right).
constexpr std::string_view BOX_RIGHT_ARM =
    "LHNNDDNNDDNN"  // 2500-250B ─ ━ │ ┃ ┄ ┅ ┆ ┇ ┈ ┉ ┊ ┋
    "LHLH"
    "NNNN"  // 250C-2513 ┌ ┍ ┎ ┏, ┐ ┑ ┒ ┓
    "LHLH"
    "NNNN"               // 2514-251B └ ┕ ┖ ┗, ┘ ┙ ┚ ┛
    "LHLLLHHH"           // 251C-2523 ├ ┝ ┞ ┟ ┠ ┡ ┢ ┣
    "NNNNNNNN"           // 2524-252B ┤ ... ┫
    "LLHHLLHH"           // 252C-2533 ┬ ┭ ┮ ┯ ┰ ┱ ┲ ┳
    "LLHHLLHH"           // 2534-253B ┴ ┵ ┶ ┷ ┸ ┹ ┺ ┻
    "LLHHLLLLHLHHHLHH";  // 253C-254B ┼ ┽ ┾ ┿ ╀ ╁ ╂ ╃ ╄ ╅ ╆ ╇ ╈ ╉ ╊ ╋
// One letter for each character from U+2500 to U+254B; split_box_drawing indexes by the offset and
// takes its upper bound from this size.
static_assert(BOX_RIGHT_ARM.size() == 0x4C);

// Decodes one Shift-JIS pair through CP932; 0 when CP932 does not define it.
char32_t cp932_decode(iconv_t cd, std::uint16_t sjis) {
    char in[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
    unsigned char out[8] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inleft = 2, outleft = sizeof out;
    // Resets the converter, so that nothing from an earlier pair, possibly a failed one, affects
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Both input bytes must be used up and exactly one UTF-32 unit of four bytes produced.
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0 ||
        sizeof out - outleft != 4)
        return 0;
    // Put together by shifts from little-endian bytes, so the result does not depend on the byte
    // order of the machine.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

struct Tables {
    // Indexed by (row - 0x21) * 94 + (column - 0x21): JIS 0x2422 is at 3 * 94 + 1 = 283. 0 marks a
    // code without a character.
    std::array<char32_t, JIS_SPAN * JIS_SPAN> by_jis{};
    // Unicode -> Shift-JIS pair, the first (lowest) code of each character, sorted.
    std::vector<std::pair<char32_t, std::uint16_t>> by_unicode;
};

const Tables& tables() {
    // A local static is initialised once, even when several threads make the first call together.
    static const Tables t = [] {
        Tables r;
        // If iconv does not offer CP932, only the ruled-line cells are filled and the rest stay 0.
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        for (int row = 0; row < JIS_SPAN; ++row) {
            for (int col = 0; col < JIS_SPAN; ++col) {
                std::uint16_t jis = static_cast<std::uint16_t>((0x21 + row) << 8 | (0x21 + col));
                std::uint16_t sjis = sjis_of_jis(jis);
                char32_t u = 0;
                if (sjis >= RULED_FIRST && sjis <= RULED_LAST && (sjis & 0xFF) >= (RULED_FIRST & 0xFF))
                    u = 0x2500 + (sjis - RULED_FIRST);
                else if (cd != reinterpret_cast<iconv_t>(-1)) u = cp932_decode(cd, sjis);
                // Never let a converter hand back a control character as a glyph.
                if (u < 0x20 || (u >= 0x7F && u < 0xA0)) u = 0;
                r.by_jis[row * JIS_SPAN + col] = u;
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        // Walk the codes in Shift-JIS order so the first form of a character wins: the JIS
        // rows before NEC row 13, and both before the NEC-selected IBM extensions.
        std::vector<std::pair<std::uint16_t, char32_t>> by_sjis;
        for (int i = 0; i < JIS_SPAN * JIS_SPAN; ++i) {
            if (r.by_jis[i] == 0) continue;
            std::uint16_t jis = static_cast<std::uint16_t>((0x21 + i / JIS_SPAN) << 8 | (0x21 + i % JIS_SPAN));
            by_sjis.emplace_back(sjis_of_jis(jis), r.by_jis[i]);
        }
        std::sort(by_sjis.begin(), by_sjis.end());
        for (auto [s, u] : by_sjis) r.by_unicode.emplace_back(u, s);
        // The sort must be stable: equal characters keep their Shift-JIS order, and unique then
        // keeps the first of each run. U+2500 occurs at 0x849F and 0x86A2, so 0x849F stays.
        std::stable_sort(r.by_unicode.begin(), r.by_unicode.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        r.by_unicode.erase(std::unique(r.by_unicode.begin(), r.by_unicode.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           r.by_unicode.end());
        return r;
    }();
    return t;
}

bool screen_can_show(std::uint16_t sjis) {
    // Lead bytes from 0xF0 up would fall past JIS row 0x7E, where the tables have no cells.
    std::uint8_t lead = sjis >> 8, trail = sjis & 0xFF;
    return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) && is_sjis_trail(trail);
}

// What glibc's CP932 encoder makes of cp (it also knows the JIS-style code points input
// methods send, such as U+301C for 〜); empty when nothing.
std::string cp932_encode(char32_t cp) {
    iconv_t cd = iconv_open("CP932", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Lowest byte first, to match the UTF-32LE named in iconv_open.
    unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                           static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
    char out[8];
    char* inp = reinterpret_cast<char*>(in);
    char* outp = out;
    size_t inleft = 4, outleft = sizeof out;
    size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inleft != 0) return {};
    return std::string(out, sizeof out - outleft);
}

}  // namespace

// Two JIS rows share one lead byte: the odd row takes trails 0x40-0x9E, the even row 0x9F-0xFC.
// For 0x2422 the lead is 0x12 + 0x70 = 0x82 and the trail 0x22 + 0x7E = 0xA0, giving 0x82A0. Codes
// outside the 94 by 94 square give 0.
std::uint16_t sjis_of_jis(std::uint16_t jis) {
    int hi = jis >> 8, lo = jis & 0xFF;
    if (hi < 0x21 || hi > 0x7E || lo < 0x21 || lo > 0x7E) return 0;
    // The larger offset jumps over 0xA0-0xDF, where the single-byte katakana lie: row 0x5E gets
    // lead 0x9F and row 0x5F gets 0xE0.
    int lead = (hi + 1) / 2 + (hi <= 0x5E ? 0x70 : 0xB0);
    int trail;
    // The extra step skips 0x7F, which is not a trail byte: 0x5F becomes 0x7E and 0x60 becomes
    // 0x80.
    if (hi & 1) trail = lo + (lo <= 0x5F ? 0x1F : 0x20);
    else trail = lo + 0x7E;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

std::uint16_t jis_of_sjis(std::uint16_t sjis) {
    int lead = sjis >> 8, trail = sjis & 0xFF;
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) ||
        !is_sjis_trail(static_cast<std::uint8_t>(trail)))
        return 0;
    // Assumes the odd row of the pair; a trail of 0x9F or more moves it to the even one. 0x8341
    // gives row 0x13 * 2 - 1 = 0x25 and column 0x41 - 0x1F = 0x22, so JIS 0x2522.
    int hi = (lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2 - 1;
    int lo;
    if (trail >= 0x9F) {
        ++hi;
        lo = trail - 0x7E;
    } else {
        lo = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

char32_t unicode_of_jis(std::uint16_t jis) {
    int hi = jis >> 8, lo = jis & 0xFF;
    // Keeps the index inside the table, and lets callers pass on the 0 that jis_of_sjis returns
    // for a bad pair.
    if (hi < 0x21 || hi > 0x7E || lo < 0x21 || lo > 0x7E) return 0;
    return tables().by_jis[(hi - 0x21) * JIS_SPAN + (lo - 0x21)];
}

// Some of the line-drawing bytes below are also Shift-JIS lead bytes, so a caller with running
// text must test for a pair first, as utf8_of_sjis does.
char32_t unicode_of_single_byte(std::uint8_t b) {
    if (b >= 0x20 && b <= 0x7E) return b;
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
    switch (b) {
        case 0x95: return U'─';
        case 0x96: return U'│';
        case 0x98: return U'┌';
        case 0x99: return U'┐';
        case 0x9A: return U'└';
        case 0x9B: return U'┘';
        case 0x9C: return U'╭';
        case 0x9D: return U'╮';
        case 0x9E: return U'╰';
        case 0x9F: return U'╯';
        // The second line set of the box drawer (frame kind 1): heavy lines.
        case 0x8A: return U'━';
        case 0x8B: return U'┃';
        case 0x8C: return U'┏';
        case 0x8D: return U'┓';
        case 0x8E: return U'┗';
        case 0x8F: return U'┛';
        default: return 0;
    }
}

bool split_box_drawing(char32_t wide, char32_t& left, char32_t& right) {
    // left and right are not set when the result is false. Within the range, U+250C has an L and
    // continues with a light line, while U+2510 has an N and gets a blank.
    if (wide < 0x2500 || wide >= 0x2500 + BOX_RIGHT_ARM.size()) return false;
    left = wide;
    switch (BOX_RIGHT_ARM[wide - 0x2500]) {
        case 'L': right = U'─'; break;
        case 'H': right = U'━'; break;
        case 'D': right = wide; break;
        default: right = U' '; break;
    }
    return true;
}

std::string sjis_of_unicode(char32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E) return std::string(1, static_cast<char>(cp));
    if (cp >= 0xFF61 && cp <= 0xFF9F) return std::string(1, static_cast<char>(0xA1 + (cp - 0xFF61)));
    // Shuts out DEL, the C1 controls, surrogates and values beyond Unicode before any table or
    // encoder sees them.
    if (cp < 0xA0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
    const auto& map = tables().by_unicode;
    // Binary search, which relies on by_unicode being sorted with one entry per character.
    auto it = std::lower_bound(map.begin(), map.end(), cp, [](const auto& e, char32_t v) { return e.first < v; });
    std::uint16_t sjis = 0;
    if (it != map.end() && it->first == cp) {
        sjis = it->second;
    } else {
        std::string enc = cp932_encode(cp);
        if (enc.size() == 1) {
            std::uint8_t b = static_cast<std::uint8_t>(enc[0]);
            // A single byte is accepted only as printable ASCII or half-width katakana, the same
            // two ranges handled at the top.
            if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) return enc;
            return {};
        }
        if (enc.size() != 2) return {};
        sjis = static_cast<std::uint16_t>(static_cast<std::uint8_t>(enc[0]) << 8 | static_cast<std::uint8_t>(enc[1]));
        if (!screen_can_show(sjis)) {
            // An IBM extension: take the NEC-selected form of the same character, if any.
            iconv_t cd = iconv_open("UTF-32LE", "CP932");
            if (cd == reinterpret_cast<iconv_t>(-1)) return {};
            // Decoding the encoder's answer gives the character CP932 itself assigns to that code.
            // Since cp is not in the table, this helps only when the round trip ends at a
            // different character that is.
            char32_t same = cp932_decode(cd, sjis);
            iconv_close(cd);
            it = std::lower_bound(map.begin(), map.end(), same, [](const auto& e, char32_t v) { return e.first < v; });
            if (same == 0 || it == map.end() || it->first != same) return {};
            sjis = it->second;
        }
    }
    return std::string{static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
}

// U+3042 takes the three-byte branch and gives E3 81 82. Nothing is checked here, so cp must
// already be a valid code point.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_of_sjis(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(s[i]);
        if (is_sjis_lead(b) && i + 1 < s.size() && is_sjis_trail(static_cast<std::uint8_t>(s[i + 1]))) {
            std::uint16_t sjis = static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(s[i + 1]));
            char32_t u = unicode_of_jis(jis_of_sjis(sjis));
            // Unlike in terminal_utf8, a pair without a character uses up both bytes and shows as
            // a single U+FFFD.
            append_utf8(out, u ? u : 0xFFFD);
            ++i;
            continue;
        }
        char32_t u = unicode_of_single_byte(b);
        // These three have no glyph in unicode_of_single_byte and pass through unchanged; other
        // control bytes become U+FFFD.
        bool layout = b == '\t' || b == '\n' || b == '\r';
        append_utf8(out, u ? u : layout ? b : 0xFFFD);
    }
    return out;
}

}  // namespace tarnik::platform
