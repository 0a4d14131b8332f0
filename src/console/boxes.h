// Frames and windows. A corner is one 16-bit word, column in bits 8-15 and row in bits 0-7;
// a style word holds the kind in bits 8-15 and the attribute in bits 0-7.
#pragma once

#include <cstdint>

namespace tarnik {

enum BoxKind : std::uint8_t {
    BOX_SQUARE = 0,   // thin lines, square corners
    BOX_ALT = 1,      // the second line set (heavy lines on a terminal)
    BOX_ROUNDED = 2,  // thin lines, rounded corners
    BOX_ERASE = 3,    // every cell of the rectangle, frame included, becomes blank
};

// Single-byte line-drawing cells of the console.
constexpr std::uint8_t LINE_HORIZONTAL = 0x95;
constexpr std::uint8_t LINE_VERTICAL = 0x96;
constexpr std::uint8_t CORNER_TOP_LEFT = 0x98;
constexpr std::uint8_t CORNER_TOP_RIGHT = 0x99;
constexpr std::uint8_t CORNER_BOTTOM_LEFT = 0x9A;
constexpr std::uint8_t CORNER_BOTTOM_RIGHT = 0x9B;
constexpr std::uint8_t ROUND_TOP_LEFT = 0x9C;
constexpr std::uint8_t ROUND_TOP_RIGHT = 0x9D;
constexpr std::uint8_t ROUND_BOTTOM_LEFT = 0x9E;
constexpr std::uint8_t ROUND_BOTTOM_RIGHT = 0x9F;
// The second line set (heavy lines, one cell each; the terminal shows ━ ┃ ┏ ┓ ┗ ┛).
constexpr std::uint8_t HEAVY_HORIZONTAL = 0x8A;
constexpr std::uint8_t HEAVY_VERTICAL = 0x8B;
constexpr std::uint8_t HEAVY_TOP_LEFT = 0x8C;
constexpr std::uint8_t HEAVY_TOP_RIGHT = 0x8D;
constexpr std::uint8_t HEAVY_BOTTOM_LEFT = 0x8E;
constexpr std::uint8_t HEAVY_BOTTOM_RIGHT = 0x8F;

// The cells of one frame kind: horizontal, vertical, then the corners top-left, top-right,
// bottom-left, bottom-right.
struct BoxGlyphs {
    std::uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};
const BoxGlyphs& box_glyphs(int kind);  // kinds 0-2

constexpr std::uint16_t corner_word(int column, int row) {
    return static_cast<std::uint16_t>(((column & 0xFF) << 8) | (row & 0xFF));
}
constexpr std::uint16_t style_word(int kind, std::uint8_t attr) {
    return static_cast<std::uint16_t>(((kind & 0xFF) << 8) | attr);
}

// Draws kinds 0-2 on the border only (the interior is not touched) or erases the whole
// rectangle (kind 3). Afterwards the default attribute is 0xE1.
void draw_box(std::uint16_t top_left, std::uint16_t bottom_right, std::uint16_t style);
void draw_box(int left, int top, int right, int bottom, int kind, std::uint8_t attr);

// Frames the rectangle one cell outside the text region, makes the text region the scroll
// region and blanks it.
void open_window(int left, int top, int right, int bottom, int kind, std::uint8_t attr);

}  // namespace tarnik
