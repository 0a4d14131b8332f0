// The log-list definition is checked before anything is listed: malformed files are refused
// with the line and the reason, and the limits themselves are accepted.
#include <gtest/gtest.h>

#include <fstream>

#include "print/log_list.h"
#include "print/log_list_check.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

std::string lines(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\r\n";
    return s;
}

TEST(LogListCheck, MalformedDefinitionsAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        int line;  // 0: accepted
    };
    const std::string head = "1\r\nHEAD\r\nB\r\n";
    const Case cases[] = {
        {"a 5000-byte header line", "1\r\n" + std::string(5000, 'H') + "\r\nB\r\n!n\r\n", 2},
        {"a line of 254 bytes", "1\r\n" + std::string(254, 'H') + "\r\nB\r\n!n\r\n", 0},
        {"a NUL byte", head + std::string("!n \0 !c", 7) + "\r\n", 4},
        {"a lead byte at the end of a line", "1\r\nLIST \x93\r\nB\r\n!n\r\n", 2},
        {"a lead byte before a byte that is no trail", "1\r\n\x93\x0A\r\nB\r\n!n\r\n", 2},
        {"a whole kanji whose trail is a lead byte", "1\r\n\x93\x8C\r\nB\r\n!n\r\n", 0},
        {"!R99999,99999", head + "!n !R99999,99999\r\n", 4},
        {"!X-5,-5", head + "!X-5,-5\r\n", 4},
        {"!R without its second number", head + "!R10\r\n", 4},
        {"a 20-digit !N", head + "!N" + std::string(20, '9') + "\r\n", 4},
        {"!N12 and !Q28", head + "!N12 !Q28 !c9 !X218,2\r\n", 0},
        {"remarks at the limit", head + "!R0,54 !R40,14 !K54,0\r\n", 0},
        {"100,000 header lines", "1\r\n" + lines("H", 100000) + "B\r\n!n\r\n", 16},
        {"14 header lines", "1\r\n" + lines("H", 14) + "B\r\n!n\r\n", 0},
        {"a fifth record line", head + lines("!n", 5), 8},
        {"20 footer lines", head + "!n\r\nE\r\n" + lines("F", 20), 0},
        {"21 footer lines", head + "!n\r\nE\r\n" + lines("F", 21), 26},
        {"a directive in a comment line", head + "!n\r\n;!R99999,1\r\n", 0},
        {"what follows the end byte", head + "!n\r\n\x1A" + std::string(3000, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogListProblem p;
        EXPECT_EQ(check_log_list_definition(c.text, p), c.line == 0);
        EXPECT_EQ(p.line, c.line) << p.what;
    }
}

// The list screens load the definition through here: a refused one names the file, the line
// and the reason, waits for a key and lists nothing.
TEST(LogListCheck, TheLoaderShowsTheProblemAndFails) {
    testing::HeadlessConsole hc;
    TempDir dir;
    std::ofstream(dir.file("MYLIST.CFG"), std::ios::binary) << "1\r\nHEAD\r\nB\r\n!n !X-5,-5\r\n";
    LogListDefinition d;
    hc.type_keys({' '});
    EXPECT_FALSE(load_log_list_definition(dir.file("MYLIST.CFG"), "MYLIST", d));
    EXPECT_NE(hc.row_text(20).find(u8"定義ファイルに誤りがあります"), std::u8string::npos);
    EXPECT_NE(hc.row_text(22).find(u8"MYLIST.CFG 4行目：!X の後に数字がありません"), std::u8string::npos);
    EXPECT_FALSE(d.has_template);
}

// Without a screen the reader tells the three outcomes apart and gives the problem itself.
TEST(LogListCheck, TheReaderReturnsTheProblemWithoutAScreen) {
    TempDir dir;
    std::ofstream(dir.file("BAD.CFG"), std::ios::binary) << "1\r\nHEAD\r\nB\r\n!n !X-5,-5\r\n";
    std::ofstream(dir.file("GOOD.CFG"), std::ios::binary) << "1\r\nHEAD\r\nB\r\n!n\r\n";
    LogListDefinition d;
    LogListProblem p;
    EXPECT_EQ(read_log_list_definition(dir.file("MISSING.CFG"), d, p), LogListRead::NotOpened);
    EXPECT_EQ(read_log_list_definition(dir.file("BAD.CFG"), d, p), LogListRead::Refused);
    EXPECT_EQ(p.line, 4);
    EXPECT_FALSE(d.has_template);
    EXPECT_EQ(read_log_list_definition(dir.file("GOOD.CFG"), d, p), LogListRead::Loaded);
    EXPECT_EQ(p.line, 0);
    EXPECT_EQ(d.record_template, "!n");
}

}  // namespace
}  // namespace tarnik
