// The built program in a tmux pane: a shuffled log of 3,000 QSOs sorted through menu letter S;
// the export afterwards is in date and time order and holds the same lines as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "platform/file.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<std::string> export_lines(const TempDir& t, const std::string& name) {
    RunResult r = run("TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " -t " +
                      quoted(t.file("home/TARNIK.DBS")) + " " + quoted(t.file(name)) + " </dev/null 2>/dev/null");
    EXPECT_EQ(r.exit_code, 0);
    return lines_of(read_file(t.file(name)));
}

// Year, month, day and hour of an exported line ("YYMMDD" at column 48, "HH" at 54).
std::tuple<int, int, int, int> date_hour(const std::string& line) {
    const int yy = std::stoi(line.substr(47, 2));
    return {yy < 50 ? 2000 + yy : 1900 + yy, std::stoi(line.substr(49, 2)), std::stoi(line.substr(51, 2)),
            std::stoi(line.substr(53, 2))};
}

}  // namespace

TEST(Program, SortingAShuffledLogThroughLetterS) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession p(t, "-fresh");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.answer_fresh_start());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    // A log of 3,000 QSOs in shuffled order; start-up rebuilds its indexes.
    const std::string home = t.file("home");
    ASSERT_EQ(synthetic::write_log(home, 3000, 17), err::OK);
    {
        DbfTable q;
        ASSERT_EQ(dbf_open(home + "/TARNIK.DBS", q), err::OK);
        std::vector<std::vector<std::uint8_t>> recs(q.record_count(), std::vector<std::uint8_t>(QSO_DATA_LENGTH));
        for (std::uint32_t n = 1; n <= q.record_count(); ++n) dbf_read(q, n, recs[n - 1].data());
        std::shuffle(recs.begin(), recs.end(), std::mt19937(8));
        for (std::uint32_t n = 1; n <= q.record_count(); ++n) dbf_write(q, n, recs[n - 1].data());
        ASSERT_EQ(dbf_close(q), err::OK);
    }
    for (const char* x : {"/TARNIK.DX0", "/TARNIK.DX1"}) platform::vfs().remove(home + x);
    std::vector<std::string> before = export_lines(t, "before.txt");
    ASSERT_EQ(before.size(), 3000u);
    {
        TmuxSession p(t, "-sort");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        p.send("s");
        ASSERT_TRUE(p.wait_row(19, s8(u8"実行してよろしいですか？")));
        p.send("y");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }
    std::vector<std::string> after = export_lines(t, "after.txt");
    ASSERT_EQ(after.size(), 3000u);
    for (std::size_t i = 1; i < after.size(); ++i) ASSERT_LE(date_hour(after[i - 1]), date_hour(after[i])) << i;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}
