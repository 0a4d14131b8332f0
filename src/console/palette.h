// The attribute bytes of the screen cells, named by how the cell looks: bit 0 shows the cell,
// bit 1 makes it blink, bit 2 reverses it, bit 3 underlines it, and bits 5-7 give its colour
// (0x20 blue, 0x40 red, 0x80 green; all three white). Screens use these names for their
// attributes; a screen's own name for a part ("the notice", "the frame") is one of them.
#pragma once

#include <cstdint>

namespace tarnik::palette {

constexpr std::uint8_t SHOWN = 0x01, BLINK = 0x02, REVERSE = 0x04, UNDERLINE = 0x08;
constexpr std::uint8_t COLOUR_BLUE = 0x20, COLOUR_RED = 0x40, COLOUR_GREEN = 0x80;

constexpr std::uint8_t BLUE = COLOUR_BLUE | SHOWN;                               // 0x21
constexpr std::uint8_t RED = COLOUR_RED | SHOWN;                                 // 0x41
constexpr std::uint8_t MAGENTA = COLOUR_BLUE | COLOUR_RED | SHOWN;               // 0x61
constexpr std::uint8_t GREEN = COLOUR_GREEN | SHOWN;                             // 0x81
constexpr std::uint8_t CYAN = COLOUR_BLUE | COLOUR_GREEN | SHOWN;                // 0xA1
constexpr std::uint8_t YELLOW = COLOUR_RED | COLOUR_GREEN | SHOWN;               // 0xC1
constexpr std::uint8_t WHITE = COLOUR_BLUE | COLOUR_RED | COLOUR_GREEN | SHOWN;  // 0xE1

constexpr std::uint8_t blinking(std::uint8_t a) { return static_cast<std::uint8_t>(a | BLINK); }
constexpr std::uint8_t reversed(std::uint8_t a) { return static_cast<std::uint8_t>(a | REVERSE); }
constexpr std::uint8_t underlined(std::uint8_t a) { return static_cast<std::uint8_t>(a | UNDERLINE); }

constexpr std::uint8_t BLUE_REVERSE = reversed(BLUE);        // 0x25
constexpr std::uint8_t RED_REVERSE = reversed(RED);          // 0x45
constexpr std::uint8_t MAGENTA_REVERSE = reversed(MAGENTA);  // 0x65
constexpr std::uint8_t GREEN_REVERSE = reversed(GREEN);      // 0x85
constexpr std::uint8_t CYAN_REVERSE = reversed(CYAN);        // 0xA5
constexpr std::uint8_t YELLOW_REVERSE = reversed(YELLOW);    // 0xC5
constexpr std::uint8_t WHITE_REVERSE = reversed(WHITE);      // 0xE5

constexpr std::uint8_t RED_BLINK = blinking(RED);          // 0x43
constexpr std::uint8_t MAGENTA_BLINK = blinking(MAGENTA);  // 0x63
constexpr std::uint8_t GREEN_BLINK = blinking(GREEN);      // 0x83
constexpr std::uint8_t CYAN_BLINK = blinking(CYAN);        // 0xA3
constexpr std::uint8_t YELLOW_BLINK = blinking(YELLOW);    // 0xC3
constexpr std::uint8_t WHITE_BLINK = blinking(WHITE);      // 0xE3

constexpr std::uint8_t CYAN_REVERSE_BLINK = blinking(CYAN_REVERSE);      // 0xA7
constexpr std::uint8_t YELLOW_REVERSE_BLINK = blinking(YELLOW_REVERSE);  // 0xC7

constexpr std::uint8_t YELLOW_UNDERLINE = underlined(YELLOW);  // 0xC9

}  // namespace tarnik::palette
