// Writing cells of the screen model while keeping double-width characters whole: a write that
// covers one half of a double-width character first blanks the whole character. Cells are
// addressed by their index 0-1999 (row-major), so a character written at column 80 continues
// at column 1 of the next row.
#pragma once

#include <cstdint>

#include "platform/screen_cells.h"

namespace tarnik::cells {

constexpr int CELL_COUNT = platform::SCREEN_ROWS * platform::SCREEN_COLS;

constexpr int index_of(int row, int col) { return (row - 1) * platform::SCREEN_COLS + (col - 1); }

// Blanks the whole double-width character that has a half at index (nothing for a single cell).
void break_wide_at(platform::ScreenCells& s, int index);
void write_single(platform::ScreenCells& s, int index, std::uint8_t code, std::uint8_t attr);
// Writes both halves at index and index + 1 (the caller makes sure index + 1 exists).
void write_wide(platform::ScreenCells& s, int index, std::uint16_t jis, std::uint8_t attr);
// Blanks a half at index, or next to it, that no longer has its matching other half.
void repair_half_at(platform::ScreenCells& s, int index);

}  // namespace tarnik::cells
