/*
 * Draws into the console's in-memory grid of character cells: text, blanks, scrolling, saved
 * rectangles and the cursor. Rows and columns count from 1, and drawing changes only the grid
 * until the console presents it, which console_flush does at once. Rectangle operations clamp to
 * the screen first, so callers may pass edges that lie outside it. A double-width character fills
 * two cells, so code that may cut one at an edge also blanks or repairs the other half. The
 * default attribute and the scroll region live in the console and are shared by all callers.
 */
#include "console/screen.h"

#include <cstdarg>
#include <cstdio>

#include "console/charset.h"
#include "console/cell_writer.h"

namespace tarnik {

using platform::Cell;
using platform::CellKind;
using platform::SCREEN_COLS;
using platform::SCREEN_ROWS;

namespace {

bool valid_row(int row) { return row >= 1 && row <= SCREEN_ROWS; }

// Clamps a rectangle to the screen; false when nothing of it is left.
bool clamp_rect(int& left, int& top, int& right, int& bottom) {
    if (left < 1) left = 1;
    if (top < 1) top = 1;
    if (right > SCREEN_COLS) right = SCREEN_COLS;
    if (bottom > SCREEN_ROWS) bottom = SCREEN_ROWS;
    // A rectangle wholly off the screen ends up inverted: columns 85 to 90 become 85 to 80, which
    // counts as empty.
    return left <= right && top <= bottom;
}

// Blanks a rectangle. Double-width characters cut by its edges lose their outer half too.
void blank_rect(int left, int top, int right, int bottom) {
    if (!clamp_rect(left, top, right, bottom)) return;
    platform::ScreenCells& s = console().screen();
    for (int r = top; r <= bottom; ++r) {
        // The edges are broken before the loop because the loop touches only cells inside the
        // rectangle; the outer half of a cut character would otherwise stay behind alone.
        cells::break_wide_at(s, cells::index_of(r, left));
        cells::break_wide_at(s, cells::index_of(r, right));
        for (int c = left; c <= right; ++c) s.at(r, c) = Cell{};
    }
}

}  // namespace

void put_text(int column, std::uint16_t pos, std::string_view text) {
    Console& con = console();
    std::uint8_t attr = static_cast<std::uint8_t>(pos >> 8);
    if (attr == 0) attr = con.default_attr;
    // Setting all three colour bits turns any colour white and keeps blink, reverse and underline:
    // 0x45 becomes 0xE5.
    if (con.monochrome) attr |= 0xE0;
    int row = pos & 0xFF;
    if (!valid_row(row) || column < 1 || column > SCREEN_COLS) return;
    // From here on the position is one running cell index, which is why text passing column 80
    // goes on in column 1 of the next row.
    int index = cells::index_of(row, column);
    platform::ScreenCells& s = con.screen();
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<std::uint8_t>(text[i]);
        if (b == 0) break;  // the text ends at its terminator
        // Tested before the end-of-screen check, so a closing BEL still sounds when the text has
        // just filled the last cell.
        if (b == 0x07) {
            console_char(0x07);
            continue;
        }
        if (index >= cells::CELL_COUNT) break;
        // A lead byte without a valid trail byte after it falls through and is written as a single
        // cell.
        if (is_sjis_lead(b) && i + 1 < text.size() && is_sjis_trail(static_cast<std::uint8_t>(text[i + 1]))) {
            auto t = static_cast<std::uint8_t>(text[i + 1]);
            ++i;
            if (index + 1 >= cells::CELL_COUNT) break;  // no room for the right half
            cells::write_wide(s, index, sjis_to_jis_any(static_cast<std::uint16_t>(b << 8 | t)), attr);
            index += 2;
            continue;
        }
        cells::write_single(s, index, b, attr);
        ++index;
    }
}

int put_textf(int column, std::uint16_t pos, const char* format, ...) {
    char line[190];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return 0;
    // vsnprintf returns the length the full text would have had, so 250 has to be cut to 189
    // before it can serve as the length of the view.
    if (n > static_cast<int>(sizeof line) - 1) n = sizeof line - 1;  // the line holds 189
    put_text(column, pos, std::string_view(line, static_cast<std::size_t>(n)));
    return n;
}

void put_cell(std::uint8_t code, int row, int column) {
    if (!valid_row(row) || column < 1 || column > SCREEN_COLS) return;
    Console& con = console();
    cells::write_single(con.screen(), cells::index_of(row, column), code, con.default_attr);
}

void clear_row(int row) { blank_rect(1, row, SCREEN_COLS, row); }
void clear_rows(int first, int last) { blank_rect(1, first, SCREEN_COLS, last); }
void clear_screen() { console().screen() = platform::ScreenCells{}; }

void set_scroll_region(int left, int top, int right, int bottom) {
    console().region = ScrollRegion{left, top, right, bottom};
}

void clear_region() {
    // The region is stored as given and clamped only when used, here by blank_rect working on its
    // own copies.
    const ScrollRegion& r = console().region;
    blank_rect(r.left, r.top, r.right, r.bottom);
}

// Blanks the double-width characters that the region's edges cut in two (a right half in the
// first column, a left half in the last); characters wholly inside the region move whole.
static void break_wide_across_edges(platform::ScreenCells& s, const ScrollRegion& r) {
    for (int row = r.top; row <= r.bottom; ++row) {
        if (s.at(row, r.left).kind == platform::CellKind::WideRight)
            cells::break_wide_at(s, cells::index_of(row, r.left));
        if (s.at(row, r.right).kind == platform::CellKind::WideLeft)
            cells::break_wide_at(s, cells::index_of(row, r.right));
    }
}

