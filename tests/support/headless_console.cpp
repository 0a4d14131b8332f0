// The text conversions of the headless console. This file includes no console header, so the
// support library builds (and other test programs link) whatever state the console is in;
// the declarations are repeated from headless_console.h.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/screen_cells.h"

namespace tarnik::testing {

std::string cells_to_utf8(const platform::ScreenCells& screen, int row, int col, int count);
std::string sjis_to_utf8(std::string_view sjis);
std::string utf8_to_sjis(std::string_view utf8);

namespace {

std::string convert(const char* to, const char* from, std::string_view in, bool per_char_fallback) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
    std::string out;
    char buf[64];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        std::size_t rc = ::iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            if (!per_char_fallback) break;
            out += '?';  // skip one undecodable byte
            ++src;
            --left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return out;
}

// The JIS code of a double-width cell back to Shift-JIS.
std::string sjis_pair_of_jis(std::uint16_t jis) {
    int hi = jis >> 8, lo = jis & 0xFF;
    if (hi < 0x21 || hi > 0x7E || lo < 0x21 || lo > 0x7E) return {};
    int lead = (hi + 1) / 2 + (hi <= 0x5E ? 0x70 : 0xB0);
    int trail = (hi & 1) ? lo + (lo <= 0x5F ? 0x1F : 0x20) : lo + 0x7E;
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

#define U8(s) reinterpret_cast<const char*>(u8##s)

const char* line_drawing(std::uint8_t b) {
    switch (b) {
        case 0x95: return U8("─");
        case 0x96: return U8("│");
        case 0x98: return U8("┌");
        case 0x99: return U8("┐");
        case 0x9A: return U8("└");
        case 0x9B: return U8("┘");
        case 0x9C: return U8("╭");
        case 0x9D: return U8("╮");
        case 0x9E: return U8("╰");
        case 0x9F: return U8("╯");
        case 0x8A: return U8("━");
        case 0x8B: return U8("┃");
        case 0x8C: return U8("┏");
        case 0x8D: return U8("┓");
        case 0x8E: return U8("┗");
        case 0x8F: return U8("┛");
        default: return nullptr;
    }
}

std::string utf8_of_wide(std::uint16_t jis) {
    static std::map<std::uint16_t, std::string> cache;
    auto it = cache.find(jis);
    if (it != cache.end()) return it->second;
    std::string sjis = sjis_pair_of_jis(jis);
    std::string u;
    if (!sjis.empty()) u = convert("UTF-8", "CP932", sjis, false);
    if (u.empty()) u.push_back('?');  // no character of its own
    return cache.emplace(jis, std::move(u)).first->second;
}

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) { return convert("UTF-8", "CP932", sjis, true); }
std::string utf8_to_sjis(std::string_view utf8) { return convert("CP932", "UTF-8", utf8, true); }

std::string cells_to_utf8(const platform::ScreenCells& screen, int row, int col, int count) {
    std::string out;
    for (int c = col; c < col + count && c <= platform::SCREEN_COLS; ++c) {
        const platform::Cell& cell = screen.at(row, c);
        switch (cell.kind) {
            case platform::CellKind::WideRight:
                if (c == col) out += '?';  // the text starts on the right half of a character
                break;
            case platform::CellKind::WideLeft: out += utf8_of_wide(cell.code); break;
            case platform::CellKind::Single: {
                auto b = static_cast<std::uint8_t>(cell.code);
                if (const char* l = line_drawing(b)) out += l;
                else if (b >= 0x20 && b <= 0x7E) out += static_cast<char>(b);
                else if (b >= 0xA1 && b <= 0xDF) out += sjis_to_utf8(std::string(1, static_cast<char>(b)));
                else out += '?';
                break;
            }
        }
    }
    return out;
}

}  // namespace tarnik::testing

// The GoogleTest library of the system was built without char8_t, so the printers that show a
// u8"" text in a failure message are declared by its headers but missing from the library.
// Weak definitions fill the gap and give way to the library's own where it has them.
#include <gtest/gtest.h>

namespace testing::internal {

__attribute__((weak)) void PrintU8StringTo(const ::std::u8string& s, ::std::ostream* os) {
    *os << "u8\"" << std::string(s.begin(), s.end()) << '"';
}

__attribute__((weak)) void PrintTo(const char8_t* s, ::std::ostream* os) {
    if (!s) *os << "NULL";
    else PrintU8StringTo(::std::u8string(s), os);
}

}  // namespace testing::internal
