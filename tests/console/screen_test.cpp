/*
 * Checks the screen model behind the console: text output, clearing, scrolling, saved areas,
 * cursor and the moment the model is sent to the terminal. Output calls change cells in the model,
 * and the terminal sees them on a later flush, key wait or due poll. A double-width character
 * fills two cells that are kept or blanked together, whichever operation cuts it. clear_region and
 * the scroll calls work on the rectangle last given to set_scroll_region, so that call has to come
 * first.
 */
#include <gtest/gtest.h>

#include "console/boxes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using platform::CellKind;
using testing::HeadlessConsole;

TEST(PutText, WritesTheTextInTheAttributeOfThePositionWord) {
    HeadlessConsole hc;
    // The position word holds the attribute in its high byte and the row in its low byte, so
    // 0x8501 is attribute 0x85 on row 1. The column is passed separately, and blanks are painted
    // like other characters.
    put_text(72, 0x8501, "        ");
    for (int c = 72; c <= 79; ++c) {
        EXPECT_EQ(hc.attr_at(1, c), 0x85) << c;
        EXPECT_EQ(hc.cell(1, c).code, ' ');
    }
    EXPECT_EQ(hc.attr_at(1, 71), 0xE1);
    EXPECT_EQ(hc.attr_at(1, 80), 0xE1);

    put_text(3, position_word(5, 0xC5), "A･ データ");
    EXPECT_EQ(hc.text_at(5, 3, 9), u8"A･ データ");
    EXPECT_EQ(hc.attr_at(5, 10), 0xC5);
}

TEST(PutText, AttributeZeroMeansTheDefaultWhichEveryBoxResetsToWhite) {
    HeadlessConsole hc;
    set_default_attribute(0xC1);
    put_text(1, 0x0002, "y");
    EXPECT_EQ(hc.attr_at(2, 1), 0xC1);
    // The box is drawn in 0x45, yet the default attribute ends up as 0xE1, neither the box's own
    // colour nor the 0xC1 set before. Code that relies on another default must set it again after
    // drawing a box.
    draw_box(30, 19, 52, 21, BOX_SQUARE, 0x45);
    put_text(1, 0x0003, "w");
    EXPECT_EQ(hc.attr_at(3, 1), 0xE1);
}

TEST(PutText, MonochromeForcesTheColourBitsToWhite) {
    struct Case {
        std::uint8_t given, written;
    };
    // The top three bits are set and the lower five kept, so 0x45 becomes 0xE5 and 0xC9 becomes
    // 0xE9.
    for (Case c : {Case{0x45, 0xE5}, Case{0x81, 0xE1}, Case{0xC9, 0xE9}, Case{0x67, 0xE7}}) {
        HeadlessConsole hc;
        hc.console.monochrome = true;
        put_text(1, position_word(1, c.given), "x");
        EXPECT_EQ(hc.attr_at(1, 1), c.written) << std::hex << int(c.given);
    }
}

TEST(PutText, BellSoundsAndTakesNoCell) {
    HeadlessConsole hc;
    put_text(10, 0x4504, "AB\aCD\a");
    EXPECT_EQ(hc.text_at(4, 10, 5), u8"ABCD ");
    EXPECT_EQ(hc.attr_at(4, 13), 0x45);
    // Column 14 keeps its old attribute, so the closing bell does not even colour the cell it
    // would have stood in.
    EXPECT_EQ(hc.attr_at(4, 14), 0xE1);
    EXPECT_EQ(hc.bells(), 2);
}

TEST(PutText, DoubleWidthCharacterAtColumn80ContinuesOnTheNextRow) {
    HeadlessConsole hc;
    put_text(80, 0x0003, "終x");
    const platform::Cell& left = hc.cell(3, 80);
    const platform::Cell& right = hc.cell(4, 1);
    EXPECT_EQ(left.kind, CellKind::WideLeft);
    EXPECT_EQ(right.kind, CellKind::WideRight);
    // Both halves hold the same character code, and only the kind tells left from right, also when
    // they lie on different rows.
    EXPECT_EQ(left.code, right.code);
    EXPECT_EQ(hc.text_at(3, 80, 1), u8"終");
    EXPECT_EQ(hc.text_at(4, 2, 1), u8"x");
}

TEST(PutText, OutputStopsAtTheEndOfTheScreen) {
    HeadlessConsole hc;
    // Row 0x19 is 25. C and D are dropped and the screen does not scroll, in contrast to a line
    // feed through console_write.
    put_text(79, 0x0019, "ABCD");
    EXPECT_EQ(hc.text_at(25, 79, 2), u8"AB");
    put_text(80, 0x0019, "漢");  // no room for the right half
    EXPECT_EQ(hc.cell(25, 80).kind, CellKind::Single);
    put_text(1, 0x001A, "X");  // row 26 does not exist
    put_text(0, 0x0001, "X");
    EXPECT_EQ(hc.row_text(1), std::u8string(80, u8' '));
}

