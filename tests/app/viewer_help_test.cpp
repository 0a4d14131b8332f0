/*
 * Checks the help file as a dBASE table and the help window as an operator sees it. Window tests
 * place a help file in one of the fixture's folders or let the built-in one be installed, queue
 * the keys and then call show_help, which works through them until a key closes it. An idle hook
 * records rows at the key waits, so entry n shows the window before key n acts. Hook and keys must
 * therefore be in place before the call. Numbered files borrow the built-in header, so that the
 * window accepts them.
 */
#include "app/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer_test_support.h"
#include "console/key_codes.h"
#include "console/screen.h"
#include "db/dbf_table.h"
#include "platform/file.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::read_file;
using tarnik::testing::ViewerFolders;
using tarnik::testing::write_file;

namespace {

std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

std::string image_text() {
    std::vector<std::uint8_t> image = help_file_image();
    return std::string(image.begin(), image.end());
}

// A help file of `count` lines "line N", in the layout the window accepts.
std::string numbered_help_file(int count) {
    // The header takes the first 65 bytes and the records follow it directly.
    std::string image = image_text().substr(0, 65);
    // The record count is four bytes, lowest first. Only the lowest is filled, so count must stay
    // within 0 to 255.
    image[4] = static_cast<char>(count);
    image[5] = image[6] = image[7] = 0;
    for (int i = 1; i <= count; ++i) {
        std::string line = "line " + std::to_string(i);
        line.resize(HELP_LINE_WIDTH, ' ');
        // The blank in front is the record's deletion mark, meaning not deleted. With 68 columns
        // of text a record takes 69 bytes, so a file of 3 lines has 65 + 207 + 1 = 273.
        image += ' ' + line;
    }
    return image + '\x1a';
}

// Keys typed while the window waits (read_key does not flush: one idle lets the hook look).
void type_at_waits(HeadlessConsole& hc, std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) {
        hc.push_idle();
        hc.push_key(k);
    }
}

struct Help : ::testing::Test {
    HeadlessConsole hc;
    ViewerFolders f;
    std::vector<std::string> seen;  // at each key wait: rows 8 and 21 and the highlighted row

    void watch() {
        hc.console.idle_hook = [this] {
            int lit = 0;
            for (int r = 8; r <= 21; ++r)
                if (hc.attr_at(r, 7) == 0xC9) lit = r;
            seen.push_back(s8(hc.text_at(8, 7, 8)) + "|" + s8(hc.text_at(21, 7, 8)) + "|" + std::to_string(lit));
        };
    }
};

}  // namespace

TEST(HelpFile, TheBuiltInFileIsATableOfHelpLinesWithTheTopicsInPlace) {
    TempDir t;
    ASSERT_TRUE(install_help_file(t.file("TARNIK.HLP")));
    DbfTable table;
    ASSERT_EQ(dbf_open(t.file("TARNIK.HLP"), table, DbfAccess::ReadOnly), err::OK);
    EXPECT_EQ(table.header.version, 3);
    // The date bytes belong to what the window accepts: the test of damaged files below changes
    // one of them and expects a refusal.
    EXPECT_EQ(table.header.date[0], 0x63);
    EXPECT_EQ(table.header.date[1], 0x0B);
    EXPECT_EQ(table.header.date[2], 0x1C);
    EXPECT_EQ(table.header.record_length, 69);
    const std::vector<std::string> lines = help_lines();
    ASSERT_EQ(table.record_count(), lines.size());

    // Each topic's record starts its section with a heading.
    for (int topic : {help_topic::CALLSIGN, help_topic::IGN, help_topic::DATE_TIME, help_topic::FREQ_MODE,
                      help_topic::CODE, help_topic::QTH, help_topic::QSL, help_topic::REMARKS, help_topic::SEND_RCV}) {
        // Holds one record without its deletion mark. There is no closing zero, so the string
        // below is built with an explicit length; ■ takes two bytes in Shift-JIS.
        char data[68];
        ASSERT_EQ(dbf_read(table, static_cast<std::uint32_t>(topic), data), err::OK);
        EXPECT_EQ(tarnik::testing::sjis_to_utf8(std::string(data, 2)), s8(u8"■")) << "topic " << topic;
    }
    // No line splits a double-width character at its end.
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), HELP_LINE_WIDTH);
        for (std::size_t i = 0; i < line.size(); ++i) {
            auto b = static_cast<unsigned char>(line[i]);
            // These ranges are the lead bytes of Shift-JIS; 0xA1 to 0xDF are single-byte katakana.
            // The trail byte is skipped because it may lie in the lead range itself. A lead byte
            // at index 67, the last of the 68, fails the check.
            if ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) {
                ASSERT_LT(i + 1, line.size()) << line;
                ++i;
            }
        }
    }
    dbf_close(table);
}

