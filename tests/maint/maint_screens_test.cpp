// The maintenance screens driven through the headless console.
#include "maint_test_support.h"

#include "console/key_codes.h"
#include "maint/backup_ops.h"
#include "db/master_record.h"
#include "maint/maint_screens.h"
#include "platform/headless_terminal.h"
#include "support/headless_console.h"
#include "support/file_text.h"
#include "support/pass_through_vfs.h"
#include "support/synthetic_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace tarnik::testing {
namespace {

using namespace maint;

void write_text(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ScreenTest : public ::testing::Test {
protected:
    HeadlessConsole hc;
    MaintLog log{6};
    TempDir disk;
    MaintContext ctx;
    void SetUp() override {
        ctx.files = log.files;
        ctx.drive_folder = [this](char) { return disk.path(); };
        ctx.open_data_files = {log.paths.qso_table, log.paths.companion};
    }
    void type(std::string_view text) {
        for (char c : text) hc.type_keys({static_cast<KeyCode>(static_cast<unsigned char>(c))});
    }
    // Runs a screen until the script runs out; true when it returned by itself.
    template <class F>
    bool run_until_keys_end(F f) {
        try {
            f();
            return true;
        } catch (const platform::KeyScriptExhausted&) {
            return false;
        }
    }
};

TEST_F(ScreenTest, MenuCursorWrapsAndSwitchesColumns) {
    // Item 4 (G) and the other column: 4 + 5 is capped at 8 (T); Return asks to confirm T.
    hc.type_keys({KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_RIGHT, KEY_RETURN});
    EXPECT_FALSE(run_until_keys_end([&] { maintenance_menu(ctx); }));
    EXPECT_NE(hc.row_text(18).find(u8"TARNIK.MSTのＱＴＨをTARNIK.DBRに転送します"), std::u8string::npos);
    EXPECT_NE(hc.row_text(20).find(u8"実施してよろしいですか？"), std::u8string::npos);
}

TEST_F(ScreenTest, MenuItemSevenMovesToItemTwoAndEscLeaves) {
    // ↑ from item 0 wraps to item 8; ↑ once more is item 7 (O); → goes to item 2 (M).
    hc.type_keys({KEY_ARROW_UP, KEY_ARROW_UP, KEY_ARROW_RIGHT});
    EXPECT_FALSE(run_until_keys_end([&] { maintenance_menu(ctx); }));
    EXPECT_EQ(hc.attr_at(20, 6), 0xA5);  // "M. マスターデータ追加訂正削除" current
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { maintenance_menu(ctx); }));
}

TEST_F(ScreenTest, DeclinedTaskChangesNothing) {
    const auto before = log.lines();
    hc.type_keys({'X', 'C', 'n', KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { maintenance_menu(ctx); }));
    EXPECT_EQ(log.lines(), before);
}

TEST_F(ScreenTest, DeletingTwoRecordsPacksWhenTheScreenIsLeft) {
    const auto before = log.lines();
    // Each round ends with a pause and a new round, both flushing the type-ahead.
    hc.type_keys({'3', KEY_RETURN, 'y'});
    hc.push_idle();
    hc.type_keys({'5', KEY_RETURN, 'y'});
    hc.push_idle();
    hc.type_keys({'9', KEY_RETURN});  // past the end: the message, nothing deleted
    hc.push_idle();
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { delete_qsos(ctx); }));
    EXPECT_EQ(log.qso.record_count(), 4u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{before[0], before[1], before[3], before[5]}));
    EXPECT_EQ(log.renumbered_from, 3u);
}

// Two records marked and the run dies before the screen is left: neither mark reached the
// table, so the log is whole as it was (the pack takes the marks all at once).
TEST_F(ScreenTest, MarksNotYetPackedNeverReachTheTable) {
    const auto before = log.lines();
    const std::vector<char> file = [&] {
        std::string t = read_whole_file(log.paths.qso_table);
        return std::vector<char>(t.begin(), t.end());
    }();
    hc.type_keys({'3', KEY_RETURN, 'y'});
    hc.push_idle();
    hc.type_keys({'5', KEY_RETURN, 'y'});
    EXPECT_FALSE(run_until_keys_end([&] { delete_qsos(ctx); }));
    const std::string now = read_whole_file(log.paths.qso_table);
    EXPECT_EQ(std::vector<char>(now.begin(), now.end()), file);
    EXPECT_EQ(log.lines(), before);
}

