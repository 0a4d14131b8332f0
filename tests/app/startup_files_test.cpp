// Opening the data files at start-up: fresh install, missing, damaged and crashed files, the
// count check, index rebuilds and the lock against a second copy.
#include "app/start_up_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "console/key_codes.h"
#include "db/companion_file.h"
#include "db/companion_journal.h"
#include "db/le_bytes.h"
#include "db/dbf_table.h"
#include "db/integrity_check.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "db/registration_journal.h"
#include "platform/device_error.h"
#include "platform/fault_vfs.h"
#include "platform/file.h"
#include "platform/terminal_signals.h"
#include "startup_test_support.h"
#include "support/headless_console.h"
#include "support/pass_through_vfs.h"

using namespace tarnik;
using tarnik::testing::file_bytes;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::poke_count;
using tarnik::testing::StartUpHome;
using tarnik::testing::write_bytes;

namespace {

std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

bool exists(const std::string& p) { return platform::posix_vfs().exists(p); }

std::string screen_text(const HeadlessConsole& hc) {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += s8(hc.row_text(row));  // long lines wrap on
    return all;
}

// Blanks are not compared: a long line wraps, and a double-width character that does not fit
// in column 80 leaves it blank.
std::string without_blanks(std::string s) {
    std::erase(s, ' ');
    return s;
}
bool screen_has(const HeadlessConsole& hc, const std::u8string& text) {
    return without_blanks(screen_text(hc)).find(without_blanks(s8(text))) != std::string::npos;
}

std::uint32_t table_count(const std::string& path) {
    DbfTable t;
    const ErrorCode c = dbf_open(path, t, DbfAccess::ReadOnly);
    EXPECT_TRUE(c == err::OK || c == err::TABLE_SIZE_MISMATCH);
    const std::uint32_t n = t.record_count();
    dbf_close(t);
    return n;
}

}  // namespace

TEST(StartupFiles, FreshInstallAsksForTheDataThenTheLogAndOpensEverything) {
    HeadlessConsole hc;
    StartUpHome h;
    hc.type_keys({'y', 'y'});
    const OpenOutcome o = open_data_files(h.state);
    ASSERT_EQ(o.result, OpenResult::Opened);
    EXPECT_FALSE(h.state.starting_up);

    for (const char* name : {"TARNIK.SET", "TARNIK.MST", "TARNIK.DBS", "TARNIK.DBR", "TARNIK.DX0", "TARNIK.DX1",
                             "TARNIK.DX2", "TARNIK.DX3", "TARNIK.DX4"})
        EXPECT_TRUE(exists(h.file(name))) << name;
    // The settings of a new station are loaded (both halves), the files and indexes are open.
    EXPECT_EQ(h.state.run.settings.default_mode(), "SSB");
    EXPECT_EQ(h.state.run.settings.work_drive, 'C');
    EXPECT_TRUE(h.state.files.qso.is_open());
    EXPECT_TRUE(h.state.files.companion.is_open());
    EXPECT_GT(h.state.files.master.record_count(), 1000u);
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) EXPECT_TRUE(h.state.files.indexes().slot[k].is_open()) << k;
    EXPECT_EQ(count_index_entries(h.state.files.indexes(), 2), h.state.files.master.record_count());
    EXPECT_EQ(h.state.record_count, 0);
}

TEST(StartupFiles, FreshInstallDeclinedCreatesNothingAndEndsWithCodeOne) {
    HeadlessConsole hc;
    StartUpHome h;
    hc.type_keys({'n'});
    hc.push_idle();
    const SessionEnd end = start_session(h.state);
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_FALSE(end.fatal);
    EXPECT_FALSE(exists(h.file("TARNIK.SET")));
    EXPECT_FALSE(exists(h.file("TARNIK.MST")));
    EXPECT_FALSE(exists(h.file("TARNIK.DBS")));
}

