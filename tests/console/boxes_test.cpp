/*
 * Draws boxes, windows and pop-ups on a headless console and checks the resulting cells and
 * attributes. Tests usually fill the screen with one character first, so a cell written outside
 * the intended area, or not restored, shows up. Drawing calls take the column before the row,
 * while text_at(), attr_at() and cell() take the row first. The prompt tests queue their keys
 * before the call, because the prompt reads them while it runs.
 */
#include <gtest/gtest.h>

#include "console/boxes.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::HeadlessConsole;

// Fills 25 rows of 80 columns in attribute 0xC1, which differs from the default 0xE1, so untouched
// cells can be told from ones redrawn in the default.
void fill_screen(char c) {
    for (int r = 1; r <= 25; ++r) put_text(1, position_word(r, 0xC1), std::string(80, c));
}

// Needed for frame characters, which take several UTF-8 code units; the string's own repeat
// constructor handles a single unit only.
std::u8string times(int n, std::u8string_view s) {
    std::u8string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Compares cell by cell at the same index, so both screens must have the same size.
int cells_differing(const platform::ScreenCells& a, const platform::ScreenCells& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.cells.size(); ++i) n += !(a.cells[i] == b.cells[i]);
    return n;
}

TEST(DrawBox, SquareFrameOnTheBorderOnly) {
    HeadlessConsole hc;
    fill_screen('.');
    draw_box(corner_word(30, 19), corner_word(52, 21), style_word(BOX_SQUARE, 0x45));
    // Columns 30 to 52 make 23 cells: two corners and 21 line cells between them.
    EXPECT_EQ(hc.text_at(19, 30, 23), u8"┌" + times(21, u8"─") + u8"┐");
    EXPECT_EQ(hc.text_at(20, 30, 1), u8"│");
    EXPECT_EQ(hc.text_at(20, 52, 1), u8"│");
    EXPECT_EQ(hc.text_at(21, 30, 23), u8"└" + times(21, u8"─") + u8"┘");
    EXPECT_EQ(hc.cell(19, 30).code, CORNER_TOP_LEFT);
    EXPECT_EQ(hc.cell(21, 52).code, CORNER_BOTTOM_RIGHT);
    EXPECT_EQ(hc.attr_at(19, 30), 0x45);
    EXPECT_EQ(hc.attr_at(20, 52), 0x45);
    EXPECT_EQ(hc.text_at(20, 31, 21), std::u8string(21, u8'.'));  // interior untouched
    EXPECT_EQ(hc.attr_at(20, 31), 0xC1);
    EXPECT_EQ(hc.text_at(20, 29, 1), u8".");
    EXPECT_EQ(hc.text_at(18, 30, 1), u8".");
    // Drawing with 0x45 must not leave that attribute behind as the default for later text.
    EXPECT_EQ(default_attribute(), 0xE1);
}

TEST(DrawBox, KindsHaveTheirOwnCorners) {
    struct Case {
        int kind;
        const char8_t* top;
        const char8_t* bottom;
    };
    const Case cases[] = {
        {BOX_SQUARE, u8"┌─┐", u8"└─┘"},
        {BOX_ALT, u8"┏━┓", u8"┗━┛"},
        {BOX_ROUNDED, u8"╭─╮", u8"╰─╯"},
    };
    for (const Case& c : cases) {
        HeadlessConsole hc;
        // Three by three cells is the smallest box with an interior, here the single blank at
        // column 6, row 6.
        draw_box(5, 5, 7, 7, c.kind, 0xE1);
        EXPECT_EQ(hc.text_at(5, 5, 3), c.top) << c.kind;
        EXPECT_EQ(hc.text_at(7, 5, 3), c.bottom) << c.kind;
        EXPECT_EQ(hc.text_at(6, 5, 3), c.kind == BOX_ALT ? u8"┃ ┃" : u8"│ │") << c.kind;
    }
}

TEST(DrawBox, EraseBlanksTheWholeRectangle) {
    HeadlessConsole hc;
    fill_screen('x');
    // A copy taken before drawing, so the later comparison has the old cells.
    platform::ScreenCells before = hc.screen();
    draw_box(corner_word(30, 19), corner_word(52, 21), style_word(BOX_ERASE, 0x45));
    // 23 columns by 3 rows give 69 cells, so the interior is erased along with the border.
    EXPECT_EQ(cells_differing(before, hc.screen()), 69);
    EXPECT_EQ(hc.text_at(20, 29, 25), u8"x" + std::u8string(23, u8' ') + u8"x");
    // Erasing uses the default attribute; the 0x45 passed in is ignored.
    EXPECT_EQ(hc.attr_at(20, 30), 0xE1);
}

TEST(DrawBox, MonochromeKeepsOnlyReverseOrUnderline) {
    struct Case {
        std::uint8_t given, drawn;
    };
    // The result is 0xE1 plus at most one of the bits 0x04 and 0x08 of the given attribute. 0x8D
    // has both, and 0x04 wins, giving 0xE5.
    for (Case c : {Case{0x45, 0xE5}, Case{0xC9, 0xE9}, Case{0x41, 0xE1}, Case{0x8D, 0xE5}}) {
        HeadlessConsole hc;
        hc.console.monochrome = true;
        draw_box(2, 2, 10, 4, BOX_SQUARE, c.given);
        EXPECT_EQ(hc.attr_at(2, 2), c.drawn) << std::hex << int(c.given);
        put_text(3, 0x0003, "t");
        EXPECT_EQ(hc.attr_at(3, 3), 0xE1);
    }
}

