// A long call imported from ADIF in the built program: G's locator list (option 4) gives the
// whole call the extension table keeps, handed down from the run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/error_code.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// Binary mode keeps the CR LF pairs of the list definition as written, and the stream closes on
// return, so the file is complete before another program reads it.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
// One ADIF field, its length taken from the value in bytes: f("CALL", "JA1ABC") gives
// "<CALL:6>JA1ABC ". The closing blank lies outside the counted value.
std::string f(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}
}  // namespace

TEST(LongCallProgram, TheLocatorListOfGGivesTheWholeCallOfAnImportedQso) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        // This run creates the data in the home folder and must quit before the import and the
        // settings change work on them.
        TmuxSession p(t, "-fresh");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.answer_fresh_start());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    const std::string home = t.file("home");
    write_file(t.file("mine.adi"), "<EOH>\n" + f("CALL", "8J3OLYMPIC") + f("QSO_DATE", "20240101") +
                                       f("TIME_ON", "1200") + f("BAND", "20M") + f("MODE", "SSB") +
                                       f("GRIDSQUARE", "PM95") + "<EOR>\n" + f("CALL", "JA1ABC") +
                                       f("QSO_DATE", "20240102") + f("TIME_ON", "1200") + f("BAND", "40M") +
                                       f("MODE", "CW") + f("GRIDSQUARE", "QM05") + "<EOR>\n");
    RunResult im = run(quoted(TARNIK_ADIF_BINARY) + " import " + quoted(t.file("mine.adi")) + " " + quoted(home));
    ASSERT_EQ(im.exit_code, 0) << im.out;
    // The definition is named without .CFG, padded with blanks to the 8 bytes stored.
    ASSERT_EQ(settings_store(home + "/TARNIK.SET",
                             {{SETTINGS_MAIN_RECORD, settings_field::LOG_LIST_DEFINITION.offset, "GLIST   ", 8}}),
              err::OK);
    // HDR is the header; the line between B and E is printed for each QSO, locator, bar, then
    // call.
    write_file(home + "/GLIST.CFG", "1\r\nHDR\r\nB\r\n!g|!c\r\nE\r\nFTR\r\n");
    {
        TmuxSession p(t, "-g");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        p.send("g");
        ASSERT_TRUE(p.wait_row(3, s8(u8"グリッドロケーター管理")));
        // The cursor shows that the menu waits for its choice; a key sent earlier could be lost.
        ASSERT_TRUE(p.cursor_at(40, 17));
        p.send("4");
        ASSERT_TRUE(p.wait_row(19, "LOGLST.TXT")) << p.joined_text();
        p.send("Enter");
        ASSERT_TRUE(p.cursor_at(40, 17)) << p.joined_text();
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }
    const std::string list = read_file(home + "/LOGLST.TXT");
    // The locator fills six columns, while CR LF right after the call makes a shortened or padded
    // call fail.
    EXPECT_NE(list.find("PM95  |8J3OLYMPIC\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("QM05  |JA1ABC\r\n"), std::string::npos) << list;
}