TEST(StartupFiles, MissingQsoTableIsCreatedOnYesAndNothingIsCreatedOnNo) {
    {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(-1);
        hc.type_keys({'n'});
        EXPECT_EQ(open_data_files(h.state).result, OpenResult::Declined);
        EXPECT_TRUE(screen_has(hc, u8"TARNIK.DBSがオープンできません！ 新規作成しますか？ y/n : "));
        EXPECT_FALSE(exists(h.file("TARNIK.DBS")));
        EXPECT_FALSE(exists(h.file("TARNIK.DBR")));
    }
    {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(-1);
        // Indexes of a log that is gone are removed and rebuilt for the new, empty one.
        write_bytes(h.file("TARNIK.DX0"), std::string(1024, 'x'));
        hc.type_keys({'y'});
        ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
        EXPECT_EQ(h.state.files.qso.record_count(), 0u);
        EXPECT_EQ(h.state.files.qso.header.version, DBF_VERSION_OWN);
        EXPECT_EQ(h.state.files.companion.entry_count(), 0u);
        EXPECT_TRUE(h.state.files.indexes().slot[0].is_open());
        EXPECT_EQ(count_index_entries(h.state.files.indexes(), 0), 0u);
    }
}

// A table or companion file that is there but does not open is reported with its name and
// the engine's code; nothing is offered, nothing is written.
TEST(StartupFiles, DamagedQsoTableOrCompanionIsReportedAndLeftAsItIs) {
    struct Case {
        const char* file;
        std::string bytes;
        int code;
    };
    const Case cases[] = {
        {"TARNIK.DBS", std::string("\x55") + std::string(600, '\0'), err::NOT_A_TABLE},  // unknown version
        {"TARNIK.DBS", "\x1a\x7c\x01", err::DB_READ},                                    // header cut short
        {"TARNIK.DBR", std::string(300, 'Q'), err::NOT_A_TABLE},                         // not a companion file
    };
    for (const Case& c : cases) {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(3);
        write_bytes(h.file(c.file), c.bytes);
        const auto before = file_bytes(h.file(c.file));
        hc.type_keys({'y'});  // a "yes" typed ahead must not create anything
        hc.push_idle();
        const SessionEnd end = start_session(h.state);
        EXPECT_EQ(end.exit_code, c.code) << c.file;
        EXPECT_TRUE(end.fatal);
        EXPECT_EQ(file_bytes(h.file(c.file)), before) << c.file;
        EXPECT_EQ(s8(hc.text_at(11, 20, 60)).find(h.file(c.file)), 0u);
        EXPECT_FALSE(screen_has(hc, u8"新規作成しますか"));
    }
}

TEST(StartupFiles, MissingCompanionIsCreatedAndEveryLinkCleared) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(40);
    platform::posix_vfs().remove(h.file("TARNIK.DBR"));
    hc.type_keys({'y'});
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    EXPECT_EQ(h.state.files.companion.entry_count(), 40u);
    for (std::uint32_t n = 1; n <= 40; ++n) {
        std::uint8_t data[QSO_DATA_LENGTH];
        ASSERT_EQ(dbf_read(h.state.files.qso, n, data), err::OK);
        QsoRecord r;
        qso_unpack(data, r);
        EXPECT_EQ(r.ofs, 0u) << n;
    }
    EXPECT_EQ(s8(hc.text_at(2, 59, 14)), "    40 / 40   ");
    EXPECT_EQ(hc.attr_at(2, 59), 0xE1);
}

TEST(StartupFiles, CountCheckForcesTheCompanionCountOnlyOnYes) {
    for (KeyCode answer : {KeyCode('y'), KeyCode('n')}) {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(7);
        poke_count(h.file("TARNIK.DBR"), 5);
        hc.type_keys({answer});
        ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
        EXPECT_TRUE(screen_has(hc, u8" TARNIK.DBS と TARNIK.DBR の登録件数が合いません！"));
        EXPECT_EQ(h.state.files.companion.entry_count(), answer == 'y' ? 7u : 5u);
    }
}