TEST(PutText, LoneLeadByteTakesOneCell) {
    HeadlessConsole hc;
    put_text(1, 0x0002, "\x88 B");  // a blank is no trail byte
    EXPECT_EQ(hc.cell(2, 1).kind, CellKind::Single);
    // The byte is kept as it is in one cell, and the blank after it gets a cell of its own, so B
    // lands in column 3.
    EXPECT_EQ(hc.cell(2, 1).code, 0x88);
    EXPECT_EQ(hc.text_at(2, 2, 2), u8" B");
}

TEST(Cells, OverwritingHalfOfADoubleWidthCharacterBlanksTheWholeCharacter) {
    HeadlessConsole hc;
    put_text(10, 0xC501, "漢字");  // columns 10-13
    put_text(11, 0x4501, "a");     // over the right half of 漢
    EXPECT_EQ(hc.cell(1, 10).code, ' ');
    // The half that was not written to falls back to 0xE1 and keeps nothing of the character's
    // 0xC5.
    EXPECT_EQ(hc.attr_at(1, 10), 0xE1);
    EXPECT_EQ(hc.cell(1, 10).kind, CellKind::Single);
    EXPECT_EQ(hc.text_at(1, 11, 3), u8"a字");

    // put_cell takes the row before the column, the reverse of put_text.
    put_cell(LINE_VERTICAL, 1, 12);  // over the left half of 字
    EXPECT_EQ(hc.cell(1, 13).code, ' ');
    EXPECT_EQ(hc.cell(1, 13).kind, CellKind::Single);

    put_text(20, 0x0002, "漢");
    // 漢 covers columns 20 and 21 and the new character 21 and 22, so column 20 is left as a blank.
    put_text(21, 0x0002, "字");  // a double-width character over the right half
    EXPECT_EQ(hc.text_at(2, 20, 3), u8" 字");
}

TEST(Clear, RowsScreenAndRegionBlankWithWhite) {
    HeadlessConsole hc;
    for (int r = 1; r <= 25; ++r) put_text(1, position_word(r, 0xC5), std::string(80, 'x'));
    clear_row(2);
    clear_rows(4, 5);
    EXPECT_EQ(hc.row_text(2), std::u8string(80, u8' '));
    EXPECT_EQ(hc.attr_at(2, 1), 0xE1);
    EXPECT_EQ(hc.row_text(3), std::u8string(80, u8'x'));
    EXPECT_EQ(hc.row_text(5), std::u8string(80, u8' '));
    EXPECT_EQ(hc.row_text(6), std::u8string(80, u8'x'));

    put_text(9, 0x0007, "漢");  // columns 9-10, cut by the region's left edge
    // The corners are given as left, top, right, bottom, and all four edges belong to the region.
    set_scroll_region(10, 7, 20, 8);
    clear_region();
    // Column 9 lies outside the region but is blank too, since it held the left half of the cut
    // character. That makes twelve blanks between the x in column 8 and the one in column 21; row
    // 8 has eleven.
    EXPECT_EQ(hc.text_at(7, 8, 14), u8"x            x");
    EXPECT_EQ(hc.text_at(8, 9, 13), u8"x           x");

    clear_screen();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(hc.row_text(r), std::u8string(80, u8' '));
}

void fill_rows_with_numbers(int first, int last) {
    for (int r = first; r <= last; ++r) {
        char line[81];
        // Two digits for the row and 78 zeros fill the 80 columns, and the 81st byte is the NUL.
        std::snprintf(line, sizeof line, "%02d%078d", r, 0);
        put_text(1, position_word(r), line);
    }
}

std::u8string row_label(HeadlessConsole& hc, int row) { return hc.text_at(row, 1, 2); }

TEST(Scroll, UpMovesTheRegionAndBlanksItsBottomRow) {
    HeadlessConsole hc;
    fill_rows_with_numbers(1, 25);
    set_scroll_region(1, 3, 80, 23);
    scroll_region_up();
    EXPECT_EQ(row_label(hc, 1), u8"01");
    EXPECT_EQ(row_label(hc, 2), u8"02");
    // Row 3 now holds what was in row 4, and the old row 3 is lost. Rows outside 3 to 23 keep
    // their numbers.
    EXPECT_EQ(row_label(hc, 3), u8"04");
    EXPECT_EQ(row_label(hc, 22), u8"23");
    EXPECT_EQ(hc.row_text(23), std::u8string(80, u8' '));
    EXPECT_EQ(row_label(hc, 24), u8"24");
    EXPECT_EQ(row_label(hc, 25), u8"25");
}

