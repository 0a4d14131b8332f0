// Character conversions for the screen and the printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik {

constexpr bool is_sjis_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_sjis_trail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
constexpr bool is_half_width_katakana(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Shift-JIS (lead in the high byte) to JIS X 0208 for leads 0x81-0x9F, 0xE0-0xEF and trails
// 0x40-0xFC except 0x7F; anything else gives 0.
std::uint16_t sjis_to_jis(std::uint16_t code);
// The same arithmetic over every lead 0x81-0x9F, 0xE0-0xFC (the screen keeps the extension
// rows too); 0 for a pair that is not Shift-JIS.
std::uint16_t sjis_to_jis_any(std::uint16_t code);
// JIS X 0208 back to Shift-JIS (the inverse of sjis_to_jis_any); 0 for an invalid code.
std::uint16_t jis_to_sjis(std::uint16_t jis);

// ASCII 0x21-0x7E to its full-width Shift-JIS form; any other byte gives 0x8140.
std::uint16_t full_width_of(std::uint8_t byte);
// The JIS code of the full-width form of a byte (ASCII and half-width katakana); else 0x2121.
std::uint16_t jis_of_byte(std::uint8_t byte);
// Every byte (at most 127) through full_width_of; with the console's zero_slash the zero
// becomes φ (console/console_state.h).
std::string full_width_text(std::string_view text);

constexpr std::uint8_t to_upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
}
// to_upper on every single-byte character (double-byte characters are left whole).
void upper_in_place(char* text);
void upper_in_place(std::string& text);

}  // namespace tarnik