// A crash after records were appended but before the header was stored: the repair is
// offered; without it the run ends and the file is not touched.
TEST(StartupFiles, TableLongerThanItsCountIsRepairedOnlyWhenTheUserAgrees) {
    {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(6);
        poke_count(h.file("TARNIK.DBS"), 4);
        const auto before = file_bytes(h.file("TARNIK.DBS"));
        hc.type_keys({'n'});
        EXPECT_EQ(open_data_files(h.state).result, OpenResult::Declined);
        EXPECT_TRUE(screen_has(hc, u8"TARNIK.DBSの登録件数とファイルの大きさが合いません！ 修復しますか？ y/n : "));
        EXPECT_EQ(file_bytes(h.file("TARNIK.DBS")), before);
    }
    {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(6);
        poke_count(h.file("TARNIK.DBS"), 4);
        hc.type_keys({'y'});
        ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
        EXPECT_EQ(h.state.files.qso.record_count(), 6u);
        EXPECT_EQ(table_count(h.file("TARNIK.DBS")), 6u);
    }
}

// A settings file cut to its first record (the header still counts 31): start-up asks before
// it repairs, says which records were lost, and those take their defaults.
TEST(StartupFiles, ASettingsFileCutShortIsRepairedOnlyOnYesAndTheLostRecordsTakeTheirDefaults) {
    auto cut = [](StartUpHome& h) {
        auto bytes = file_bytes(h.state.paths.settings);
        bytes.resize(bytes.size() - 1 - 30 * SETTINGS_RECORD_LENGTH);  // records 2-31 and the end byte
        write_bytes(h.state.paths.settings, std::string(bytes.begin(), bytes.end()));
        return bytes;
    };
    {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(3);
        const auto before = cut(h);
        hc.type_keys({'n'});
        EXPECT_EQ(open_data_files(h.state).result, OpenResult::Declined);
        EXPECT_TRUE(screen_has(hc, u8"TARNIK.SETの登録件数とファイルの大きさが合いません！ 修復しますか？ y/n : "));
        EXPECT_EQ(file_bytes(h.state.paths.settings), before);
    }
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(3);
    cut(h);
    hc.type_keys({'y', KeyCode(0x0D)});
    h.state.starting_up = true;
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    EXPECT_TRUE(screen_has(hc, u8"設定レコード 2-31 (30 件) は読めないので初期値に戻しました"));
    close_all_files(h.state);
    EXPECT_EQ(table_count(h.state.paths.settings), SETTINGS_MIN_RECORDS);
    EXPECT_EQ(h.state.run.settings.function_key_text(1).substr(0, 8), "TNX QSO;");  // record 2's default
    const CheckReport r = check_data_folder(check_paths_of(h.file("TARNIK")));
    EXPECT_TRUE(r.clean()) << check_report_text(r);
}

// A table that lost its tail inside the records it counts: the repair keeps every whole
// record, cuts the torn one, says how many were lost, and the log opens.
TEST(StartupFiles, ATableCutInsideItsRecordsIsRepairedToItsWholeRecords) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(6);
    auto bytes = file_bytes(h.file("TARNIK.DBS"));
    bytes.resize(QSO_HEADER_LENGTH + 4 * QSO_RECORD_LENGTH + 20);  // into record 5 of 6
    write_bytes(h.file("TARNIK.DBS"), std::string(bytes.begin(), bytes.end()));
    hc.type_keys({'y', KeyCode(0x0D), 'y'});  // repair, the report, the companion count
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    EXPECT_TRUE(screen_has(hc, u8"2 件のレコードは読めないので切り捨てました"));
    EXPECT_EQ(h.state.files.qso.record_count(), 4u);
    EXPECT_EQ(table_count(h.file("TARNIK.DBS")), 4u);
    EXPECT_EQ(file_bytes(h.file("TARNIK.DBS")).size(), QSO_HEADER_LENGTH + 4 * QSO_RECORD_LENGTH + 1u);
    EXPECT_EQ(h.state.files.companion.entry_count(), 4u);
}

