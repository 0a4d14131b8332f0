// The logical 80x25 text screen that every screen of the system draws into. The console
// layer owns one; the terminal backend only reads it to render.
#pragma once

#include <array>
#include <cstdint>

namespace tarnik::platform {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

enum class CellKind : std::uint8_t {
    Single,     // one byte: ASCII, half-width katakana, line drawing, or a lone lead byte
    WideLeft,   // left half of a double-width character; code holds its JIS code
    WideRight,  // right half; code holds the same JIS code
};

struct Cell {
    std::uint16_t code = 0x20;
    std::uint8_t attr = 0xE1;  // attribute byte: bit 0 visible, 1 blink, 2 reverse, 3 underline, 5-7 colour
    CellKind kind = CellKind::Single;
    bool operator==(const Cell&) const = default;
};

struct ScreenCells {
    std::array<Cell, SCREEN_ROWS * SCREEN_COLS> cells{};
    // Rows and columns count from 1.
    Cell& at(int row, int col) { return cells[(row - 1) * SCREEN_COLS + (col - 1)]; }
    const Cell& at(int row, int col) const { return cells[(row - 1) * SCREEN_COLS + (col - 1)]; }
};

enum class CursorShape : std::uint8_t { Hidden = 0, Overwrite = 1, Insert = 2 };

struct CursorState {
    int row = 1;
    int col = 1;
    CursorShape shape = CursorShape::Hidden;
    bool operator==(const CursorState&) const = default;
};

}  // namespace tarnik::platform
