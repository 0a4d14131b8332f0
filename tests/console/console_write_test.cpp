/*
 * Feeds escape sequences and plain bytes to console_write and console_char, then reads cells,
 * attributes, cursor and bell count back from a headless screen. The write calls name no console,
 * so each test builds a HeadlessConsole before its first write and inspects the result through
 * that object. Cursor, colour and half-read sequences carry over from one write to the next, so
 * the order of the bytes matters.
 */
#include <gtest/gtest.h>

#include "console/screen.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::HeadlessConsole;

TEST(ConsoleWrite, ClearScreenHomesTheCursor) {
    HeadlessConsole hc;
    put_text(1, 0x0005, "old");
    console_write("\x1b[10;10Hzz\x1b[2JX");
    EXPECT_EQ(hc.text_at(1, 1, 2), u8"X ");
    EXPECT_EQ(hc.row_text(5), std::u8string(80, u8' '));
    EXPECT_EQ(hc.row_text(10), std::u8string(80, u8' '));
}

TEST(ConsoleWrite, CursorMovesAndLineControls) {
    struct Case {
        const char* bytes;
        int row, col;
    };
    // Positions past the edge are clamped, so 99;99 gives 25,80. A line feed keeps the column, a
    // tab from column 5 goes to 9, and a character in column 80 moves the cursor to the next row
    // at once.
    const Case cases[] = {
        {"\x1b[14;1H", 14, 1}, {"\x1b[21;1H", 21, 1},   {"\x1b[23;1H", 23, 1},   {"\x1b[5;70H", 5, 70},
        {"\x1b[H", 1, 1},      {"\x1b[99;99H", 25, 80}, {"\x1b[3;5Hab\r", 3, 1}, {"\x1b[3;5H\n", 4, 5},
        {"\x1b[3;5H\t", 3, 9}, {"\x1b[3;5H\b", 3, 4},   {"\x1b[3;80Hx", 4, 1},
    };
    for (const Case& c : cases) {
        HeadlessConsole hc;
        console_write(c.bytes);
        // Adding 1 skips the escape byte, so a failure message stays readable text.
        EXPECT_EQ(hc.console.cursor().row, c.row) << c.bytes + 1;
        EXPECT_EQ(hc.console.cursor().col, c.col) << c.bytes + 1;
    }
}

TEST(ConsoleWrite, TextGoesToTheCursorInTheColourOfTheLastSequence) {
    HeadlessConsole hc;
    console_write("\x1b[22;1H\x1b[33mY\x1b[36mC\x1b[43mR\x1b[46mS\x1b[mN終");
    struct Case {
        int col;
        std::uint8_t attr;
    };
    for (Case c : {Case{1, 0xC1}, Case{2, 0xA1}, Case{3, 0xC5}, Case{4, 0xA5}, Case{5, 0xE1}, Case{6, 0xE1}})
        EXPECT_EQ(hc.attr_at(22, c.col), c.attr) << c.col;
    // The wide character takes columns 6 and 7, which is why the cursor ends in column 8.
    EXPECT_EQ(hc.text_at(22, 1, 7), u8"YCRSN終");
    EXPECT_EQ(hc.console.cursor().col, 8);
}

TEST(ConsoleWrite, ModeSwitchesChangeStateAndWriteNothing) {
    HeadlessConsole hc;
    console_write("\x1b[>1h\x1b[>5h\x1b[>3l\x1b)0");
    EXPECT_FALSE(hc.console.function_key_line_shown);
    EXPECT_EQ(hc.console.cursor().shape, platform::CursorShape::Hidden);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(hc.row_text(r), std::u8string(80, u8' '));
    EXPECT_EQ(hc.console.cursor().col, 1);

    console_write("\x1b[22;1H\x1b[>1l\x1b[>5l");
    EXPECT_TRUE(hc.console.function_key_line_shown);
    EXPECT_NE(hc.console.cursor().shape, platform::CursorShape::Hidden);
    EXPECT_EQ(hc.console.cursor().row, 22);
}

TEST(ConsoleWrite, SequencesSplitAcrossCallsAndBellAndControlBytes) {
    HeadlessConsole hc;
    // Three calls make up one move to row 7, column 3. The pair must then start in column 4, which
    // shows that the bell, 0x01 and 0x7F took no cell.
    console_write("\x1b[");
    console_write("7;3");
    console_write("HA\x07");
    console_char(0x01);  // a control byte with no meaning takes no cell
    console_char(0x7F);
    console_write("\x93");  // a Shift-JIS pair split across calls
    console_write("\xfa");
    EXPECT_EQ(hc.text_at(7, 3, 1), u8"A");
    EXPECT_EQ(hc.cell(7, 4).kind, platform::CellKind::WideLeft);
    EXPECT_EQ(hc.bells(), 1);
}

TEST(ConsoleWrite, LineFeedOnTheLastRowScrollsTheScreen) {
    HeadlessConsole hc;
    // Two line feeds on row 25 scroll twice: "bottom" rises to row 23 and "top" leaves the screen.
    console_write("\x1b[1;1Htop\x1b[25;1Hbottom\r\n\r\nnew");
    EXPECT_EQ(hc.text_at(23, 1, 6), u8"bottom");
    EXPECT_EQ(hc.text_at(25, 1, 3), u8"new");
    EXPECT_EQ(hc.row_text(1), std::u8string(80, u8' '));
}

}  // namespace
}  // namespace tarnik