// A companion file that lost its tail: start-up finds the records whose texts are gone and
// offers to blank only those. Either way a new QSO's texts never land where an old record
// points.
TEST(StartupFiles, ACompanionFileCutShortIsFoundAndNewTextsNeverCrossLink) {
    for (KeyCode answer : {KeyCode('y'), KeyCode('n')}) {
        SCOPED_TRACE(static_cast<char>(answer));
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(40);
        // The texts of every record as they are, and the file cut in the middle of its entries.
        std::vector<std::string> before;
        std::uint32_t furthest = 0;  // the largest offset a record holds
        std::uint64_t cut = 0;
        {
            DbfTable t;
            CompanionFile c;
            ASSERT_EQ(dbf_open(h.file("TARNIK.DBS"), t), err::OK);
            ASSERT_EQ(companion_open(h.file("TARNIK.DBR"), c), err::OK);
            std::uint64_t size = 0;
            c.file.size(size);
            cut = 256 + (size - 256) / 2;
            for (std::uint32_t n = 1; n <= 40; ++n) {
                std::uint8_t data[QSO_DATA_LENGTH];
                ASSERT_EQ(dbf_read(t, n, data), err::OK);
                QsoRecord r;
                qso_unpack(data, r);
                CompanionEntry e;
                ASSERT_EQ(companion_read(c, r.ofs, e), err::OK);
                furthest = std::max(furthest, r.ofs);
                // A text that survives the cut stays; one at or after it is lost.
                before.push_back(r.ofs != 0 && r.ofs + e.size() <= cut ? std::string(e.get(CompanionText::QTH)) + "|" +
                                                                             std::string(e.get(CompanionText::RMKS1))
                                                                       : std::string("lost"));
                if (r.ofs == 0) before.back() = "|";
            }
            companion_close(c);
            dbf_close(t);
        }
        auto comp = file_bytes(h.file("TARNIK.DBR"));
        comp.resize(cut);
        write_bytes(h.file("TARNIK.DBR"), std::string(comp.begin(), comp.end()));
        const long lost = std::count(before.begin(), before.end(), "lost");
        ASSERT_GT(lost, 0);

        hc.type_keys({answer});
        ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
        EXPECT_TRUE(screen_has(hc, u8"TARNIK.DBRの終わりが欠けています！"));
        EXPECT_TRUE(screen_has(hc, u8"件の QTH と備考が読めません"));

        // A new QSO with texts.
        LogFiles& f = h.state.files;
        QsoRecord rec = QsoRecord::blank();
        ASSERT_EQ(qso_append_contact(f.qso, f.companion, rec, companion_build("NEW QTH", "NEW REMARK", "")), err::OK);
        if (answer == 'n') {
            EXPECT_GT(rec.ofs, furthest) << "the new entry lies where an old record points";
        }
        for (std::uint32_t n = 1; n <= 40; ++n) {
            SCOPED_TRACE(n);
            std::uint8_t data[QSO_DATA_LENGTH];
            ASSERT_EQ(dbf_read(f.qso, n, data), err::OK);
            QsoRecord r;
            qso_unpack(data, r);
            CompanionEntry e;
            const ErrorCode c = companion_read(f.companion, r.ofs, e);
            const std::string now =
                std::string(e.get(CompanionText::QTH)) + "|" + std::string(e.get(CompanionText::RMKS1));
            if (before[n - 1] == "lost") {
                if (answer == 'y') {
                    EXPECT_EQ(r.ofs, 0u);
                }
                EXPECT_EQ(now.find("NEW"), std::string::npos) << "an old record shows the new QSO's texts";
            } else {
                EXPECT_EQ(c, err::OK);
                EXPECT_EQ(now, before[n - 1]);
            }
        }
        close_all_files(h.state);
    }
}

