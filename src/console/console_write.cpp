// The console driver's path: bytes written at the cursor, control characters, and the escape
// sequences the system sends (clears, cursor moves, mode switches, colours).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/cell_writer.h"
#include "console/charset.h"
#include "console/screen.h"

namespace tarnik {

using platform::Cell;
using platform::SCREEN_COLS;
using platform::SCREEN_ROWS;

namespace {

enum ParserState { PLAIN = 0, AFTER_ESC, IN_CSI, SKIP_ONE };

// Moves the whole screen up one row (the console scrolls when output passes row 25).
void scroll_screen_up(platform::ScreenCells& s) {
    for (int r = 1; r < SCREEN_ROWS; ++r)
        for (int c = 1; c <= SCREEN_COLS; ++c) s.at(r, c) = s.at(r + 1, c);
    for (int c = 1; c <= SCREEN_COLS; ++c) s.at(SCREEN_ROWS, c) = Cell{};
}

void line_feed(Console& con) {
    if (con.cursor().row < SCREEN_ROWS) ++con.cursor().row;
    else scroll_screen_up(con.screen());
}

// Makes room for `width` cells at the cursor: wraps to the next row when they do not fit.
void wrap_for(Console& con, int width) {
    platform::CursorState& cur = con.cursor();
    if (cur.col + width - 1 > SCREEN_COLS) {
        cur.col = 1;
        line_feed(con);
    }
}

// The cursor moves on after a write; past column 80 it goes to the next row.
void advance(Console& con, int width) {
    platform::CursorState& cur = con.cursor();
    cur.col += width;
    if (cur.col > SCREEN_COLS) {
        cur.col = 1;
        line_feed(con);
    }
}

std::uint8_t output_attr(const Console& con) {
    return con.monochrome ? static_cast<std::uint8_t>(con.write_attr | 0xE0) : con.write_attr;
}

void put_single_at_cursor(Console& con, std::uint8_t b) {
    wrap_for(con, 1);
    platform::CursorState& cur = con.cursor();
    cells::write_single(con.screen(), cells::index_of(cur.row, cur.col), b, output_attr(con));
    advance(con, 1);
}

void put_wide_at_cursor(Console& con, std::uint16_t sjis) {
    wrap_for(con, 2);
    platform::CursorState& cur = con.cursor();
    cells::write_wide(con.screen(), cells::index_of(cur.row, cur.col), sjis_to_jis_any(sjis), output_attr(con));
    advance(con, 2);
}

// Numeric parameters of a CSI sequence ("14;1" -> 14, 1); missing ones read as 0.
int params_of(const char* p, int* out, int max) {
    int n = 0;
    while (n < max) {
        out[n++] = static_cast<int>(std::strtol(p, nullptr, 10));
        p = std::strchr(p, ';');
        if (!p) break;
        ++p;
    }
    return n;
}

// 3-bit ANSI colour index (bit 0 red, 1 green, 2 blue) to the attribute's colour bits.
std::uint8_t colour_bits(int ansi) {
    return static_cast<std::uint8_t>(((ansi & 1) ? 0x40 : 0) | ((ansi & 2) ? 0x80 : 0) | ((ansi & 4) ? 0x20 : 0));
}

void clear_cells(platform::ScreenCells& s, int from, int to) {  // indexes, inclusive
    cells::break_wide_at(s, from);
    cells::break_wide_at(s, to);
    for (int i = from; i <= to; ++i) s.cells[i] = Cell{};
}

void select_graphic(Console& con, const char* p) {
    int v[8];
    int n = params_of(p, v, 8);
    for (int i = 0; i < n; ++i) {
        int a = v[i];
        std::uint8_t& w = con.write_attr;
        if (a == 0) w = ATTR_NORMAL;
        else if (a >= 30 && a <= 37) w = static_cast<std::uint8_t>((w & 0x1F) | colour_bits(a - 30));
        else if (a >= 40 && a <= 47) w = static_cast<std::uint8_t>((w & 0x1F) | colour_bits(a - 40) | 0x04);
        else if (a == 7) w |= 0x04;
        else if (a == 4) w |= 0x08;
        else if (a == 5) w |= 0x02;
        else if (a == 8) w &= static_cast<std::uint8_t>(~0x01);
    }
}

void run_csi(Console& con, char final_byte) {
    Console::EscapeParser& e = con.escape;
    e.buf[e.len] = 0;
    platform::CursorState& cur = con.cursor();
    platform::ScreenCells& s = con.screen();
    if (e.buf[0] == '>') {  // console mode switches
        int mode = std::atoi(e.buf + 1);
        bool set = final_byte == 'h';
        if (final_byte != 'h' && final_byte != 'l') return;
        if (mode == 1) con.function_key_line_shown = !set;
        else if (mode == 5) cur.shape = set ? platform::CursorShape::Hidden : platform::CursorShape::Overwrite;
        // mode 3 (25-line mode) is the only mode there is
        return;
    }
    int v[2] = {0, 0};
    int n = params_of(e.buf, v, 2);
    int p1 = v[0];
    switch (final_byte) {
        case 'J': {
            if (cur.col > SCREEN_COLS) cur.col = SCREEN_COLS;
            int here = cells::index_of(cur.row, cur.col);
            if (p1 == 2) {
                s = platform::ScreenCells{};
                cur.row = cur.col = 1;
            } else if (p1 == 1) clear_cells(s, 0, here);
            else clear_cells(s, here, cells::CELL_COUNT - 1);
            break;
        }
        case 'K': {
            int col = cur.col > SCREEN_COLS ? SCREEN_COLS : cur.col;
            int first = cells::index_of(cur.row, p1 == 0 ? col : 1);
            int last = cells::index_of(cur.row, p1 == 1 ? col : SCREEN_COLS);
            clear_cells(s, first, last);
            break;
        }
        case 'H':
        case 'f': {
            int row = p1 < 1 ? 1 : p1;
            int col = (n > 1 && v[1] >= 1) ? v[1] : 1;
            cur.row = row > SCREEN_ROWS ? SCREEN_ROWS : row;
            cur.col = col > SCREEN_COLS ? SCREEN_COLS : col;
            break;
        }
        case 'A': cur.row = std::max(1, cur.row - std::max(1, p1)); break;
        case 'B': cur.row = std::min(SCREEN_ROWS, cur.row + std::max(1, p1)); break;
        case 'C': cur.col = std::min(SCREEN_COLS, cur.col + std::max(1, p1)); break;
        case 'D': cur.col = std::max(1, std::min(SCREEN_COLS, cur.col) - std::max(1, p1)); break;
        case 'm': select_graphic(con, e.buf); break;
        default: break;  // other sequences are not used by the system and are ignored
    }
}

void plain_byte(Console& con, std::uint8_t b) {
    Console::EscapeParser& e = con.escape;
    platform::CursorState& cur = con.cursor();
    if (e.pending_lead >= 0) {
        auto lead = static_cast<std::uint8_t>(e.pending_lead);
        e.pending_lead = -1;
        if (is_sjis_trail(b)) {
            put_wide_at_cursor(con, static_cast<std::uint16_t>(lead << 8 | b));
            return;
        }
        put_single_at_cursor(con, lead);  // a lone lead byte takes one cell
    }
    switch (b) {
        case 0x07: con.device().bell(); return;
        case 0x08:
            if (cur.col > 1) --cur.col;
            return;
        case 0x09: {
            int next = ((std::min(cur.col, SCREEN_COLS) - 1) / 8 + 1) * 8 + 1;
            cur.col = next > SCREEN_COLS ? SCREEN_COLS : next;
            return;
        }
        case 0x0A: line_feed(con); return;
        case 0x0D: cur.col = 1; return;
        case 0x1B:
            e.state = AFTER_ESC;
            e.len = 0;
            return;
        default: break;
    }
    if (b < 0x20 || b == 0x7F) return;  // other control bytes never reach a cell
    if (is_sjis_lead(b)) {
        e.pending_lead = b;
        return;
    }
    put_single_at_cursor(con, b);
}

}  // namespace

void console_char(std::uint8_t b) {
    Console& con = console();
    Console::EscapeParser& e = con.escape;
    switch (e.state) {
        case AFTER_ESC:
            if (b == '[') {
                e.state = IN_CSI;
                e.len = 0;
            } else if (b == ')' || b == '(') {
                e.state = SKIP_ONE;  // character set selection ("\e)0" kanji mode): nothing to do
            } else if (b == '*') {
                e.state = PLAIN;  // the console's clear-screen
                con.screen() = platform::ScreenCells{};
                con.cursor().row = con.cursor().col = 1;
            } else {
                e.state = PLAIN;
            }
            return;
        case IN_CSI:
            if (b >= 0x40 && b <= 0x7E) {
                e.state = PLAIN;
                run_csi(con, static_cast<char>(b));
            } else if (b >= 0x20 && b <= 0x3F) {
                if (e.len < static_cast<int>(sizeof e.buf) - 1) e.buf[e.len++] = static_cast<char>(b);
            } else {
                e.state = PLAIN;  // a broken sequence ends here
            }
            return;
        case SKIP_ONE: e.state = PLAIN; return;
        default: plain_byte(con, b);
    }
}

void console_write(std::string_view text) {
    for (char ch : text) console_char(static_cast<std::uint8_t>(ch));
}

}  // namespace tarnik
