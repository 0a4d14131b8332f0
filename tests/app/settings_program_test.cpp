// The settings screen in a real terminal: a fresh home folder, menu K, the mode changed and
// stored with f･1; the settings file on disk holds it, and the next start asks nothing.
#include <gtest/gtest.h>

#include <string>

#include "db/dbf_table.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The 3-byte mode of settings record 1 (record offset 38) as stored on disk.
std::string stored_mode(const std::string& settings_file) {
    DbfTable t;
    if (dbf_open(settings_file, t, DbfAccess::ReadOnly) != err::OK) return "<no file>";
    std::string data(t.data_length(), ' ');
    if (dbf_read(t, 1, data.data()) != err::OK) return "<unreadable>";
    return data.substr(37, 3);
}

}  // namespace

TEST(Program, SettingsScreenStoresTheModeInTheSettingsFile) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    const std::string settings_file = t.file("home/TARNIK.SET");
    {
        TmuxSession tm(t, "-k");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.answer_fresh_start());
        ASSERT_TRUE(tm.wait_main_menu());
        const std::string before = stored_mode(settings_file);
        EXPECT_EQ(before, "SSB");

        tm.send("k");
        ASSERT_TRUE(tm.wait_row(1, s8(u8"環境設定")));
        ASSERT_TRUE(tm.cursor_at(21, 3));  // the main band
        tm.send("Down");
        ASSERT_TRUE(tm.cursor_at(35, 3));  // the mode
        tm.send("'CW '");                  // three characters fill the field
        ASSERT_TRUE(tm.cursor_at(52, 3));  // on to the report
        tm.send("F1");
        ASSERT_TRUE(tm.wait_main_menu());
        EXPECT_EQ(stored_mode(settings_file), "CW ");
        ASSERT_TRUE(tm.quit_from_main_menu());
        EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
    }
    EXPECT_EQ(stored_mode(settings_file), "CW ");

    TmuxSession again(t, "-k2");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_main_menu());
    EXPECT_FALSE(again.screen_has(s8(u8"新規作成しますか")));
    again.send("k");
    ASSERT_TRUE(again.wait_row(3, "CW "));  // the stored mode is shown
    again.send("Escape");
    ASSERT_TRUE(again.wait_main_menu());
    ASSERT_TRUE(again.quit_from_main_menu());
    EXPECT_EQ(again.exit_line(), "EXIT=0\n");
}