// A damaged optimisation journal is named, and start-up goes on once it is set aside.
TEST(StartupFiles, ADamagedJournalIsNamedAndCanBeSetAside) {
    for (KeyCode answer : {KeyCode('n'), KeyCode('y')}) {
        SCOPED_TRACE(static_cast<char>(answer));
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(5);
        write_bytes(h.file("TARNIK.DBJ"), "TKOPTJ01 not a whole journal");
        const auto companion = file_bytes(h.file("TARNIK.DBR"));
        hc.type_keys({answer});
        if (answer == 'n') {
            try {
                open_data_files(h.state);
                ADD_FAILURE() << "start-up went on";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.code(), err::WORK_IO);
                EXPECT_NE(std::string(e.what()).find("TARNIK.DBJ"), std::string::npos) << e.what();
            }
            EXPECT_TRUE(exists(h.file("TARNIK.DBJ")));
        } else {
            ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
            EXPECT_FALSE(exists(h.file("TARNIK.DBJ")));
            EXPECT_TRUE(exists(h.file("TARNIK.DBJ.BAD")));
            EXPECT_EQ(h.state.files.companion.entry_count(), 5u);
            close_all_files(h.state);
            EXPECT_EQ(file_bytes(h.file("TARNIK.DBR")).size(), companion.size());
        }
        EXPECT_TRUE(screen_has(hc, u8"TARNIK.DBJが読めません！ 脇へ除けて起動しますか？ y/n : "));
    }
}

// Registrations left in the journal are written at the start; entries made for files that
// have changed since are named with their number, and the files are left as they are.
TEST(StartupFiles, JournaledRegistrationsAreWrittenAndEntriesOfOtherFilesAreNamed) {
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(5);
        const auto table_synced = file_bytes(h.file("TARNIK.DBS"));
        const auto companion_synced = file_bytes(h.file("TARNIK.DBR"));
        {
            DbfTable t;
            CompanionFile c;
            RegistrationJournal j;
            ASSERT_EQ(dbf_open(h.file("TARNIK.DBS"), t), err::OK);
            ASSERT_EQ(companion_open(h.file("TARNIK.DBR"), c), err::OK);
            for (const char* call : {"JA1NEW", "JA2NEW"}) {
                QsoRecord rec = QsoRecord::blank();
                std::copy(call, call + 6, rec.calls.begin());
                bool journaled = false;
                ASSERT_EQ(j.append(t, c, rec, companion_build("NEW QTH", "", ""), journaled), err::OK);
                ASSERT_TRUE(journaled);
            }
            t.file.close();
            c.file.close();
        }
        // Power lost before the files were synced: only the journal holds the QSOs.
        write_bytes(h.file("TARNIK.DBS"), std::string(table_synced.begin(), table_synced.end()));
        write_bytes(h.file("TARNIK.DBR"), std::string(companion_synced.begin(), companion_synced.end()));
        ASSERT_EQ(registration_journal_pending(h.file("TARNIK.DBS")), 2u);
        if (changed) {
            // Record 5, which the first entry follows, is not what it was.
            DbfTable t;
            ASSERT_EQ(dbf_open(h.file("TARNIK.DBS"), t), err::OK);
            ASSERT_EQ(dbf_write_bytes(t, 5, "X", 1, 1), err::OK);
            dbf_close(t);
        }
        const auto table_before = file_bytes(h.file("TARNIK.DBS"));
        hc.type_keys({' '});
        ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
        EXPECT_EQ(h.state.files.qso.record_count(), changed ? 5u : 7u);
        EXPECT_EQ(h.state.files.companion.entry_count(), changed ? 5u : 7u);
        close_all_files(h.state);
        EXPECT_EQ(registration_journal_pending(h.file("TARNIK.DBS")), 0u);
        EXPECT_EQ(screen_has(hc, u8"の 2 件の登録は今のファイルと合わないので書き込みませんでした"), changed);
        if (changed) {
            EXPECT_TRUE(file_bytes(h.file("TARNIK.DBS")) == table_before);
        }
    }
}

