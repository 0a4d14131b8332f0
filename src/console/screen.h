// Text output on the screen model: text at absolute positions with an attribute, single
// cells, clears, scrolling of the scroll region, area save/restore, the cursor, and the
// slower path through the console driver (console_write) with its escape sequences.
//
// The position word: the low byte is the row (1-25), the high byte the attribute; a high
// byte of 0 selects the default attribute. 0xE501 is row 1 in white reverse.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace tarnik {

constexpr std::uint16_t position_word(int row, std::uint8_t attr = 0) {
    return static_cast<std::uint16_t>((attr << 8) | (row & 0xFF));
}

// Writes the text from (column, row) to the right in one attribute. BEL sounds the bell and
// takes no cell; a Shift-JIS pair becomes one double-width character; output past column 80
// continues on the next row and stops after row 25.
void put_text(int column, std::uint16_t pos, std::string_view text);

// Formats like snprintf into a 190-byte line (at most 189 characters are kept), then put_text.
// Returns the length written.
int put_textf(int column, std::uint16_t pos, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Writes one single-byte cell in the default attribute (frames); a double-width character
// under it is blanked first.
void put_cell(std::uint8_t code, int row, int column);

void clear_row(int row);
void clear_rows(int first, int last);
void clear_screen();

// The scroll region (set by open_window or directly by a screen).
void set_scroll_region(int left, int top, int right, int bottom);
void clear_region();
void scroll_region_up();    // rows top+1..bottom move up one row, the bottom row is blanked
void scroll_region_down();  // rows top..bottom-1 move down one row, the top row is blanked

// Default attribute (0xE1 after every box drawing).
void set_default_attribute(std::uint8_t attr);
std::uint8_t default_attribute();

// A saved rectangle of cells, row by row.
using AreaBuffer = std::vector<platform::Cell>;

// Rectangle words as the box drawer builds them: the first word holds the left column in bits
// 8-14, the top row in bits 0-7 and bit 15 set for save, clear for restore; the second word
// the right column in bits 8-15 and the bottom row in bits 0-7.
constexpr std::uint16_t AREA_SAVE = 0x8000;
constexpr std::uint16_t area_first_word(int left, int top, bool save) {
    return static_cast<std::uint16_t>((save ? AREA_SAVE : 0) | ((left & 0x7F) << 8) | (top & 0xFF));
}
constexpr std::uint16_t area_second_word(int right, int bottom) {
    return static_cast<std::uint16_t>(((right & 0xFF) << 8) | (bottom & 0xFF));
}
// Saves (bit 15 set) or restores (bit 15 clear) the rectangle given by the two words. A
// restore whose buffer does not match the rectangle changes nothing.
void copy_area(std::uint16_t first, std::uint16_t second, AreaBuffer& buffer);
void save_area(int left, int top, int right, int bottom, AreaBuffer& buffer);
void restore_area(int left, int top, int right, int bottom, const AreaBuffer& buffer);
// The same with the rectangle words (bit 15 of the first word is not looked at).
void save_area(std::uint16_t first, std::uint16_t second, AreaBuffer& buffer);
void restore_area(std::uint16_t first, std::uint16_t second, const AreaBuffer& buffer);

// Saves a rectangle on construction and puts it back on destruction (or restore()).
class SavedArea {
public:
    SavedArea(int left, int top, int right, int bottom);
    ~SavedArea();
    SavedArea(const SavedArea&) = delete;
    SavedArea& operator=(const SavedArea&) = delete;
    void restore();  // puts the cells back now; the destructor does nothing afterwards
    void dismiss();  // the screen redraws itself: nothing is restored
private:
    int left_, top_, right_, bottom_;
    AreaBuffer cells_;
    bool done_ = false;
};
// How many SavedAreas exist: while any does, a window is open over the screen beneath it.
int saved_areas_open();

void set_cursor(int column, int row);
// 0 hides the cursor, 1 shows it in the overwrite shape, 2 in the insert shape.
void show_cursor(int mode);

// Through the console driver: plain bytes are written at the cursor in the attribute set by
// the last colour sequence and advance it; CR, LF, BS, TAB and BEL act as on a console;
// "\e[2J", "\e[R;CH", "\e[>1h/l", "\e[>5h/l", "\e[>3l", "\e)0" and "\e[..m" are interpreted.
void console_write(std::string_view text);
void console_char(std::uint8_t byte);

// Brings the terminal up to date with the screen model now.
void console_flush();

}  // namespace tarnik