TEST_F(ScreenTest, WrongRecordNumberIsRefused) {
    hc.type_keys({'7', KEY_RETURN});
    hc.push_idle();
    hc.type_keys({'0', KEY_RETURN});
    hc.push_idle();
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { delete_qsos(ctx); }));
    EXPECT_EQ(hc.bells(), 2);  // "  ナンバーの指定が違います  \a" twice
    EXPECT_EQ(log.qso.record_count(), 6u);
}

TEST_F(ScreenTest, SortAsksThenSorts) {
    log.add("JA1OLD", 1980, 1, 1, 0, 0);
    hc.type_keys({'y'});
    EXPECT_TRUE(run_until_keys_end([&] { sort_by_date_time(ctx); }));
    std::uint8_t d[QSO_DATA_LENGTH];
    dbf_read(log.qso, 1, d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 6), "JA1OLD");
}

TEST_F(ScreenTest, JoinWithTheCheckTwiceAddsNothingTheSecondTime) {
    ASSERT_EQ(synthetic::write_log(disk.path(), 4, 77), err::OK);
    // Drives, the default range (1 to 4), C; the key after "完 了"; and once more.
    for (int round = 0; round < 2; ++round) {
        hc.type_keys({'B', 'B', KEY_RETURN, KEY_RETURN, 'C'});
        for (int i = 0; i < 5; ++i) hc.push_idle();  // the join polls for ESC before each QSO
        hc.type_keys({' '});
        hc.push_idle();
    }
    hc.type_keys({KEY_ESC});
    std::vector<std::u8string> counts;  // shown with "完 了", once a round
    hc.console.idle_hook = [&] {
        if (hc.row_text(18).find(u8"完 了") == std::u8string::npos) return;
        const std::u8string t = hc.text_at(21, 20, 40);
        if (counts.empty() || counts.back() != t) counts.push_back(t);
    };
    const bool ended = run_until_keys_end([&] { join_qso_data(ctx); });
    for (int r = 1; r <= 25 && !ended; ++r) {
        const std::u8string t = hc.row_text(r);
        ADD_FAILURE() << std::string(t.begin(), t.end());
    }
    EXPECT_EQ(log.qso.record_count(), 10u);
    EXPECT_EQ(log.comp.entry_count(), 10u);
    EXPECT_EQ(counts, (std::vector<std::u8string>{u8"4 件を追加しました（重複 0 件をスキップ）",
                                                  u8"0 件を追加しました（重複 4 件をスキップ）"}));
}

TEST_F(ScreenTest, JoinRefusesTheOpenDataFiles) {
    ctx.drive_folder = [this](char) { return log.dir.path(); };
    hc.type_keys({'C', 'C'});
    for (int i = 0; i < 3; ++i) hc.push_idle();
    hc.type_keys({KEY_ESC});
    std::u8string hint;  // while the drives are asked again
    hc.console.idle_hook = [&] {
        if (hc.bells() == 1) hint = hc.text_at(16, 10, 64);
    };
    EXPECT_TRUE(run_until_keys_end([&] { join_qso_data(ctx); }));
    EXPECT_EQ(hc.bells(), 1);  // " データドライブは指定できません ！ \a"
    EXPECT_EQ(hint.substr(0, hint.find_last_not_of(u8' ') + 1),
              u8"C: は環境変数 TARNIK_DRIVE_C のフォルダ（未設定はホーム）");
    EXPECT_EQ(log.qso.record_count(), 6u);
}

