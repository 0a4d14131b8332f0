/*
 * Compares the screen with a copy of what was rendered last and returns the control strings and
 * UTF-8 text for the difference; it writes to no terminal itself. render marks the changed cells,
 * widens the marks to whole double-width pairs and passes each unit to draw_unit, which chooses
 * the characters. move_to and put_style leave out what the remembered cursor and style already
 * cover. The caller must therefore send every returned string completely and in order, and call
 * invalidate when anything else has touched the terminal.
 */
#include "platform/terminal_renderer.h"

#include <cstdio>

#include "platform/sjis_unicode.h"

namespace tarnik::platform {
namespace {

constexpr int CELLS = SCREEN_ROWS * SCREEN_COLS;
constexpr std::uint8_t REVERSE = 0x04;
constexpr std::uint8_t PLAIN = 0xE1;  // white, visible: what an invisible cell shows as blank

// The stand-in for a byte with no glyph of its own: "?" with reverse video flipped.
constexpr char32_t PLACEHOLDER = U'?';

char32_t ascii_line(char32_t cp) {
    switch (cp) {
        case U'─': return U'-';
        case U'│': return U'|';
        default: return U'+';
    }
}

}  // namespace

// True doesn't say which of the two widths applies; draw_unit takes that from the kind of the
// cell. The first two tests are the one-cell ranges, the rest the two-cell ones.
bool width_is_certain(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return true;
    if (cp >= 0xFF61 && cp <= 0xFF9F) return true;
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

TerminalCaps TerminalCaps::ansi() {
    TerminalCaps c;
    // Callers count from 0, the control sequence from 1: move(0, 0) gives "\x1b[1;1H".
    c.move = [](int row, int col) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
        return std::string(buf);
    };
    c.clear = "\x1b[H\x1b[2J";
    c.sgr0 = "\x1b[0m";
    c.reverse = "\x1b[7m";
    c.blink = "\x1b[5m";
    c.underline = "\x1b[4m";
    // Black uses the normal code, the other seven the bright ones (91-97).
    c.foreground = {"\x1b[30m", "\x1b[91m", "\x1b[92m", "\x1b[93m", "\x1b[94m", "\x1b[95m", "\x1b[96m", "\x1b[97m"};
    c.background_black = "\x1b[40m";
    c.cursor_hidden = "\x1b[?25l";
    c.cursor_overwrite = "\x1b[?25h\x1b[2 q";
    c.cursor_insert = "\x1b[?25h\x1b[6 q";
    return c;
}

TerminalRenderer::TerminalRenderer(TerminalCaps caps) : caps_(std::move(caps)) {}

// Forgetting the cursor, style and shape along with the contents matters: a remembered value that
// no longer holds would suppress a sequence the terminal needs.
void TerminalRenderer::invalidate() {
    valid_ = false;
    cur_row_ = cur_col_ = -1;
    cur_attr_ = -1;
    shape_known_ = false;
}

void TerminalRenderer::set_ambiguous_wide(bool wide) {
    // The same cells are drawn differently under the other setting, so a change forces a full
    // redraw. Setting the current value again costs nothing.
    if (caps_.ambiguous_wide != wide) invalidate();
    caps_.ambiguous_wide = wide;
}

void TerminalRenderer::move_to(std::string& out, int row, int col) {
    // An unknown position (-1) equals no target, so it always leads to a move.
    if (row == cur_row_ && col == cur_col_) return;
    out += caps_.move(row, col);
    cur_row_ = row;
    cur_col_ = col;
}

void TerminalRenderer::put_style(std::string& out, std::uint8_t attr) {
    // The mask drops the visible bit and the unused bit 4, so attributes that look alike share a
    // key: 0xE1 and 0xE0 both give 0xE0. Without colour both become 0, and a mere colour change
    // sends nothing.
    int key = attr & 0xEE;  // colour, underline, reverse, blink
    if (!caps_.colour) key &= 0x0E;
    if (key == cur_attr_) return;
    // The reset is the only way used here to switch reverse, blink or underline off. It also drops
    // the colours, which is why they are sent again every time.
    out += caps_.sgr0;
    if (key & 0x04) out += caps_.reverse;
    if (key & 0x02) out += caps_.blink;
    if (key & 0x08) out += caps_.underline;
    if (caps_.colour) {
        out += caps_.foreground[colour_index(attr)];
        out += caps_.background_black;
    }
    cur_attr_ = key;
}

// Keeps the cursor record in step with the output. After column 79 it holds 80, which no target
// equals, so nothing relies on how the terminal wraps at the right edge.
void TerminalRenderer::glyph(std::string& out, int row, int col, char32_t cp, std::uint8_t attr, bool ambiguous) {
    move_to(out, row, col);
    put_style(out, attr);
    append_utf8(out, cp);
    if (ambiguous) cur_col_ = -1;  // the terminal may have moved one cell or two
    else ++cur_col_;
}

// Covers two cells only when a left half is followed by its matching right half. Any other half
// counts as a single cell and ends up as the placeholder, or as a blank when invisible.
int TerminalRenderer::draw_unit(std::string& out, const ScreenCells& s, int row, int col) {
    const Cell& c = s.at(row, col);
    const int r0 = row - 1, c0 = col - 1;
    const bool visible = c.attr & 0x01;
    // The column test keeps at(row, col + 1) from reaching the first cell of the next row.
    if (c.kind == CellKind::WideLeft && col < SCREEN_COLS) {
        const Cell& right = s.at(row, col + 1);
        if (right.kind == CellKind::WideRight && right.code == c.code) {
            if (!visible) {
                // PLAIN instead of the cell's own attribute, since reverse or underline would show
                // even on a blank.
                glyph(out, r0, c0, U' ', PLAIN, false);
                glyph(out, r0, c0 + 1, U' ', PLAIN, false);
                return 2;
            }
            char32_t u = unicode_of_jis(c.code);
            if (u == 0) u = WIDE_PLACEHOLDER;
            char32_t l, r;
            if (!caps_.ambiguous_wide && split_box_drawing(u, l, r)) {
                glyph(out, r0, c0, l, c.attr, true);
                // A blank continuation has a certain width, so the cursor stays known after it; a
                // line character leaves it unknown.
                glyph(out, r0, c0 + 1, r, c.attr, r != U' ');
                return 2;
            }
            if (width_is_certain(u)) {
                move_to(out, r0, c0);
                put_style(out, c.attr);
                append_utf8(out, u);
                // glyph counts one cell, so the two-cell step is recorded here.
                cur_col_ += 2;
                return 2;
            }
            // Ambiguous width: blank the right cell first, then the character over both; a
            // terminal that draws it narrow leaves the blank, one that draws it wide covers it.
            glyph(out, r0, c0 + 1, U' ', c.attr, false);
            glyph(out, r0, c0, u, c.attr, true);
            return 2;
        }
    }
    if (!visible) {
        glyph(out, r0, c0, U' ', PLAIN, false);
        return 1;
    }
    char32_t u = 0;
    if (c.kind == CellKind::Single && c.code <= 0xFF) u = unicode_of_single_byte(static_cast<std::uint8_t>(c.code));
    if (u == 0) {
        // A control byte, lone lead byte, undefined byte or half of a broken pair.
        glyph(out, r0, c0, PLACEHOLDER, c.attr ^ REVERSE, false);
        return 1;
    }
    if (width_is_certain(u)) {
        glyph(out, r0, c0, u, c.attr, false);
    } else if (caps_.ambiguous_wide) {
        glyph(out, r0, c0, ascii_line(u), c.attr, false);
    } else {
        glyph(out, r0, c0, u, c.attr, true);
    }
    return 1;
}

std::string TerminalRenderer::render(const ScreenCells& screen, const CursorState& cursor) {
    std::string out;
    const bool full = !valid_;
    if (full) {
        out += caps_.sgr0;
        out += caps_.clear;
        cur_row_ = cur_col_ = -1;
        cur_attr_ = -1;
    }
    std::array<bool, CELLS> dirty{};
    bool any = false;
    for (int i = 0; i < CELLS; ++i) {
        dirty[i] = full || !(screen.cells[i] == shown_.cells[i]);
        any = any || dirty[i];
    }
    // A change to one half of a double-width character (old or new) redraws both halves.
    for (bool changed = any; changed;) {
        // Passes repeat until nothing new is marked, because a mark set on i - 1 lies behind the
        // scan and may have a partner of its own.
        changed = false;
        for (int i = 0; i < CELLS; ++i) {
            if (!dirty[i]) continue;
            int col = i % SCREEN_COLS;
            // The old screen counts as well: if "A" replaces the left half of a shown pair while
            // the right cell stays unchanged, overwriting that half can damage the other on the
            // terminal, so both are redrawn.
            for (const ScreenCells* m : std::array<const ScreenCells*, 2>{&screen, &shown_}) {
                CellKind k = m->cells[i].kind;
                // The column tests keep the partner in the same row.
                int j = k == CellKind::WideLeft && col < SCREEN_COLS - 1 ? i + 1
                        : k == CellKind::WideRight && col > 0            ? i - 1
                                                                         : -1;
                if (j >= 0 && !dirty[j]) {
                    dirty[j] = true;
                    changed = true;
                }
            }
        }
    }
    // Hides the cursor while cells are drawn so that it isn't seen jumping about. Recording Hidden
    // makes the shape step at the end show it again. A pure cursor movement skips this.
    if (any && (!shape_known_ || shown_shape_ != CursorShape::Hidden)) {
        out += caps_.cursor_hidden;
        shown_shape_ = CursorShape::Hidden;
        shape_known_ = true;
    }
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int col = 1; col <= SCREEN_COLS;) {
            if (!dirty[(row - 1) * SCREEN_COLS + (col - 1)]) {
                ++col;
                continue;
            }
            col += draw_unit(out, screen, row, col);
        }
    }
    shown_ = screen;
    valid_ = true;

    if (cursor.shape != CursorShape::Hidden) {
        // Clamps a position outside the screen to the nearest edge: row 0 becomes 1, row 30
        // becomes 25.
        int r = cursor.row < 1 ? 1 : cursor.row > SCREEN_ROWS ? SCREEN_ROWS : cursor.row;
        int c = cursor.col < 1 ? 1 : cursor.col > SCREEN_COLS ? SCREEN_COLS : cursor.col;
        move_to(out, r - 1, c - 1);
    }
    // Comes after the move, so the cursor appears in its final place.
    if (!shape_known_ || shown_shape_ != cursor.shape) {
        out += cursor.shape == CursorShape::Hidden   ? caps_.cursor_hidden
               : cursor.shape == CursorShape::Insert ? caps_.cursor_insert
                                                     : caps_.cursor_overwrite;
        shown_shape_ = cursor.shape;
        shape_known_ = true;
    }
    return out;
}

