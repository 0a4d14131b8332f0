// The built program in a tmux pane of 80x25: a QSO logged, then corrected through ↑ in the
// call-sign step (name and call sign) and its card marked received; after the run the export,
// the call-sign index and the backup start number show the correction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "settings/backup_state.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

TEST(Program, CorrectionThroughArrowUpAndTheQslMarkInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession p(t, "-browse");
        ASSERT_TRUE(p.started());
        // A fresh home folder: the settings and master files, then the QSO table, are made.
        ASSERT_TRUE(p.answer_fresh_start());
        ASSERT_TRUE(p.wait_main_menu());

        // A QSO: the call sign, then straight to the confirmation.
        p.send("a");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("JA1ABC Enter");
        ASSERT_TRUE(p.cursor_at(12, 8));
        p.send("F1");
        ASSERT_TRUE(p.wait_row(16, s8(u8"データを登録します")));
        p.send("Enter");
        ASSERT_TRUE(p.wait_row(15, s8(u8"レコード件数 1件")));

        // ↑: the newest QSO in the browser.
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("Up");
        ASSERT_TRUE(p.wait_row(18, s8(u8"キーで前後")));
        EXPECT_TRUE(p.row_has(4, s8(u8"修 正")));
        EXPECT_TRUE(p.row_has(8, "JA1ABC"));

        // f･8: the name; f･2 from there: the call sign; f･1: the question.
        p.send("F8");
        ASSERT_TRUE(p.cursor_at(17, 10));
        p.send("TARO F2");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("JA1XYZ F1");
        ASSERT_TRUE(p.wait_row(18, s8(u8"登録してよろしいですか？")));
        p.send("y");
        ASSERT_TRUE(p.wait_row(18, s8(u8"キーで前後")));
        EXPECT_TRUE(p.row_has(8, "JA1XYZ"));
        EXPECT_TRUE(p.row_has(10, "TARO"));

        // INS ([f11]): the card received.
        p.send("IC");
        ASSERT_TRUE(p.wait_row(13, "RCV .*"));

        p.send("Escape");  // out of the browser, back in the call-sign step
        ASSERT_TRUE(p.wait_row(15, s8(u8"レコード件数 1件")));
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("Escape");  // leave the entry screen
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }

    const std::string table = t.file("home/TARNIK.DBS");
    RunResult exp = run("TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " -t " + quoted(table) +
                        " " + quoted(t.file("out.txt")) + " </dev/null 2>/dev/null");
    ASSERT_EQ(exp.exit_code, 0);
    const std::vector<std::string> lines = lines_of(read_file(t.file("out.txt")));
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_GE(lines[0].size(), 64u);
    EXPECT_EQ(lines[0].substr(0, 7), "JA1XYZ ");
    EXPECT_EQ(lines[0].substr(32, 12), "TARO        ");
    EXPECT_EQ(lines[0][46], '*');  // RCV

    IndexFile calls;
    ASSERT_EQ(ndx_open(t.file("home/TARNIK.DX0"), calls), err::OK);
    EXPECT_EQ(ndx_first(calls), 1u);
    EXPECT_EQ(ndx_current_key(calls), "JA1XYZ");
    EXPECT_EQ(ndx_next(calls), 0u);  // the old key is gone
    EXPECT_EQ(ndx_close(calls), err::OK);

    // The log was never backed up: settings record 4 still says so, and its first backup starts
    // at 1 whatever was changed.
    DbfTable set;
    ASSERT_EQ(dbf_open(t.file("home/TARNIK.SET"), set, DbfAccess::ReadOnly), err::OK);
    std::vector<char> record(set.data_length());
    ASSERT_EQ(dbf_read(set, SETTINGS_BACKUP_RECORD, record.data()), err::OK);
    EXPECT_TRUE(backup_never_made(record.data()));
    dbf_close(set);
}