TEST(Scroll, DownMovesOnlyTheRegionsColumns) {
    HeadlessConsole hc;
    fill_rows_with_numbers(1, 25);
    set_scroll_region(2, 5, 79, 10);
    scroll_region_down();
    EXPECT_EQ(hc.text_at(5, 1, 3), u8"0  ");  // column 1 stays, the region's top row is blanked
    EXPECT_EQ(hc.text_at(6, 1, 2), u8"05");   // column 2 came from row 5
    EXPECT_EQ(hc.text_at(10, 1, 2), u8"19");  // "10" kept its first digit, got row 9's second
    EXPECT_EQ(row_label(hc, 11), u8"11");
    EXPECT_EQ(row_label(hc, 4), u8"04");
}

TEST(Scroll, DoubleWidthCharactersMoveWholeAndOnlyThoseCutByTheEdgesAreBlanked) {
    HeadlessConsole hc;
    set_scroll_region(5, 3, 20, 6);
    put_text(5, 0x0004, "漢字");  // wholly inside: starts in the region's first column
    put_text(19, 0x0004, "表");   // wholly inside: ends in the region's last column
    put_text(4, 0x0005, "外");    // cut by the left edge: its right half is in column 5
    put_text(20, 0x0005, "端");   // cut by the right edge: its left half is in column 20
    // Row 5 moves up to row 4 inside columns 5 to 20 only. The halves of 外 and 端 in columns 4 and
    // 21 would stay behind, so the moved halves are blanked rather than left alone on row 4.
    scroll_region_up();
    EXPECT_EQ(hc.text_at(3, 5, 4), u8"漢字");
    EXPECT_EQ(hc.text_at(3, 19, 2), u8"表");
    EXPECT_EQ(hc.text_at(4, 4, 2), u8"  ");
    EXPECT_EQ(hc.text_at(4, 20, 2), u8"  ");
    EXPECT_EQ(hc.cell(4, 3).kind, CellKind::Single);
}

TEST(Area, SaveAndRestoreWithRectangleWords) {
    HeadlessConsole hc;
    put_text(17, 0xC50C, "漢字 abc");
    AreaBuffer buf;
    // The third argument of the first word picks the direction: true saves into the buffer, false
    // writes it back. Columns 17 to 62 and rows 12 to 15 make 46 by 4 cells.
    copy_area(area_first_word(17, 12, true), area_second_word(62, 15), buf);
    EXPECT_EQ(buf.size(), 46u * 4u);
    draw_box(19, 12, 60, 15, BOX_ROUNDED, 0x45);
    put_text(20, 0xE50D, " No  5");
    copy_area(area_first_word(17, 12, false), area_second_word(62, 15), buf);
    EXPECT_EQ(hc.text_at(12, 17, 10), u8"漢字 abc  ");
    EXPECT_EQ(hc.attr_at(12, 17), 0xC5);
    EXPECT_EQ(hc.row_text(13), std::u8string(80, u8' '));

    AreaBuffer wrong(3);
    put_text(1, 0x0001, "keep");
    // The area needs 10 cells and the buffer has 3, so the call is ignored as a whole and no part
    // of it is copied.
    restore_area(1, 1, 10, 1, wrong);  // a buffer of another size changes nothing
    EXPECT_EQ(hc.text_at(1, 1, 4), u8"keep");
}

TEST(Area, RestoreNeverLeavesHalfACharacterAtItsEdges) {
    HeadlessConsole hc;
    put_text(9, 0x0005, "漢");  // columns 9-10; the area starts at 10
    AreaBuffer buf;
    save_area(10, 5, 20, 5, buf);
    put_text(9, 0x0005, "ab");
    // The buffer begins with a right half whose partner was outside the area. Written back as it
    // is, it would stand alone in column 10, so a blank takes its place.
    restore_area(10, 5, 20, 5, buf);
    EXPECT_EQ(hc.cell(5, 10).kind, CellKind::Single);
    EXPECT_EQ(hc.text_at(5, 9, 2), u8"a ");

    put_text(30, 0x0006, "ab");
    save_area(30, 6, 31, 6, buf);
    put_text(31, 0x0006, "字");  // columns 31-32 now
    // Putting b back into column 31 cuts the character there, so column 32 is blanked although it
    // lies outside the area.
    restore_area(30, 6, 31, 6, buf);
    EXPECT_EQ(hc.text_at(6, 30, 3), u8"ab ");
    EXPECT_EQ(hc.cell(6, 32).kind, CellKind::Single);
}