namespace {

// The disk is full for the first write to a file whose name holds `match`.
class FullOnceVfs final : public tarnik::testing::PassThroughVfs {
public:
    std::string match;
    int failures = 1;

private:
    struct Handle final : tarnik::testing::PassThroughHandle {
        Handle(std::unique_ptr<platform::FileHandle> i, FullOnceVfs& o, bool m)
            : PassThroughHandle(std::move(i)), owner(o), matches(m) {}
        platform::IoStatus write_at(std::uint64_t off, const void* b, std::size_t n) override {
            if (matches && owner.failures > 0) {
                --owner.failures;
                return {ENOSPC, 0};
            }
            return PassThroughHandle::write_at(off, b, n);
        }
        FullOnceVfs& owner;
        bool matches;
    };
    std::string opening_;
    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override {
        opening_ = path;
        return PassThroughVfs::open(path, mode, err);
    }
    std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) override {
        return std::make_unique<Handle>(std::move(inner), *this, opening_.find(match) != std::string::npos);
    }
};

}  // namespace

// An index rebuilt at start-up on a full disk asks the device question; a retry once space is
// free finishes the start.
TEST(StartupFiles, AnIndexRebuildOnAFullDiskAsksAndRetries) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(10);
    platform::posix_vfs().remove(h.file("TARNIK.DX0"));
    FullOnceVfs full;
    full.match = "TARNIK.DX0";
    platform::ScopedVfs scoped(full);
    platform::ScopedDeviceErrorVfs layer;
    hc.type_keys({'r'});  // the operator made room: retry
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    EXPECT_EQ(full.failures, 0);  // asked once (the box is gone again after the key), then retried
    EXPECT_EQ(count_index_entries(h.state.files.indexes(), 0), 10u);
    close_all_files(h.state);
}

// Every index is opened; one that is missing, damaged or holds another number of entries than
// its table has records is rebuilt with its message on row 20.
TEST(StartupFiles, MissingDamagedOrStaleIndexesAreRebuilt) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(25);
    hc.type_keys({});
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);  // all five built
    EXPECT_TRUE(screen_has(hc, u8"インデックスファイル構築中 ... "));
    close_all_files(h.state);

    // The log grows by one record behind the indexes' back (a crash before the keys were
    // inserted); DX3 is damaged and DX4 missing.
    {
        DbfTable t;
        ASSERT_EQ(dbf_open(h.state.paths.qso_table, t), err::OK);
        const auto data = qso_pack(QsoRecord::blank());
        ASSERT_EQ(dbf_append(t, data.data()), err::OK);
        ASSERT_EQ(dbf_close(t), err::OK);
    }
    poke_count(h.file("TARNIK.DBR"), 26);
    write_bytes(h.file("TARNIK.DX3"), std::string(2048, '\x07'));
    platform::posix_vfs().remove(h.file("TARNIK.DX4"));
    const auto dx2 = file_bytes(h.file("TARNIK.DX2"));

    HeadlessConsole again;  // a fresh screen for the second start
    h.state.starting_up = true;
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    EXPECT_EQ(count_index_entries(h.state.files.indexes(), 0), 26u);
    EXPECT_EQ(count_index_entries(h.state.files.indexes(), 1), 26u);
    EXPECT_EQ(count_index_entries(h.state.files.indexes(), 3), h.state.files.master.record_count());
    EXPECT_EQ(count_index_entries(h.state.files.indexes(), 4), h.state.files.master.record_count());
    EXPECT_EQ(file_bytes(h.file("TARNIK.DX2")), dx2);  // an index that fits is left alone
    EXPECT_EQ(s8(again.row_text(20)).find(s8(u8"インデックスファイル構築中 ... ")), 3u);
}

// A crash between a corrected record and its new key leaves the old key in the index with the
// entry count still right: start-up finds it and rebuilds that index.
TEST(StartupFiles, AnIndexKeyThatNoLongerMatchesItsRecordIsRebuilt) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(25);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    close_all_files(h.state);
    {
        DbfTable t;
        ASSERT_EQ(dbf_open(h.state.paths.qso_table, t), err::OK);
        ASSERT_EQ(dbf_write_bytes(t, 5, "ZZ9999", 1 + qso_ofs::CODE, 6), err::OK);
        ASSERT_EQ(dbf_close(t), err::OK);
    }
    const auto dx0 = file_bytes(h.file("TARNIK.DX0"));

    HeadlessConsole again;
    h.state.starting_up = true;
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    EXPECT_EQ(ndx_seek(h.state.files.indexes().slot[1], "ZZ9999"), 5u);
    EXPECT_EQ(file_bytes(h.file("TARNIK.DX0")), dx0);  // the CALLS keys still fit
    close_all_files(h.state);
    const CheckReport r = check_data_folder(check_paths_of(h.file("TARNIK")));
    EXPECT_TRUE(r.clean()) << check_report_text(r);
}

