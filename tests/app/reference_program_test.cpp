// The reference sets in the built program: V and E named in the definition file fill the
// entry form from a typed call sign, and f･7 browses set V.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "settings/settings_file.h"
#include "support/reference_lists.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

// In C++20 a u8 literal has type const char8_t*, which does not convert to std::string; the cast
// keeps its UTF-8 bytes for comparison with the screen.
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Runs the program twice on one prepared home folder. The first start converts both lists and uses
// them, and the second must give the same answer from the converted files without writing them
// again.
TEST(ReferenceProgram, TypedCallSignsAreFilledFromVAndEAndF7BrowsesV) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    const std::string home = t.file("home");
    // Settings, master and log are all made before the program starts, so the sessions below
    // answer no fresh-start questions.
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(settings_create_default(home + "/TARNIK.SET"), err::OK);
    ASSERT_EQ(synthetic::write_master(home, 40, 7), err::OK);
    ASSERT_EQ(synthetic::write_log(home, 3, 11), err::OK);
    ASSERT_TRUE(reflists::write_bytes(home + "/CLUB.TXT", reflists::text_source(500, "3CLUB ROSTER")));
    ASSERT_TRUE(reflists::write_bytes(home + "/BOOK.DAT", reflists::plain_e_file(2000, "5CALL BOOK")));
    // Drive A: is the home folder; a value cannot begin with "/" in the definition file.
    ASSERT_TRUE(reflists::write_bytes(home + "/TARNIK.DEF", "V=A:\\CLUB.TXT\r\nE=A:\\BOOK.DAT\r\n"));

    // Station 123 lies within the 500 of V. Station 1500 lies beyond them but within the 2000 of
    // E, so its answer has to come from E.
    const std::string v_call = reflists::call_for(123), e_call = reflists::call_for(1500);
    {
        TmuxSession tm(t, "-reference");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(wait_until([&] { return tm.screen_has(s8(u8"リターンキーを押してください")); }));
        tm.send("Enter");  // the caution notice of the reference data
        ASSERT_TRUE(tm.wait_main_menu());
        EXPECT_TRUE(tm.row_has(25, s8(u8"EMSﾒﾓﾘ 16Kﾊﾞｲﾄ使用")));
        EXPECT_TRUE(tm.row_has(25, s8(u8"f･7 -V")));
        // The definition file names no W list, so its key must not be offered.
        EXPECT_FALSE(tm.row_has(25, s8(u8"f･6 -W")));

        tm.send("a");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send(v_call + " Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(10, "NAME123"); }));
        EXPECT_TRUE(tm.row_has(10, "QTH123"));
        EXPECT_TRUE(tm.row_has(3, "CLUB ROSTER")) << "the tag of the set that held the station";
        ASSERT_TRUE(tm.cursor_at(12, 8));
        // Empties the form before the second lookup. NAME123 is no part of NAME1500, so a name
        // left from the first station could not satisfy the next wait.
        tm.send("Tab");  // a new entry
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send(e_call + " Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(10, "NAME1500"); }));
        EXPECT_TRUE(tm.row_has(3, "CALL BOOK"));
        ASSERT_TRUE(tm.cursor_at(12, 8));
        tm.send("Tab");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        // F7 is sent from the main menu, so the entry screen is left first.
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());

        tm.send("F7");
        // The order shown on row 25 tells that the browser is up; only then are its rows checked.
        // In input order station 0 comes first, on row 2.
        ASSERT_TRUE(wait_until([&] { return tm.row_has(25, s8(u8"入 力 順")); }));
        EXPECT_TRUE(tm.row_has(2, reflists::call_for(0)));
        EXPECT_TRUE(tm.row_has(1, "/500"));
        // Jumps to the end of the list: with 500 stations counted from 0, the last is 499, on the
        // bottom list row 24.
        tm.send("B");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(24, reflists::call_for(499)); }));
        tm.send("S");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(25, s8(u8"ｺｰﾙｻｲﾝ 順")); }));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
        EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
    }
    // The V list gives a table and an index, the E list a single file. They are checked once the
    // first session is over, and their contents are then kept for comparison with the second run.
    ASSERT_TRUE(file_exists(home + "/CLUB.IDB"));
    ASSERT_TRUE(file_exists(home + "/CLUB.ID0"));
    ASSERT_TRUE(file_exists(home + "/BOOK.IDX"));

    // The second start finds the lists unchanged: the converted files are used as they are.
    const std::string table = read_file(home + "/CLUB.IDB"), cache = read_file(home + "/BOOK.IDX");
    // Equal contents alone would not show a rewrite with the same bytes, so the modification time
    // is kept too.
    struct stat before {};
    ASSERT_EQ(::stat((home + "/CLUB.IDB").c_str(), &before), 0);
    {
        TmuxSession tm(t, "-again");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(wait_until([&] { return tm.screen_has(s8(u8"リターンキーを押してください")); }));
        tm.send("Enter");
        ASSERT_TRUE(tm.wait_main_menu());
        tm.send("a");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        // The lookup shows that the converted files are really read in this run and not merely
        // left alone.
        tm.send(v_call + " Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(10, "NAME123"); }));
        ASSERT_TRUE(tm.cursor_at(12, 8));
        tm.send("Tab");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
    }
    struct stat after {};
    ASSERT_EQ(::stat((home + "/CLUB.IDB").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // A rewrite within the same second would show only in the nanoseconds.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the table was not written again";
    EXPECT_EQ(read_file(home + "/CLUB.IDB"), table);
    EXPECT_EQ(read_file(home + "/BOOK.IDX"), cache);
}

}  // namespace