std::string TerminalRenderer::render_too_small(int rows, int cols) {
    // Must come before the shape is recorded below, since it forgets the shape. It also makes the
    // next render repaint over this message.
    invalidate();
    std::string out = caps_.sgr0 + caps_.clear + caps_.cursor_hidden;
    shown_shape_ = CursorShape::Hidden;
    shape_known_ = true;
    char line[80];
    std::snprintf(line, sizeof line, "Terminal too small: need %dx%d, have %dx%d", SCREEN_COLS, SCREEN_ROWS, cols,
                  rows);
    std::string en(line);
    // The text is ASCII, one byte per cell, so cutting bytes cuts cells: 20 columns leave
    // "Terminal too small: ".
    if (cols > 0 && static_cast<int>(en.size()) > cols) en.resize(cols);
    out += caps_.move(0, 0);
    out += en;
    // "The screen is too small: make it 80x25 or larger", 44 cells wide.
    static const char8_t ja[] = u8"画面が小さすぎます。80x25 以上にしてください";
    constexpr int JA_CELLS = 44;
    // Shown whole or not at all: in UTF-8 a cut by bytes could split a character.
    if (rows >= 2 && cols >= JA_CELLS) {
        out += caps_.move(1, 0);
        out += reinterpret_cast<const char*>(ja);
    }
    // How to leave while the screens cannot be used: "ESC or CTRL+C ends the program".
    std::string quit = "ESC or Ctrl-C: quit";
    if (rows >= 3) {
        if (cols > 0 && static_cast<int>(quit.size()) > cols) quit.resize(cols);
        out += caps_.move(2, 0);
        out += quit;
    }
    static const char8_t ja_quit[] = u8"ESC か Ctrl-C で終了します";
    constexpr int JA_QUIT_CELLS = 26;
    if (rows >= 4 && cols >= JA_QUIT_CELLS) {
        out += caps_.move(3, 0);
        out += reinterpret_cast<const char*>(ja_quit);
    }
    return out;
}

}  // namespace tarnik::platform