void scroll_region_up() {
    // A copy, so that clamping does not alter the region kept in the console.
    ScrollRegion r = console().region;
    if (!clamp_rect(r.left, r.top, r.right, r.bottom)) return;
    platform::ScreenCells& s = console().screen();
    break_wide_across_edges(s, r);
    // Runs from the top down so that each row is read before it is overwritten. A region of one
    // row skips the loop and is just blanked.
    for (int row = r.top; row < r.bottom; ++row)
        for (int c = r.left; c <= r.right; ++c) s.at(row, c) = s.at(row + 1, c);
    for (int c = r.left; c <= r.right; ++c) s.at(r.bottom, c) = Cell{};
}

void scroll_region_down() {
    ScrollRegion r = console().region;
    if (!clamp_rect(r.left, r.top, r.right, r.bottom)) return;
    platform::ScreenCells& s = console().screen();
    break_wide_across_edges(s, r);
    // Runs from the bottom up, the reverse of scroll_region_up; the other direction would copy the
    // top row into every row below it.
    for (int row = r.bottom; row > r.top; --row)
        for (int c = r.left; c <= r.right; ++c) s.at(row, c) = s.at(row - 1, c);
    for (int c = r.left; c <= r.right; ++c) s.at(r.top, c) = Cell{};
}

void set_default_attribute(std::uint8_t attr) { console().default_attr = attr; }
std::uint8_t default_attribute() { return console().default_attr; }

void save_area(int left, int top, int right, int bottom, AreaBuffer& buffer) {
    // Cleared first, so a rectangle entirely off the screen leaves an empty buffer, not old cells.
    buffer.clear();
    if (!clamp_rect(left, top, right, bottom)) return;
    const platform::ScreenCells& s = console().screen();
    buffer.reserve(static_cast<std::size_t>((right - left + 1) * (bottom - top + 1)));
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) buffer.push_back(s.at(r, c));
}

void restore_area(int left, int top, int right, int bottom, const AreaBuffer& buffer) {
    if (!clamp_rect(left, top, right, bottom)) return;
    // Saving and restoring clamp alike, so the same coordinates give the same count: columns 10 to
    // 12 and rows 5 to 6 make 6 cells.
    if (buffer.size() != static_cast<std::size_t>((right - left + 1) * (bottom - top + 1))) return;
    platform::ScreenCells& s = console().screen();
    std::size_t k = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) s.at(r, c) = buffer[k++];
    // A character cut by the rectangle's edge may no longer match its other half outside.
    for (int r = top; r <= bottom; ++r) {
        cells::repair_half_at(s, cells::index_of(r, left));
        cells::repair_half_at(s, cells::index_of(r, right));
    }
}

void save_area(std::uint16_t first, std::uint16_t second, AreaBuffer& buffer) {
    // The mask 0x7F removes the save bit from the left column: 0x8A05 gives column 10, row 5.
    save_area((first >> 8) & 0x7F, first & 0xFF, (second >> 8) & 0xFF, second & 0xFF, buffer);
}

void restore_area(std::uint16_t first, std::uint16_t second, const AreaBuffer& buffer) {
    restore_area((first >> 8) & 0x7F, first & 0xFF, (second >> 8) & 0xFF, second & 0xFF, buffer);
}

void copy_area(std::uint16_t first, std::uint16_t second, AreaBuffer& buffer) {
    if (first & AREA_SAVE) save_area(first, second, buffer);
    else restore_area(first, second, buffer);
}

namespace {
// Counts living SavedArea objects, including those already restored or dismissed, until they are
// destroyed.
int saved_areas_alive = 0;
}  // namespace

SavedArea::SavedArea(int left, int top, int right, int bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom) {
    save_area(left, top, right, bottom, cells_);
    ++saved_areas_alive;
}

SavedArea::~SavedArea() {
    --saved_areas_alive;
    // Skipped when the console is already gone, since restoring needs its cells. Nested areas must
    // end in reverse order, as local objects do, because an inner one holds the picture of the
    // outer window.
    if (!done_ && Console::exists()) restore_area(left_, top_, right_, bottom_, cells_);
}

int saved_areas_open() { return saved_areas_alive; }

void SavedArea::restore() {
    if (done_) return;
    // Makes a second call and the destructor do nothing, so later drawing in the rectangle is not
    // overwritten by old cells.
    done_ = true;
    restore_area(left_, top_, right_, bottom_, cells_);
}

void SavedArea::dismiss() { done_ = true; }

void set_cursor(int column, int row) {
    platform::CursorState& c = console().cursor();
    // Out-of-range positions move to the nearest edge instead of being refused: column 0 becomes 1
    // and column 95 becomes 80.
    c.col = column < 1 ? 1 : column > SCREEN_COLS ? SCREEN_COLS : column;
    c.row = row < 1 ? 1 : row > SCREEN_ROWS ? SCREEN_ROWS : row;
}

void show_cursor(int mode) {
    // Values other than 1 and 2 hide the cursor.
    console().cursor().shape = mode == 1   ? platform::CursorShape::Overwrite
                               : mode == 2 ? platform::CursorShape::Insert
                                           : platform::CursorShape::Hidden;
}

void console_flush() { console().present(); }

}  // namespace tarnik