namespace {

// The log as the operator sees it: each record without its OFS, followed by its three texts.
std::vector<std::string> log_view(const DataPaths& p) {
    std::vector<std::string> view;
    DbfTable t;
    CompanionFile comp;
    EXPECT_EQ(dbf_open(p.qso_table, t, DbfAccess::ReadOnly), err::OK);
    EXPECT_EQ(companion_open(p.companion, comp, DbfAccess::ReadOnly), err::OK);
    std::vector<std::uint8_t> rec(t.header.record_length);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        EXPECT_EQ(dbf_read_record(t, n, rec.data()), err::OK);
        CompanionEntry e;
        EXPECT_EQ(companion_read(comp, le_u32(rec.data() + 1 + qso_ofs::OFS), e), err::OK);
        put_le_u32(rec.data() + 1 + qso_ofs::OFS, 0);
        std::string line(rec.begin(), rec.end());
        for (CompanionText w : {CompanionText::QTH, CompanionText::RMKS1, CompanionText::RMKS2})
            line += "|" + std::string(e.get(w));
        view.push_back(std::move(line));
    }
    dbf_close(t);
    companion_close(comp);
    return view;
}

}  // namespace

// A pack or a companion optimisation killed at any change to the files: where the crash came
// after the work was complete (the pack's whole copy, the optimisation's journal are there),
// start-up finishes it: the log reads as after the finished operation, the work files are gone
// and the checker finds nothing.
TEST(StartupFiles, APackOrCompanionOptimisationCutShortByACrashIsFinished) {
    struct Case {
        const char* name;
        std::function<void(DbfTable&, CompanionFile&)> prepare;
        std::function<void(DbfTable&, CompanionFile&, const DataPaths&)> op;
        std::function<std::string(const DataPaths&)> leftover;  // what tells the work was complete
    };
    const Case cases[] = {
        {"pack",
         [](DbfTable& t, CompanionFile&) {
             for (std::uint32_t n : {3u, 10u, 20u}) ASSERT_EQ(dbf_mark_deleted(t, n), err::OK);
         },
         [](DbfTable& t, CompanionFile& comp, const DataPaths&) {
             std::vector<std::uint8_t> work(8 * QSO_RECORD_LENGTH);
             ASSERT_EQ(dbf_pack(t, work.data(), work.size()), err::OK);
             companion_take_count(comp, t);
         },
         [](const DataPaths& p) { return p.qso_table + ".pk$"; }},
        {"companion optimisation",
         [](DbfTable& t, CompanionFile& comp) {
             // Dead space: entries moved to the end by longer texts.
             std::uint8_t d[QSO_DATA_LENGTH];
             for (std::uint32_t n = 2; n <= 20; n += 3) {
                 ASSERT_EQ(dbf_read(t, n, d), err::OK);
                 std::uint32_t ofs = le_u32(d + qso_ofs::OFS);
                 ASSERT_EQ(companion_rewrite(comp, companion_build("MOVED TO THE END OF THE FILE", "X", ""), ofs),
                           err::OK);
                 std::uint8_t b[4];
                 put_le_u32(b, ofs);
                 ASSERT_EQ(dbf_write_bytes(t, n, b, 1 + qso_ofs::OFS, 4), err::OK);
             }
         },
         [](DbfTable& t, CompanionFile& comp, const DataPaths& p) {
             ASSERT_EQ(companion_optimise(t, comp, p.companion), err::OK);
         },
         [](const DataPaths& p) { return companion_journal_path(p.companion); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FaultVfs vfs;
        platform::ScopedVfs scoped(vfs);
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(30);
        const DataPaths& p = h.state.paths;
        auto run = [&](const std::function<void(DbfTable&, CompanionFile&)>& body) {
            DbfTable t;
            CompanionFile comp;
            ASSERT_EQ(dbf_open(p.qso_table, t), err::OK);
            ASSERT_EQ(companion_open(p.companion, comp), err::OK);
            body(t, comp);
            companion_close(comp);
            dbf_close(t);
        };
        run(c.prepare);
        const platform::FaultVfs::FileImage base = vfs.image();
        vfs.reset_counts();
        run([&](DbfTable& t, CompanionFile& comp) { c.op(t, comp, p); });
        const unsigned mutations = vfs.mutations();
        const std::vector<std::string> after = log_view(p);

        unsigned finished = 0;
        for (unsigned i = 1; i <= mutations; ++i) {
            SCOPED_TRACE("killed at change " + std::to_string(i));
            vfs.load(base);
            vfs.crash_at(i);
            run([&](DbfTable& t, CompanionFile& comp) { c.op(t, comp, p); });
            vfs.restart();
            if (!vfs.exists(c.leftover(p))) continue;
            ++finished;
            hc.type_keys({'y', 'y', 'y'});  // the repairs start-up may ask about
            h.state.starting_up = true;
            ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
            close_all_files(h.state);
            EXPECT_FALSE(vfs.exists(c.leftover(p)));
            EXPECT_EQ(log_view(p), after);
            const CheckReport r = check_data_folder(check_paths_of(h.file("TARNIK")));
            EXPECT_TRUE(r.clean()) << check_report_text(r);
        }
        EXPECT_GT(finished, 0u);
    }
}

// A sort killed before its rename leaves an unfinished copy beside the table (as large as the
// table); the table itself is the old one, so start-up removes the copy.
TEST(StartupFiles, TheCopyOfASortKilledBeforeItsRenameIsRemoved) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(12);
    const DataPaths& p = h.state.paths;
    const std::vector<std::string> before = log_view(p);
    const std::vector<std::string> left = {p.qso_table + ".so~", p.master + ".so~", p.qso_table + ".rw~"};
    const std::vector<char> copy = file_bytes(p.qso_table);
    for (const std::string& f : left) write_bytes(f, std::string(copy.begin(), copy.end()));
    h.state.starting_up = true;
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    close_all_files(h.state);
    for (const std::string& f : left) EXPECT_FALSE(exists(f)) << f;
    EXPECT_EQ(log_view(p), before);
}

TEST(StartupFiles, ASecondCopyOnTheSameLogIsRefused) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(2);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);

    AppState other;
    other.home = h.state.home;
    other.paths = h.state.paths;
    const OpenOutcome o = open_data_files(other);
    EXPECT_EQ(o.result, OpenResult::InUse);
    EXPECT_NE(o.message.find("TARNIK.DBS はほかの Kolvo TARNIK が使用中です"), std::string::npos);

    // The lock stays while the files are closed (shell escape) and goes with the run.
    close_all_files(h.state);
    EXPECT_EQ(open_data_files(other).result, OpenResult::InUse);
    h.state.files.qso_lock.release();
    other.starting_up = true;
    EXPECT_EQ(open_data_files(other).result, OpenResult::Opened);
    close_all_files(other);
}

TEST(StartupFiles, AStopRequestDuringAQuestionLeavesWithTheFilesClosed) {
    HeadlessConsole hc;
    hc.console.stop_check = [] { return platform::termination_requested(); };
    StartUpHome h;
    h.make_station(-1);
    platform::request_termination(SIGTERM);
    const SessionEnd end = start_session(h.state);
    platform::clear_termination_request();
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(end.exit_code, 128 + SIGTERM);
    EXPECT_FALSE(h.state.files.master.is_open());
    EXPECT_FALSE(exists(h.file("TARNIK.DBS")));
}