TEST_F(ScreenTest, BackupAtExitWritesTheDiskAndRemembersTheLastQso) {
    BackupSettings s;
    s.start = 1;
    s.batch = "0  ";                  // used as 1
    hc.type_keys({KEY_RETURN, ' '});  // leave the start number; disk 1 is in
    EXPECT_TRUE(run_until_keys_end([&] { EXPECT_TRUE(backup_at_exit(ctx, s)); }));
    struct stat st {};
    ASSERT_EQ(::stat(backup_file_name(disk.path(), 1).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 6 * 202);
    EXPECT_EQ(s.start, 6u);
}

TEST_F(ScreenTest, RestoreFromTheDialogGivesBackTheBackedUpLog) {
    ASSERT_TRUE(backup_log(log.qso, log.comp, disk.path(), 1, 200, 0, {}).complete);
    const auto before = log.lines();
    log.add("JA9NEW", 2024, 1, 1, 0, 0);
    BackupSettings s;
    // SHIFT+HOME in the start-number field, Y; disk 1, then ESC at the prompt for disk 2.
    hc.push_idle();
    hc.push_key(KEY_HOME_CLR, true);
    hc.type_keys({'y', ' ', KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { EXPECT_FALSE(backup_at_exit(ctx, s)); }));
    EXPECT_EQ(log.lines(), before);
    EXPECT_EQ(log.replaced, 1);
}

// Disk 1 whole, disk 2 torn by a full disk: ESC at the refusal leaves the log as it was,
// never a log of the first disk's QSOs alone.
TEST_F(ScreenTest, RestoreStoppedAtARefusedDiskLeavesTheLog) {
    ASSERT_TRUE(backup_log(log.qso, log.comp, disk.path(), 1, 200, 0, {}).complete);
    const std::string one = read_whole_file(backup_file_name(disk.path(), 1));
    ASSERT_EQ(one.size(), 6u * 202);
    std::string full;
    for (int i = 0; i < 1000; ++i) full += one;  // 6000 lines: the set goes on
    write_text(backup_file_name(disk.path(), 1), full);
    write_text(backup_file_name(disk.path(), 2), one + one.substr(0, 100));
    const auto before = log.lines();
    BackupSettings s;
    hc.push_idle();
    hc.push_key(KEY_HOME_CLR, true);
    hc.type_keys({'y', ' ', ' ', KEY_ESC, ' '});
    EXPECT_TRUE(run_until_keys_end([&] { EXPECT_FALSE(backup_at_exit(ctx, s)); }));
    EXPECT_NE(hc.row_text(5).find(u8"データは元のままです"), std::u8string::npos);
    EXPECT_EQ(log.lines(), before);
    EXPECT_EQ(log.replaced, 0);
}

TEST_F(ScreenTest, OptimisationThroughTheMenuKeepsTheTexts) {
    // Dead space: longer texts moved to the end of the companion file.
    for (std::uint32_t n : {2u, 4u}) {
        std::uint8_t d[QSO_DATA_LENGTH];
        dbf_read(log.qso, n, d);
        QsoRecord r;
        qso_unpack(d, r);
        ASSERT_EQ(companion_rewrite(log.comp, companion_build("A MUCH LONGER PLACE NAME HERE", "R", ""), r.ofs),
                  err::OK);
        const auto p = qso_pack(r);
        dbf_write(log.qso, n, p.data());
    }
    dbf_commit(log.qso);
    companion_commit(log.comp);
    const auto before = log.lines();
    std::uint64_t size_before = 0, size_after = 0;
    log.comp.file.size(size_before);
    hc.type_keys({'O', 'y'});
    hc.push_idle();  // the completion message stands for two seconds
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { maintenance_menu(ctx); }));
    log.comp.file.size(size_after);
    EXPECT_LT(size_after, size_before);
    EXPECT_EQ(log.lines(), before);
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST_F(ScreenTest, MasterMaintenanceAddsACodeThatLandsInCodeOrder) {
    // Code 123456, not listed: add it as a ward named "NEWWARD".
    hc.push_idle();  // the screen flushes the type-ahead as it opens
    type("123456");  // six characters end the field
    hc.type_keys({'y'});
    type("NEWWARD");
    hc.type_keys({KEY_RETURN});
    type("6");  // the one-digit kind ends its field
    hc.type_keys({KEY_RETURN, KEY_RETURN, 'y'});
    hc.push_idle();
    hc.push_idle();
    hc.type_keys({KEY_ESC});
    const std::uint32_t count = log.master.record_count();
    EXPECT_TRUE(run_until_keys_end([&] { master_maintenance(ctx); }));
    ASSERT_EQ(log.master.record_count(), count + 1);
    std::string prev;
    bool found = false;
    std::uint8_t d[MASTER_DATA_LENGTH];
    for (std::uint32_t n = 1; n <= log.master.record_count(); ++n) {
        dbf_read(log.master, n, d);
        const std::string code(reinterpret_cast<char*>(d), 6);
        EXPECT_LE(prev, code);
        if (code == "123456") {
            found = true;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(d) + 6, 7), "NEWWARD");
            EXPECT_EQ(d[40], '6');
        }
        prev = code;
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(log.slots.hide_master_entries);
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST_F(ScreenTest, MasterMaintenanceCorrectsAPlaceNameInPlace) {
    std::uint8_t d[MASTER_DATA_LENGTH];
    dbf_read(log.master, 1, d);
    const std::string code(reinterpret_cast<char*>(d), 6);
    hc.push_idle();  // the screen flushes the type-ahead as it opens
    type(code);
    hc.type_keys({KEY_RETURN});
    // S: CODE unchanged (Return), QTH retyped, then f･1 ends the fields; confirm.
    hc.type_keys({'S', KEY_RETURN});
    hc.type_keys({KEY_CTRL_A});
    type("RENAMED");
    hc.type_keys({KEY_F1, 'y'});
    hc.push_idle();
    hc.type_keys({'Q'});
    hc.push_idle();
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { master_maintenance(ctx); }));
    dbf_read(log.master, 1, d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d) + 6, 7), "RENAMED");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 6), code);
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST_F(ScreenTest, EveryOneShotTaskRunsAfterItsConfirmationAndLeavesTheFilesConsistent) {
    bool restarted = false;
    ctx.files.counting_restarts = [&] { restarted = true; };
    for (KeyCode task : {'W', 'Q', 'J', 'G', 'T'}) {
        hc.type_keys({task, 'y'});
        hc.push_idle();
    }
    hc.type_keys({'X', 'D', 'y'});
    hc.push_idle();
    hc.type_keys({KEY_ESC});
    const std::uint32_t master_before = log.master.record_count();
    EXPECT_TRUE(run_until_keys_end([&] { maintenance_menu(ctx); }));
    EXPECT_TRUE(restarted);
    EXPECT_LE(log.master.record_count(), master_before);
    for (std::uint32_t n = 1; n <= log.master.record_count(); ++n) {
        std::uint8_t d[MASTER_DATA_LENGTH];
        dbf_read(log.master, n, d);
        EXPECT_LT(d[0], '5');  // X with D took the DX entries out
    }
    log.close();
    EXPECT_TRUE(log.clean());
}

