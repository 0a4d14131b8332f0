/*
 * Keeps double-width pairs whole when cells of the screen model are overwritten. Both writers call
 * break_wide_at on each cell they are about to fill, and only then store the new cell or pair.
 * repair_half_at works after the event instead: it looks at a cell and its two neighbours and
 * blanks a half that has lost its partner. An index out of range is ignored.
 */
#include "console/cell_writer.h"

namespace tarnik::cells {

using platform::Cell;
using platform::CellKind;

void break_wide_at(platform::ScreenCells& s, int index) {
    if (index < 0 || index >= CELL_COUNT) return;
    Cell& c = s.cells[index];
    if (c.kind == CellKind::WideLeft) {
        c = Cell{};
        if (index + 1 < CELL_COUNT && s.cells[index + 1].kind == CellKind::WideRight) s.cells[index + 1] = Cell{};
    } else if (c.kind == CellKind::WideRight) {
        c = Cell{};
        if (index > 0 && s.cells[index - 1].kind == CellKind::WideLeft) s.cells[index - 1] = Cell{};
    }
}

void write_single(platform::ScreenCells& s, int index, std::uint8_t code, std::uint8_t attr) {
    if (index < 0 || index >= CELL_COUNT) return;
    break_wide_at(s, index);
    s.cells[index] = Cell{code, attr, CellKind::Single};
}

void write_wide(platform::ScreenCells& s, int index, std::uint16_t jis, std::uint8_t attr) {
    if (index < 0 || index + 1 >= CELL_COUNT) return;
    break_wide_at(s, index);
    // The second cell may be the left half of another pair: writing at 10 over a pair at 11-12
    // must also blank 12, or a lone right half would stay there.
    break_wide_at(s, index + 1);
    s.cells[index] = Cell{jis, attr, CellKind::WideLeft};
    s.cells[index + 1] = Cell{jis, attr, CellKind::WideRight};
}

namespace {

// Both halves store the full JIS code, so a left and a right half with different codes come from
// two characters and do not count as a pair.
bool pair_ok(const platform::ScreenCells& s, int left) {
    return left >= 0 && left + 1 < CELL_COUNT && s.cells[left].kind == CellKind::WideLeft &&
           s.cells[left + 1].kind == CellKind::WideRight && s.cells[left].code == s.cells[left + 1].code;
}

void repair_one(platform::ScreenCells& s, int index) {
    if (index < 0 || index >= CELL_COUNT) return;
    const Cell& c = s.cells[index];
    if (c.kind == CellKind::WideLeft && !pair_ok(s, index)) s.cells[index] = Cell{};
    else if (c.kind == CellKind::WideRight && !pair_ok(s, index - 1)) s.cells[index] = Cell{};
}

}  // namespace

void repair_half_at(platform::ScreenCells& s, int index) {
    repair_one(s, index - 1);
    repair_one(s, index);
    repair_one(s, index + 1);
}

}  // namespace tarnik::cells
