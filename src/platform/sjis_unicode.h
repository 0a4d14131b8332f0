// Shift-JIS / JIS X 0208 <-> Unicode for the terminal: what a screen cell shows, and what a
// character typed through the user's input method becomes.
//
// Double-width cells hold a JIS X 0208 code (rows 0x21-0x7E, that is Shift-JIS lead bytes
// 0x81-0x9F and 0xE0-0xEF). They are looked up through glibc's CP932 converter, plus our own
// table for the PC-98 ruled-line row (Shift-JIS 0x86A2-0x86ED), which CP932 lacks: it runs
// in the same order as Unicode's box drawing block, 0x86A2 + i -> U+2500 + i (─ ━ │ ┃ ┄ ...
// ┏ ... ┿ ... ╋). Single cells hold one byte: ASCII, half-width katakana, and the console's
// own line-drawing bytes 0x95 ─, 0x96 │, 0x98-0x9B ┌ ┐ └ ┘, 0x9C-0x9F ╭ ╮ ╰ ╯.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik::platform {

// What an undefined double-width code shows (the geta mark 〓, two cells wide).
constexpr char32_t WIDE_PLACEHOLDER = 0x3013;

constexpr bool is_sjis_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_sjis_trail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// JIS X 0208 code -> Shift-JIS pair (lead in the high byte); 0 when the code is outside
// rows/columns 0x21-0x7E.
std::uint16_t sjis_of_jis(std::uint16_t jis);

// Shift-JIS pair -> JIS X 0208 code; 0 for a lead byte outside 0x81-0x9F / 0xE0-0xEF or a
// byte that cannot be a trail byte.
std::uint16_t jis_of_sjis(std::uint16_t sjis);

// Unicode of the double-width character with this JIS code; 0 when it has none.
char32_t unicode_of_jis(std::uint16_t jis);

// Unicode of a single-byte cell; 0 when the byte shows nothing of its own (control bytes,
// DEL, lone lead bytes, undefined bytes): the renderer draws a placeholder for those.
char32_t unicode_of_single_byte(std::uint8_t byte);

// The two one-cell glyphs that together fill the two cells of a wide box-drawing character
// (U+2500-U+254B): the character itself in the left cell, and in the right cell the
// continuation of its right arm (─, ━, the same dashed line, or a blank). False for
// characters outside that block.
bool split_box_drawing(char32_t wide, char32_t& left, char32_t& right);

// Shift-JIS form of a character typed by the user: one byte (printable ASCII, half-width
// katakana) or a lead/trail pair in the range the screen can show (NEC-selected forms are
// preferred to IBM extensions). Empty when the character has no such form.
std::string sjis_of_unicode(char32_t cp);

// Appends the UTF-8 encoding of cp.
void append_utf8(std::string& out, char32_t cp);

// UTF-8 text of a Shift-JIS string, for messages and tests; tab, CR and LF stay, any other
// byte without a glyph becomes U+FFFD.
std::string utf8_of_sjis(std::string_view sjis);

}  // namespace tarnik::platform