TEST(Area, SavedAreaRestoresWhenItGoesOutOfScope) {
    HeadlessConsole hc;
    put_text(1, 0x0003, "under");
    {
        SavedArea saved(1, 3, 10, 3);
        put_text(1, 0x0003, "over");
    }
    EXPECT_EQ(hc.text_at(3, 1, 5), u8"under");
    {
        SavedArea saved(1, 3, 10, 3);
        // The fifth character, a blank, covers the r of "under", so the row holds just what this
        // block wrote. dismiss() then stops the destructor from putting the old cells back.
        put_text(1, 0x0003, "over ");
        saved.dismiss();
    }
    EXPECT_EQ(hc.text_at(3, 1, 5), u8"over ");
}

TEST(PutTextf, FormatsIntoOneLineOf189Characters) {
    HeadlessConsole hc;
    // The result counts bytes, which here equal cells: four for the year, two for each padded
    // number and two for each of the three wide characters make 14.
    EXPECT_EQ(put_textf(45, 0x8117, "%d年%2d月%2d日", 2024, 5, 6), 14);
    EXPECT_EQ(hc.text_at(23, 45, 14), u8"2024年 5月 6日");
    EXPECT_EQ(hc.attr_at(23, 45), 0x81);
    std::string longer(300, 'z');
    // 300 characters are cut to 189, and the returned length is the one after the cut.
    EXPECT_EQ(put_textf(1, 0x0001, "%s", longer.c_str()), 189);
    EXPECT_EQ(hc.text_at(3, 29, 2), u8"z ");  // 189 = 80 + 80 + 29 cells
}

TEST(Cursor, PositionAndShape) {
    HeadlessConsole hc;
    set_cursor(12, 7);
    show_cursor(2);
    // The terminal's own cursor follows at a flush, whereas hc.console.cursor() shows a new shape
    // at once, as the checks below without a flush rely on.
    console_flush();
    EXPECT_EQ(hc.terminal.cursor().row, 7);
    EXPECT_EQ(hc.terminal.cursor().col, 12);
    EXPECT_EQ(hc.terminal.cursor().shape, platform::CursorShape::Insert);
    show_cursor(1);
    EXPECT_EQ(hc.console.cursor().shape, platform::CursorShape::Overwrite);
    show_cursor(0);
    EXPECT_EQ(hc.console.cursor().shape, platform::CursorShape::Hidden);
}

TEST(Output, NothingReachesTheTerminalUntilAFlushOrAKeyWait) {
    HeadlessConsole hc;
    int before = hc.terminal.presents();
    put_text(1, 0x0001, "A");
    clear_row(2);
    EXPECT_EQ(hc.terminal.presents(), before);
    console_flush();
    EXPECT_EQ(hc.terminal.shown().at(1, 1).code, 'A');
}

}  // namespace
}  // namespace tarnik

namespace tarnik {
namespace {

using testing::HeadlessConsole;

// Only a changed model reaches the terminal, and a poll between two lines of work does not
// redraw until a while has passed.
TEST(Output, OnlyAChangedScreenIsPresentedAndAPollWaitsItsTurn) {
    HeadlessConsole hc;
    // This flush sets the baseline: what was pending from the start is out, so the next one has
    // nothing to send.
    console_flush();
    const int first = hc.terminal.presents();
    console_flush();
    EXPECT_EQ(hc.terminal.presents(), first) << "nothing changed";
    show_cursor(1);
    console_flush();
    EXPECT_EQ(hc.terminal.presents(), first + 1) << "the cursor is part of what is shown";

    put_text(1, 0x0001, "B");
    // The test clock has not moved since the last present, so the poll leaves the new B unsent.
    EXPECT_EQ(poll_key(), 0);
    EXPECT_EQ(hc.terminal.presents(), first + 1) << "a poll right after a present";
    EXPECT_NE(hc.terminal.shown().at(1, 1).code, 'B');
    // Exactly one interval is enough; the constant is in milliseconds and the clock takes seconds.
    hc.clock.advance_seconds(Console::PRESENT_INTERVAL_MS / 1000.0);
    EXPECT_EQ(poll_key(), 0);
    EXPECT_EQ(hc.terminal.shown().at(1, 1).code, 'B') << "the poll's turn came";
    const int shown = hc.terminal.presents();
    hc.clock.advance_seconds(1);
    // Time alone does not cause a redraw: the B is already on the terminal and the model is
    // unchanged.
    EXPECT_EQ(poll_key(), 0);
    EXPECT_EQ(hc.terminal.presents(), shown) << "unchanged since";
}

}  // namespace
}  // namespace tarnik