TEST(DrawBox, AFrameOverHalfADoubleWidthCharacterBlanksTheCharacter) {
    HeadlessConsole hc;
    put_text(9, 0x0005, "漢");  // columns 9-10
    // The left edge falls on column 10, the second half of the character, so its first half in
    // column 9 must become a blank.
    draw_box(10, 4, 20, 6, BOX_SQUARE, 0xE1);
    EXPECT_EQ(hc.text_at(5, 9, 2), u8" │");
}

TEST(OpenWindow, FramesOutsideAndScrollsOnlyTheTextRegion) {
    HeadlessConsole hc;
    fill_screen('o');
    put_text(7, 0x0008, "first");
    // The four numbers bound the text region, columns 7 to 75 and rows 8 to 21; the frame lies one
    // cell further out on each side.
    open_window(7, 8, 75, 21, BOX_ALT, 0x41);
    EXPECT_EQ(hc.text_at(7, 6, 1), u8"┏");
    EXPECT_EQ(hc.text_at(22, 76, 1), u8"┛");
    EXPECT_EQ(hc.attr_at(7, 6), 0x41);
    EXPECT_EQ(hc.text_at(7, 5, 1), u8"o");
    EXPECT_EQ(hc.text_at(8, 7, 69), std::u8string(69, u8' '));
    // 0x0015 is row 21, the bottom of the region, so scrolling moves this text to row 20 and
    // leaves row 21 blank.
    put_text(7, 0x0015, "last row");
    put_text(7, 0x0009, "second");
    scroll_region_up();
    EXPECT_EQ(hc.text_at(8, 7, 6), u8"second");
    EXPECT_EQ(hc.text_at(20, 7, 8), u8"last row");
    EXPECT_EQ(hc.text_at(21, 7, 69), std::u8string(69, u8' '));
    EXPECT_EQ(hc.text_at(21, 6, 1), u8"┃");
    EXPECT_EQ(hc.text_at(21, 76, 1), u8"┃");
    EXPECT_EQ(hc.text_at(23, 1, 1), u8"o");
}

PopUp question() {
    PopUp box{30, 19, 52, 21};
    // The text fills the 21 interior columns exactly, double-width characters counting two; the \a
    // rings the bell and takes no cell.
    box.lines.push_back({31, 20, " 終了しますか？  y/n \a"});
    return box;
}

TEST(Prompts, YesNoAcceptsOnlyYAndRestoresTheArea) {
    struct Case {
        KeyCode key;
        bool return_means_yes;
        bool yes;
    };
    const Case cases[] = {
        {'y', false, true},         {'Y', false, true},       {static_cast<std::uint8_t>('ﾝ'), false, true},
        {'n', false, false},        {'x', false, false},      {KEY_ESC, false, false},
        {KEY_RETURN, false, false}, {KEY_RETURN, true, true},
    };
    for (const Case& c : cases) {
        HeadlessConsole hc;
        fill_screen('m');
        platform::ScreenCells before = hc.screen();
        hc.type_keys({c.key});
        // Return is a yes only when the caller asks for it; other keys, ESC included, count as no.
        EXPECT_EQ(ask_yes_no(question(), c.return_means_yes), c.yes) << std::hex << c.key;
        EXPECT_EQ(cells_differing(before, hc.screen()), 0);
        EXPECT_EQ(hc.bells(), 1);
    }
}

TEST(Prompts, TheQuestionIsShownWhileWaiting) {
    HeadlessConsole hc;
    hc.type_keys({'n'});
    PopUp box = question();
    // Leave keeps the box on screen after the answer, so it can still be inspected once
    // ask_yes_no() has returned.
    box.end = PopUpEnd::Leave;
    ask_yes_no(box);
    EXPECT_EQ(hc.text_at(20, 31, 21), u8" 終了しますか？  y/n ");
    EXPECT_EQ(hc.attr_at(20, 31), 0xE1);
    EXPECT_EQ(hc.attr_at(19, 30), 0x45);
    EXPECT_EQ(hc.terminal.shown().at(19, 30).code, CORNER_TOP_LEFT);
}

TEST(Prompts, NoticesEraseOrRestoreAfterTheirWait) {
    HeadlessConsole hc;
    fill_screen('n');
    PopUp box{18, 15, 50, 17};
    box.lines.push_back({19, 16, " 日 付 の 指 定 が 違 い ま す \a"});
    box.end = PopUpEnd::Erase;
    hc.push_keys({'z'});  // typed during the pause: dropped
    notice_for_seconds(box);
    EXPECT_EQ(hc.terminal.keys_left(), 0u);
    // The 33 columns from 18 to 50 are blank and the neighbours on both sides keep their n.
    EXPECT_EQ(hc.text_at(16, 17, 35), u8"n" + std::u8string(33, u8' ') + u8"n");

    box.end = PopUpEnd::Restore;
    box.erase_interior = true;
    box.lines = {{20, 16, PRESS_ANY_KEY}};
    // The key already waiting is thrown away, and the one typed afterwards is the one returned.
    hc.push_keys({'a'});
    hc.type_keys({'b'});
    EXPECT_EQ(notice_until_key(box), 'b');
    // Restore brings back what lay under the second box, which is the blank area left by the first
    // notice, so the two calls must run in this order.
    EXPECT_EQ(hc.text_at(16, 18, 33), std::u8string(33, u8' '));  // the erased box came back
}

}  // namespace
}  // namespace tarnik