// Every task that ran through says so; the screen is read while the message stands.
TEST_F(ScreenTest, TasksAndTheDeletionEndWithACompletionMessage) {
    std::vector<std::u8string> shown;  // each message once while it stands
    hc.console.sleep_ms = [&](int ms) {
        for (int row : {16, 18}) {
            const std::u8string t = hc.row_text(row);
            const std::size_t a = t.find_first_not_of(u8' '), b = t.find_last_not_of(u8' ');
            if (a == std::u8string::npos || t.find(u8"しました") == std::u8string::npos) continue;
            const std::u8string m =
                t.substr(a, b - a + 1) + (hc.row_text(22).find(u8"完 了") != std::u8string::npos ? u8" 完了" : u8"");
            if (shown.empty() || shown.back() != m) shown.push_back(m);
        }
        hc.clock.advance_seconds(ms / 1000.0);
    };
    for (KeyCode task : {'Q', 'O'}) {
        hc.type_keys({task, 'y'});
        hc.push_idle();
    }
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { maintenance_menu(ctx); }));
    EXPECT_EQ(shown, (std::vector<std::u8string>{u8"ｲﾝﾃﾞｯｸｽ(TARNIK.DX0／DX1)を再構築しました 完了",
                                                 u8"TARNIK.DBR のサイズを最適化しました 完了"}));

    shown.clear();
    hc.type_keys({'2', KEY_RETURN, 'y'});
    hc.push_idle();
    hc.type_keys({'2', KEY_RETURN, 'y'});  // the same QSO again
    hc.push_idle();
    hc.type_keys({'4', KEY_RETURN, 'y'});
    hc.push_idle();
    hc.type_keys({KEY_ESC});
    EXPECT_TRUE(run_until_keys_end([&] { delete_qsos(ctx); }));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), u8"2 件のＱＳＯを削除しました　完 了 ！");
    EXPECT_EQ(log.qso.record_count(), 4u);
}

// A disk with no room: free space 0, or every new file's writes refused with ENOSPC.
class FullDisk final : public PassThroughVfs {
public:
    bool no_room = false;
    bool writes_fail = false;      // into new files
    bool all_writes_fail = false;  // into every file
    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override {
        auto inner = platform::posix_vfs().open(path, mode, err);
        if (!inner) return nullptr;
        const bool fresh = mode == platform::OpenMode::Create || mode == platform::OpenMode::CreateNew ||
                           mode == platform::OpenMode::CreatePrivate;
        if (!all_writes_fail && (!fresh || !writes_fail)) return inner;
        struct Refusing final : PassThroughHandle {
            using PassThroughHandle::PassThroughHandle;
            platform::IoStatus write_at(std::uint64_t, const void*, std::size_t) override { return {ENOSPC, 0}; }
        };
        return std::make_unique<Refusing>(std::move(inner));
    }
    int free_space(const std::string& p, std::uint64_t& b) override {
        if (!no_room) return PassThroughVfs::free_space(p, b);
        b = 0;
        return 0;
    }
};

