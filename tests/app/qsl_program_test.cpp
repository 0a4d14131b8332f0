// Menu Q and menu M of the built program in tmux, on a log of 500 QSOs: labels to the default
// PDF sink mark exactly the printed QSOs, ESC in a confirmed run leaves the rest unmarked, and
// the not-received list goes to a text file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<QsoRecord> read_log(const std::string& path) {
    std::vector<QsoRecord> out;
    DbfTable t;
    if (dbf_open(path, t, DbfAccess::ReadOnly) != 0) return out;
    std::vector<std::uint8_t> data(t.data_length());
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        if (dbf_read(t, n, data.data()) != 0) break;
        QsoRecord q;
        qso_unpack(data.data(), q);
        out.push_back(q);
    }
    dbf_close(t);
    return out;
}

bool printable(const QsoRecord& q) { return q.qsl[0] != 'N' && q.qsl[1] == ' '; }

// Types into a field once the cursor stands on it.
bool type_at(const TmuxSession& tm, int col, int row, const std::string& keys) {
    if (!wait_until([&] { return tm.cursor_at(col, row); })) return false;
    tm.send(keys);
    return true;
}

}  // namespace

TEST(QslProgram, LabelsMarkThePrintedQsosAndTheCheckListGoesToAFile) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession fresh(t, "-fresh");
        ASSERT_TRUE(fresh.started());
        ASSERT_TRUE(fresh.answer_fresh_start());
        ASSERT_TRUE(fresh.wait_main_menu());
        ASSERT_TRUE(fresh.quit_from_main_menu());
    }
    const std::string home = t.file("home");
    ASSERT_TRUE(file_exists(home + "/SAMPLE.QSL"));
    ASSERT_TRUE(file_exists(home + "/SAMPLE.CFG"));
    ASSERT_EQ(synthetic::write_log(home, 500, 18), 0);
    std::remove((home + "/TARNIK.DX0").c_str());
    std::remove((home + "/TARNIK.DX1").c_str());
    const std::vector<QsoRecord> before = read_log(home + "/TARNIK.DBS");
    ASSERT_EQ(before.size(), 500u);

    TmuxSession tm(t, "-qsl");
    ASSERT_TRUE(tm.started());
    ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }, 60000));

    // Labels for 481-500, QSOs not yet issued, record order, no confirmation.
    tm.send("Q");
    ASSERT_TRUE(tm.wait_row(2, s8(u8"ＲＩＧ・ＡＮＴ等を設定してください")));
    tm.send("Tab");
    ASSERT_TRUE(type_at(tm, 29, 17, "481"));
    tm.send("Enter");
    ASSERT_TRUE(wait_until([&] { return tm.row_has(4, "481"); }));
    tm.send("Enter");  // leaves the record browser on 481
    ASSERT_TRUE(type_at(tm, 45, 17, "Enter"));
    for (int row : {19, 20, 21}) ASSERT_TRUE(type_at(tm, 65, row, "Enter"));
    ASSERT_TRUE(tm.wait_row(25, s8(u8"印刷しました")));
    // The next start offered is the record after the last one printed.
    int last = 0;
    for (int n = 481; n <= 500; ++n)
        if (printable(before[static_cast<std::size_t>(n - 1)])) last = n;
    ASSERT_GT(last, 0);
    ASSERT_TRUE(wait_until([&] { return tm.row_has(17, "[" + std::to_string(last + 1)); }));

    // A confirmed run over 401-480: two labels confirmed, the third, then ESC at the fourth.
    ASSERT_TRUE(type_at(tm, 29, 17, "401"));
    tm.send("Enter");
    ASSERT_TRUE(wait_until([&] { return tm.row_has(4, "401"); }));
    tm.send("Enter");
    ASSERT_TRUE(type_at(tm, 45, 17, "480"));
    tm.send("Enter");
    ASSERT_TRUE(type_at(tm, 65, 19, "Enter"));
    ASSERT_TRUE(type_at(tm, 65, 20, "Enter"));
    ASSERT_TRUE(type_at(tm, 65, 21, "K"));  // a full one-character field is left at once
    // Each confirmation when its QSO is shown (the remaining count on row 4) with the band
    // choice: Return for the first three printable QSOs, ESC at the fourth.
    std::vector<int> printable_records;
    for (int n = 401; n <= 480 && printable_records.size() < 4; ++n)
        if (printable(before[static_cast<std::size_t>(n - 1)])) printable_records.push_back(n);
    ASSERT_EQ(printable_records.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        // Row 4 ends with the count of QSOs still to come (the screen's rows are trimmed).
        const std::string remaining = s8(u8"残り:") + std::to_string(481 - printable_records[k]);
        ASSERT_TRUE(wait_until([&] {
            const std::string row4 = tm.screen()[3];
            return row4.size() >= remaining.size() &&
                   row4.compare(row4.size() - remaining.size(), remaining.size(), remaining) == 0 &&
                   tm.row_has(24, s8(u8"【リターンで印字"));
        })) << k
            << " record " << printable_records[k] << "\n"
            << tm.joined_text();
        tm.send(k < 3 ? "Enter" : "Escape");
    }
    ASSERT_TRUE(tm.wait_row(25, s8(u8"印刷しました")));
    ASSERT_TRUE(type_at(tm, 29, 17, "Escape"));
    ASSERT_TRUE(tm.wait_main_menu());

    const std::vector<QsoRecord> after = read_log(home + "/TARNIK.DBS");
    ASSERT_EQ(after.size(), 500u);
    int confirmed = 0;
    for (std::size_t i = 0; i < 500; ++i) {
        const int n = static_cast<int>(i + 1);
        bool marked = false;
        if (n >= 481) marked = printable(before[i]);
        if (n >= 401 && n <= 480 && printable(before[i]) && confirmed < 2) {
            marked = true;
            ++confirmed;
        }
        EXPECT_EQ(after[i].qsl[1], marked ? '*' : before[i].qsl[1]) << "record " << n;
    }
    EXPECT_EQ(confirmed, 2);
    EXPECT_FALSE(run("ls " + quoted(home + "/PRINT") + "/JOB-*.PDF").out.empty());

    // Menu M: the not-received list into LOGLST.TXT of the home folder.
    tm.send("M");
    ASSERT_TRUE(tm.wait_row(11, s8(u8"R. ＱＳＬ未着確認")));
    tm.send("R");
    ASSERT_TRUE(tm.wait_row(7, s8(u8"出 力 先")));
    tm.send("F");
    ASSERT_TRUE(type_at(tm, 40, 9, "Enter"));
    ASSERT_TRUE(wait_until([&] { return tm.screen_has(s8(u8"これで最後です")); }));
    tm.send("Enter");
    ASSERT_TRUE(tm.wait_main_menu());
    int not_received = 0;
    for (const QsoRecord& q : after) not_received += q.qsl[0] != 'N' && q.qsl[2] == ' ';
    int listed = 0;
    for (const std::string& line : lines_of(read_file(home + "/LOGLST.TXT")))
        listed += !line.empty() && line[0] >= '0' && line[0] <= '9';
    EXPECT_EQ(listed, not_received);
    EXPECT_GT(listed, 0);

    ASSERT_TRUE(tm.quit_from_main_menu());
    EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
}