TEST(HelpFile, TheShippedCopyIsTheBuiltInFile) {
    // Compared whole, without printing 7 KB of bytes on a mismatch.
    const std::string shipped = read_file(std::string(TARNIK_SOURCE_DIR) + "/data/help/TARNIK.HLP");
    EXPECT_TRUE(shipped == image_text()) << "data/help/TARNIK.HLP differs from the built-in help: write it again "
                                            "with install_help_file";
}

TEST_F(Help, InstallsTheBuiltInFileWhenNoneIsFoundAndOpensAtTheTopic) {
    // The first call only has to install the file, so one Escape is enough. The second call finds
    // it in place and is the one watched.
    hc.type_keys({KEY_ESC});
    show_help(f.state.home, help_topic::CODE);
    EXPECT_EQ(read_file(f.home.file("TARNIK.HLP")), image_text());

    // The window showed records 54 onwards, the first one highlighted.
    const std::vector<std::string> lines = help_lines();
    watch();
    std::vector<std::string> row9;
    // The hook set by watch is copied and then called from the new one, so both records grow at
    // the same key waits.
    auto watcher = hc.console.idle_hook;
    hc.console.idle_hook = [&] {
        watcher();
        row9.push_back(s8(hc.text_at(9, 7, 8)));
    };
    type_at_waits(hc, {KEY_ARROW_UP, KEY_ESC});
    show_help(f.state.home, help_topic::CODE);
    ASSERT_EQ(seen.size(), 2u);
    // Topics number the records from 1 while the vector counts from 0, so record 54 is lines[53].
    // The window has 14 rows, 8 to 21, which puts lines[53 + 13] at the bottom.
    const std::string topic_line = tarnik::testing::sjis_to_utf8(lines[53].substr(0, 8));
    EXPECT_EQ(seen[0], topic_line + "|" + tarnik::testing::sjis_to_utf8(lines[66].substr(0, 8)) + "|8");
    // ↑ moves the lines down by one; the topic's heading keeps its double-width ■.
    EXPECT_EQ(row9[1], topic_line);
}

TEST_F(Help, CursorMovesScrollsRoundTheFileAndHelpGoesBackToTheFirstLine) {
    write_file(f.cwd.file("tarnik.hlp"), numbered_help_file(20));
    watch();
    // ↑ from record 1 on row 8: the window scrolls down and shows record 20 at the top.
    // ↓ thirteen times walks to row 21; one more scrolls up. HELP: record 1 at the top again.
    std::vector<KeyCode> keys{KEY_ARROW_UP};
    for (int i = 0; i < 14; ++i) keys.push_back(KEY_ARROW_DOWN);
    keys.push_back(KEY_HELP_KEY);
    keys.push_back(KEY_RETURN);
    // The helper takes only a braced list, so the vector is queued key by key.
    for (KeyCode k : keys) type_at_waits(hc, {k});
    show_help(f.state.home, 1);

    ASSERT_EQ(seen.size(), keys.size());
    // Entry 0 is the window before any key. The arrow up brings record 20 above record 1, which
    // leaves record 13 on row 21. Thirteen arrows down move only the highlight, from 8 to 21 at
    // entry 14. The next one scrolls to records 1 to 14 with row 21 still lit, and HELP puts the
    // highlight back on row 8.
    EXPECT_EQ(seen[0], "line 1  |line 14 |8");
    EXPECT_EQ(seen[1], "line 20 |line 13 |8");
    EXPECT_EQ(seen[2], "line 20 |line 13 |9");
    EXPECT_EQ(seen[14], "line 20 |line 13 |21");
    EXPECT_EQ(seen[15], "line 1  |line 14 |21");
    EXPECT_EQ(seen[16], "line 1  |line 14 |8");
    EXPECT_FALSE(platform::vfs().exists(f.home.file("TARNIK.HLP")));  // the one found was used
}

