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

// Runs the program with -t, which writes the log as text and needs no terminal, hence the
// redirected input. A bad exit code is noted with EXPECT because ASSERT cannot be used in a
// function that returns a value; the lines are returned either way.
std::vector<std::string> export_lines(const TempDir& t, const std::string& name) {
    RunResult r = run("TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " -t " +
                      quoted(t.file("home/TARNIK.DBS")) + " " + quoted(t.file(name)) + " </dev/null 2>/dev/null");
    EXPECT_EQ(r.exit_code, 0);
    return lines_of(read_file(t.file(name)));
}

// Year, month, day and hour of an exported line ("YYMMDD" at column 48, "HH" at 54).
std::tuple<int, int, int, int> date_hour(const std::string& line) {
    // The columns above count from 1 and substr from 0, so column 48 is offset 47. Two-digit years
    // below 50 belong to the 2000s: 49 gives 2049 and 50 gives 1950. The tuple compares year first
    // and hour last.
    const int yy = std::stoi(line.substr(47, 2));
    return {yy < 50 ? 2000 + yy : 1900 + yy, std::stoi(line.substr(49, 2)), std::stoi(line.substr(51, 2)),
            std::stoi(line.substr(53, 2))};
}

}  // namespace

TEST(Program, SortingAShuffledLogThroughLetterS) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        // This first run sets up the home folder. It has to end before the log is written, so that
        // the program is not working on the table at the same time.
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
        // Record numbers start at 1 and the vector at 0, hence n - 1.
        std::vector<std::vector<std::uint8_t>> recs(q.record_count(), std::vector<std::uint8_t>(QSO_DATA_LENGTH));
        for (std::uint32_t n = 1; n <= q.record_count(); ++n) dbf_read(q, n, recs[n - 1].data());
        // The whole table is in memory by now, so writing it back in a new order overwrites
        // nothing still needed. The fixed seed repeats the same order on each run with the same
        // standard library.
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
    // Compares neighbours down to the hour; lines of the same hour pass in either order.
    for (std::size_t i = 1; i < after.size(); ++i) ASSERT_LE(date_hour(after[i - 1]), date_hour(after[i])) << i;
    // With both lists sorted the comparison is about contents alone: a lost, doubled or altered
    // line would show.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

namespace {

// Settings of a home folder: backup at exit on, and the backup state of record 4.
void backup_settings(const std::string& home, std::uint32_t start) {
    // An ASSERT that fails here leaves this helper only; the calling test is marked as failed but
    // goes on.
    DbfTable s;
    ASSERT_EQ(dbf_open(home + "/TARNIK.SET", s), err::OK);
    ASSERT_EQ(dbf_write_bytes(s, 1, "*", 47, 1), err::OK);
    char state[10] = {'B', '\0', '2', '0', '0', '\0'};
    // Stores the start number in four bytes, lowest first: 1 becomes 1, 0, 0, 0, and 300 would
    // become 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i) state[6 + i] = static_cast<char>((start >> (8 * i)) & 0xFF);
    ASSERT_EQ(dbf_write_bytes(s, 4, state, 1, 10), err::OK);
    ASSERT_EQ(dbf_close(s), err::OK);
}

// Escape, y to the quit box: the backup dialog comes up.
bool quit_to_backup_dialog(const TmuxSession& p) {
    // Waits for the box before answering it. On a missing screen it returns false, so the caller
    // can stop before sending keys to the wrong place.
    p.send("Escape");
    if (!p.wait_row(20, s8(u8"終了しますか？  y/n"))) return false;
    p.send("y");
    return p.wait_row(5, s8(u8"バックアップ開始番号"));
}

// Leaves a home folder with its settings and no program running, so that a test can then change
// the files directly.
void fresh_home(const TempDir& t, const char* tag) {
    TmuxSession p(t, tag);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.answer_fresh_start());
    ASSERT_TRUE(p.wait_main_menu());
    ASSERT_TRUE(p.quit_from_main_menu());
}

}  // namespace