// Every maintenance writer stopped by a full disk says so and names the file it stopped; the
// log stays as it was.
TEST(MaintFullDisk, EveryMessageNamesTheFile) {
    enum class Task { Sort, Menu, Backup, Delete, Join };
    const char8_t* const no_room = u8"作業ドライブの容量が不足です！";
    // fatal: the index rebuild that runs before the task stops the run with the fatal error
    // box, which the main loop gives the file's name.
    const struct {
        const char* name;
        Task task;
        std::vector<KeyCode> keys;
        bool no_room;  // else the writes fail
        const char8_t* message;
        const char* file;  // its name, as the message shows it
        bool fatal = false;
    } cases[] = {
        {"date and time sort, no room", Task::Sort, {}, true, no_room, "TARNIK.DBS"},
        {"date and time sort, writes refused", Task::Sort, {'y'}, false, no_room, "TARNIK.DBS"},
        {"companion optimisation, no room", Task::Menu, {'O', 'y'}, true, no_room, "TARNIK.DBR"},
        {"master marks reset (W)", Task::Menu, {'W', 'y'}, false, no_room, "TARNIK.MST"},
        {"village merge (G)", Task::Menu, {'G', 'y'}, false, nullptr, "TARNIK.DX", true},
        {"DX entries deleted (X D)", Task::Menu, {'X', 'D', 'y'}, false, nullptr, "TARNIK.DX", true},
        {"index rebuild (Q)", Task::Menu, {'Q', 'y'}, false, nullptr, "TARNIK.DX", true},
        {"backup at exit", Task::Backup, {KEY_RETURN, ' '}, false, u8"ディスクがいっぱいです", "BAK"},
        {"delete and pack (D)", Task::Delete, {'3', KEY_RETURN, 'y'}, false, nullptr, "TARNIK.DBS", true},
        {"join (J)", Task::Join, {'B', 'B', KEY_RETURN, KEY_RETURN, 'C'}, false, u8"書き込み失敗", "TARNIK.DBS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessConsole hc;
        MaintLog log{6};
        TempDir disk;
        MaintContext ctx;
        ctx.files = log.files;
        ctx.drive_folder = [&](char) { return disk.path(); };
        ctx.open_data_files = {log.paths.qso_table, log.paths.companion};
        const std::vector<std::string> before = log.lines();
        const std::string master_before = read_whole_file(log.paths.master);
        std::string fatal_where;
        if (c.task == Task::Join) {
            ASSERT_EQ(synthetic::write_log(disk.path(), 4, 77), err::OK);
        }
        FullDisk full;
        full.no_room = c.no_room;
        full.writes_fail = !c.no_room;
        full.all_writes_fail = c.task == Task::Join;  // the join appends to the log's own table
        {
            platform::ScopedVfs use(full);
            if (c.task == Task::Join) {
                // The log's own files opened on the full disk.
                log.close();
                log.open();
            }
            for (KeyCode k : c.keys) hc.type_keys({k});
            if (c.task == Task::Delete) {
                hc.push_idle();
                hc.type_keys({KEY_ESC});  // the screen is left: the pack
            }
            if (c.task == Task::Join)
                for (int i = 0; i < 5; ++i) hc.push_idle();  // the join polls for ESC before each QSO
            BackupSettings s;
            s.start = 1;
            s.batch = "0  ";
            try {
                if (c.task == Task::Sort) sort_by_date_time(ctx);
                else if (c.task == Task::Menu) maintenance_menu(ctx);
                else if (c.task == Task::Delete) delete_qsos(ctx);
                else if (c.task == Task::Join) join_qso_data(ctx);
                else backup_at_exit(ctx, s);
                ADD_FAILURE() << "no message waited for a key";
            } catch (const FatalError& e) {
                fatal_where = e.what();
                EXPECT_TRUE(c.fatal) << "fatal error " << e.code() << ": " << e.what();
            } catch (const platform::KeyScriptExhausted&) {
                // the message stands, waiting for its key
            }
        }
        if (c.fatal) {
            EXPECT_EQ(fatal_where.rfind(log.dir.path(), 0), 0u) << fatal_where;
            EXPECT_NE(fatal_where.find(c.file), std::string::npos) << fatal_where;
            continue;
        }
        std::u8string screen;
        for (int row = 1; row <= 25; ++row) screen += hc.row_text(row) + u8"\n";
        const auto as_string = [](const std::u8string& u) { return std::string(u.begin(), u.end()); };
        EXPECT_NE(screen.find(c.message), std::u8string::npos) << as_string(screen);
        // The file by its whole path, in the line under or over the message.
        const std::string folder = c.task == Task::Backup ? disk.path() : log.dir.path();
        EXPECT_NE(screen.find(u8"（" + as_u8(folder + "/" + c.file)), std::u8string::npos) << as_string(screen);
        EXPECT_EQ(log.lines(), before);
        EXPECT_EQ(read_whole_file(log.paths.master), master_before);
    }
}

}  // namespace
}  // namespace tarnik::testing