TEST_F(Help, TheScreenUnderTheWindowComesBack) {
    write_file(f.home.file("TARNIK.HLP"), numbered_help_file(3));
    // Rows 1 to 25 get the letters b to z, all different, so a row restored in the wrong place
    // would show. The help file has fewer records than the window has rows.
    for (int r = 1; r <= 25; ++r) put_text(1, position_word(r), std::string(80, static_cast<char>('a' + r % 26)));
    const platform::ScreenCells before = hc.screen();
    hc.type_keys({KEY_ARROW_DOWN, KEY_ESC});
    show_help(f.state.home, 2);
    EXPECT_TRUE(hc.screen().cells == before.cells);
}

TEST_F(Help, ADamagedHelpFileIsReportedAndLeftAsItIs) {
    struct Case {
        const char* what;
        int lines;
        int at;  // the header byte changed, or -1
        char byte;
    };
    const Case cases[] = {
        {"record length 70", 2, 10, 70},
        {"another date", 2, 3, 0x1D},
        {"version 0x1A", 2, 0, 0x1A},
        {"no records", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = numbered_help_file(c.lines);
        // Byte 10 is the low byte of the record length, 69 in an accepted file. The case without
        // records changes no header byte, as its count of 0 is the fault.
        if (c.at >= 0) bad[static_cast<std::size_t>(c.at)] = c.byte;
        write_file(f.home.file("TARNIK.HLP"), bad);
        put_text(27, position_word(11), "under the box");
        show_help(f.state.home, 1);
        // The notice is read from what the terminal was last shown, while the check two lines down
        // reads the program's own screen, where the text under the box is already back. No key is
        // queued, so the notice must end by itself.
        EXPECT_EQ(tarnik::testing::cells_to_utf8(hc.terminal.shown(), 11, 27, 25), " TARNIK.HLP can't open ! ");
        EXPECT_EQ(hc.terminal.shown().at(10, 26).attr, 0x45);
        EXPECT_EQ(s8(hc.text_at(11, 27, 13)), "under the box");  // restored
        // A damaged file must stay byte for byte; the built-in copy is installed only where no
        // help file is found.
        EXPECT_EQ(read_file(f.home.file("TARNIK.HLP")), bad);
    }
}

TEST_F(Help, ControlBytesOfAHelpLineNeverReachTheScreen) {
    std::string file = numbered_help_file(1);
    // Offset 66 is the first text byte, after the 65 header bytes and the deletion mark. The nine
    // bytes hold a terminal escape sequence, bell, backspace and line ends, and a lead byte
    // followed by a line feed, which is no valid trail.
    file.replace(66, 9, "\x1b[2J\x07\x08\x0d\x8a\x0a");
    // Offset 133 is the last of the 68 text bytes and lands in column 7 + 67 = 74. It has no trail
    // byte, so the check at the end expects a blank in that cell.
    file[65 + 68] = '\x88';  // a lead byte in the last position
    write_file(f.home.file("TARNIK.HLP"), file);
    watch();
    type_at_waits(hc, {KEY_ESC});
    show_help(f.state.home, 1);
    std::string row;
    for (int c = 7; c <= 74; ++c) {
        const platform::Cell& cell = hc.terminal.shown().at(8, c);
        // Marks a control code as ! and other characters as a dot, so one search covers the whole
        // row.
        row += cell.code < 0x20 || cell.code == 0x7F ? '!' : cell.code == 0x20 ? ' ' : '.';
    }
    EXPECT_EQ(row.find('!'), std::string::npos);
    EXPECT_EQ(hc.bells(), 0);
    EXPECT_EQ(hc.terminal.shown().at(8, 74).code, 0x20);
}
