// Turns the screen model into the bytes that bring a terminal up to date: only cells that
// changed since the last render are sent. Pure (no terminal needed); the control strings
// come from a TerminalCaps, filled from terminfo by the backend or with plain ECMA-48 forms.
//
// Each cell of the model fills exactly its cells on the terminal, whatever width the
// terminal gives characters of ambiguous width (box drawing, Greek, circled digits ...):
// after such a character the next one is placed by an explicit cursor move, and a wide
// character of ambiguous width first blanks its right cell so nothing old shows there.
// Box-drawing characters two cells wide are drawn as two one-cell glyphs (┏ as "┏━", ┃ as
// "┃ ") on terminals that draw them narrow, as one glyph on terminals that draw them wide;
// there the console's one-cell line-drawing bytes fall back to "-", "|" and "+".
//
// Cell bytes never reach the terminal as such: control bytes, DEL, lone lead bytes and
// undefined bytes show a "?" with reverse video flipped; an undefined double-width code
// shows the geta mark 〓; invisible cells (attribute bit 0 clear) show blanks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/screen_cells.h"

namespace tarnik::platform {

struct TerminalCaps {
    std::function<std::string(int row, int col)> move;  // 0-based row and column
    std::string clear;                                  // clear the screen
    std::string sgr0, reverse, blink, underline;
    bool colour = true;
    std::array<std::string, 8> foreground;  // per colour index: 0 black 1 red 2 green 3 yellow
                                            // 4 blue 5 magenta 6 cyan 7 white
    std::string background_black;
    std::string cursor_hidden, cursor_overwrite, cursor_insert;
    bool ambiguous_wide = false;  // the terminal draws ambiguous-width characters two cells wide

    // Plain ECMA-48 / xterm forms (tests, and terminals without a terminfo entry).
    static TerminalCaps ansi();
};

// The terminal colour index (see TerminalCaps::foreground) of an attribute byte's colour bits
// (0x20 blue, 0x40 red, 0x80 green).
constexpr int colour_index(std::uint8_t attr) {
    return ((attr & 0x20) ? 4 : 0) | ((attr & 0x40) ? 1 : 0) | ((attr & 0x80) ? 2 : 0);
}

class TerminalRenderer {
public:
    explicit TerminalRenderer(TerminalCaps caps);

    // The bytes that change the terminal from what was rendered last to this screen and cursor.
    std::string render(const ScreenCells& screen, const CursorState& cursor);
    // The terminal's contents are unknown (resize, resume, message shown): the next render
    // clears and draws everything.
    void invalidate();
    // A clear message for a terminal smaller than the screen (rows x cols it has now).
    std::string render_too_small(int rows, int cols);

    const TerminalCaps& caps() const { return caps_; }
    void set_ambiguous_wide(bool wide);

private:
    struct Style {
        std::uint8_t attr;
        bool operator==(const Style&) const = default;
    };
    void put_style(std::string& out, std::uint8_t attr);
    void move_to(std::string& out, int row, int col);
    // Draws the unit starting at (row, col) and returns how many cells it covered.
    int draw_unit(std::string& out, const ScreenCells& s, int row, int col);
    void glyph(std::string& out, int row, int col, char32_t cp, std::uint8_t attr, bool ambiguous);

    TerminalCaps caps_;
    ScreenCells shown_{};
    bool valid_ = false;
    int cur_row_ = -1, cur_col_ = -1;  // terminal cursor, 0-based; -1 unknown
    int cur_attr_ = -1;                // attribute of the last style sent; -1 unknown
    CursorShape shown_shape_ = CursorShape::Hidden;
    bool shape_known_ = false;
};

// Whether every terminal draws cp in exactly one cell (ASCII, half-width katakana) or in
// exactly two (CJK ideographs, kana, full-width forms); false for ambiguous characters.
bool width_is_certain(char32_t cp);

}  // namespace tarnik::platform