TEST(Program, BackupAtExitIntoThreeFilesAndRestoreIntoAFreshHome) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t, u;
    fresh_home(t, "-fresh");
    const std::string home = t.file("home");
    ASSERT_EQ(synthetic::write_log(home, 13000, 23), err::OK);
    for (const char* x : {"/TARNIK.DX0", "/TARNIK.DX1"}) platform::vfs().remove(home + x);
    backup_settings(home, 1);
    // Taken before the backup as the reference for the restored log.
    const std::vector<std::string> original = export_lines(t, "original.txt");
    {
        TmuxSession p(t, "-backup");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(quit_to_backup_dialog(p));
        p.send("Enter");  // the start number as it stands: 1
        // One prompt comes for each file, and its number must be seen before the key is sent, or a
        // key could answer the wrong prompt.
        for (const char8_t* disk : {u8"１枚目", u8"２枚目", u8"３枚目"}) {
            ASSERT_TRUE(p.wait_row(8, s8(disk))) << s8(disk);
            p.send("Space");
        }
        ASSERT_TRUE(p.wait_for_exit());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }
    // The backup drive B stands for the home folder here: three files of 202-byte lines.
    const std::string files[] = {home + "/BAK0001.TXT", home + "/BAK0002.TXT", home + "/BAK0003.TXT"};
    // 13,000 records at up to 6,000 a file make 6,000 + 6,000 + 1,000, so the first two files have
    // 1,212,000 bytes and the last 202,000.
    EXPECT_EQ(read_file(files[0]).size(), 6000u * 202);
    EXPECT_EQ(read_file(files[1]).size(), 6000u * 202);
    EXPECT_EQ(read_file(files[2]).size(), 1000u * 202);

    // A fresh home folder with the three disks' files; the restore from the dialog at exit.
    fresh_home(u, "-fresh2");
    const std::string home2 = u.file("home");
    for (int k = 0; k < 3; ++k) {
        const std::string bytes = read_file(files[k]);
        int e = 0;
        // Cutting off the first home's length leaves a name such as "/BAK0001.TXT", which is then
        // put behind the second home.
        platform::File f = platform::File::open(home2 + files[k].substr(home.size()), platform::OpenMode::Create, e);
        ASSERT_TRUE(f.write_at(0, bytes.data(), bytes.size()).ok());
        ASSERT_TRUE(f.close().ok());
    }
    // The second home needs the same settings, or quitting would not bring up the dialog from
    // which the restore starts.
    backup_settings(home2, 1);
    {
        TmuxSession p(u, "-restore");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(quit_to_backup_dialog(p));
        // Shift+Home turns the backup dialog to the restore, which asks for a yes of its own.
        p.send("S-Home");
        ASSERT_TRUE(p.wait_row(8, s8(u8"データのリストアを行いますか？")));
        p.send("y");
        // The restore goes on asking after the third file, so Escape at the fourth prompt is what
        // ends it.
        for (const char8_t* disk : {u8"１枚目", u8"２枚目", u8"３枚目", u8"４枚目"}) {
            ASSERT_TRUE(p.wait_row(3, s8(disk))) << s8(disk);
            p.send(std::u8string(disk) == u8"４枚目" ? "Escape" : "Space");  // no fourth disk
        }
        ASSERT_TRUE(p.wait_for_exit());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }
    // Compared without sorting: the records must also come back in their old order.
    EXPECT_EQ(export_lines(u, "restored.txt"), original);
}

TEST(Program, DeletingThreeQsosPacksTheLogWhenTheScreenIsLeft) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    fresh_home(t, "-fresh");
    const std::string home = t.file("home");
    ASSERT_EQ(synthetic::write_log(home, 8, 5), err::OK);
    for (const char* x : {"/TARNIK.DX0", "/TARNIK.DX1"}) platform::vfs().remove(home + x);
    const std::vector<std::string> before = export_lines(t, "before.txt");
    {
        TmuxSession p(t, "-delete");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        p.send("d");
        ASSERT_TRUE(p.wait_row(21, s8(u8"D. ＱＳＯデータの削除")));
        p.send("d");
        // The numbers are those of the log before the first deletion. They stay valid because
        // records keep their places until the screen is left; packing at once would turn the old
        // record 5 into 4 after record 2 had gone.
        for (const char* n : {"2", "5", "7"}) {
            ASSERT_TRUE(p.wait_row(10, s8(u8"削除するレコードナンバーを指定してください.")));
            ASSERT_TRUE(p.cursor_at(20, 12));
            p.send(std::string(n) + " Enter");
            ASSERT_TRUE(p.wait_row(17, s8(u8"以下を削除します。よろしいですか？")));
            p.send("y");
            ASSERT_TRUE(p.wait_row(23, std::string("No ") + n));
        }
        // The number field must have the cursor again, so that Escape leaves the screen and does
        // not answer something else.
        ASSERT_TRUE(p.cursor_at(20, 12));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        // 8 - 3 = 5 records on the status line show that the log has been packed by the time the
        // menu is back.
        ASSERT_TRUE(p.wait_row(15, s8(u8"レコード件数 5件")));
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    const std::vector<std::string> after = export_lines(t, "after.txt");
    // Deleting records 2, 5 and 7 takes out indexes 1, 4 and 6; the rest keep their order.
    EXPECT_EQ(after, (std::vector<std::string>{before[0], before[2], before[3], before[5], before[7]}));
}
