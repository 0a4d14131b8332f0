/*
 * Draws frames cell by cell from a small table of line characters and blanks rectangles the same
 * way. The form with separate coordinates packs them into words and calls the other, and
 * open_window uses it to frame a text area. The console's default attribute is changed while
 * drawing and ends as normal, not as the caller had set it.
 */
#include "console/boxes.h"

#include "console/screen.h"

namespace tarnik {

namespace {

// The row is the BoxKind value, so the order must match the enum.
constexpr BoxGlyphs GLYPHS[3] = {
    {LINE_HORIZONTAL, LINE_VERTICAL, CORNER_TOP_LEFT, CORNER_TOP_RIGHT, CORNER_BOTTOM_LEFT, CORNER_BOTTOM_RIGHT},
    {HEAVY_HORIZONTAL, HEAVY_VERTICAL, HEAVY_TOP_LEFT, HEAVY_TOP_RIGHT, HEAVY_BOTTOM_LEFT, HEAVY_BOTTOM_RIGHT},
    {LINE_HORIZONTAL, LINE_VERTICAL, ROUND_TOP_LEFT, ROUND_TOP_RIGHT, ROUND_BOTTOM_LEFT, ROUND_BOTTOM_RIGHT},
};

// With monochrome a frame keeps only reverse or underline, in white.
std::uint8_t frame_attr(std::uint8_t attr) {
    if (!console().monochrome) return attr;
    // Bit 0x04 wins if both are set. 0xA5 becomes 0xE5, while 0xC1 has neither bit and becomes
    // 0xE1.
    if (attr & 0x04) return 0xE5;
    if (attr & 0x08) return 0xE9;
    return 0xE1;
}

}  // namespace

// A kind outside 0-2 gets the square set instead of reading past the table.
const BoxGlyphs& box_glyphs(int kind) { return GLYPHS[(kind >= 0 && kind <= 2) ? kind : 0]; }

void draw_box(std::uint16_t top_left, std::uint16_t bottom_right, std::uint16_t style) {
    // 0x0B03 is column 11, row 3.
    int left = top_left >> 8, top = top_left & 0xFF;
    int right = bottom_right >> 8, bottom = bottom_right & 0xFF;
    int kind = style >> 8;
    if (kind == BOX_ERASE) {
        // The cells are blanked through the same writer as frames, so a double-width character
        // cut by the edge is blanked whole.
        set_default_attribute(ATTR_NORMAL);
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) put_cell(' ', r, c);
        return;
    }
    const BoxGlyphs& g = box_glyphs(kind);
    set_default_attribute(frame_attr(static_cast<std::uint8_t>(style & 0xFF)));
    // put_cell takes the row before the column, the reverse of the corner words.
    put_cell(g.top_left, top, left);
    for (int c = left + 1; c < right; ++c) put_cell(g.horizontal, top, c);
    put_cell(g.top_right, top, right);
    for (int r = top + 1; r < bottom; ++r) {
        put_cell(g.vertical, r, left);
        put_cell(g.vertical, r, right);
    }
    put_cell(g.bottom_left, bottom, left);
    for (int c = left + 1; c < right; ++c) put_cell(g.horizontal, bottom, c);
    put_cell(g.bottom_right, bottom, right);
    set_default_attribute(ATTR_NORMAL);
}

void draw_box(int left, int top, int right, int bottom, int kind, std::uint8_t attr) {
    draw_box(corner_word(left, top), corner_word(right, bottom), style_word(kind, attr));
}

void open_window(int left, int top, int right, int bottom, int kind, std::uint8_t attr) {
    // The frame needs a free cell on every side: a left or top of 0 would give -1, which
    // corner_word turns into 255.
    draw_box(left - 1, top - 1, right + 1, bottom + 1, kind, attr);
    set_scroll_region(left, top, right, bottom);
    clear_region();
}

}  // namespace tarnik
