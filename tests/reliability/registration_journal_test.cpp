// The registration journal under power loss, damage, replaced files and the writes that must
// wait for it, on the in-memory file system with the program's own start-up.
#include "harness_support.h"

#include "db/companion_file.h"
#include "db/integrity_check.h"
#include "db/qso_store.h"
#include "db/registration_journal.h"
#include "maint/qso_ops.h"
#include "platform/fault_vfs.h"
#include "support/synthetic_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarnik {
namespace {

using harness::Session;
using platform::CrashModel;
using platform::FaultVfs;

constexpr std::size_t LOG_QSOS = 20;

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::make_log("/log", LOG_QSOS, 12, 5);
        vfs.load(vfs.image());  // the log as a disk holds it: every byte durable
    }

    // Registers n QSOs "at every update": the second of every three without texts.
    void register_qsos(Session& s, std::size_t n, std::uint64_t seed = 4711) {
        std::size_t i = 0;
        for (auto q : synthetic::generate_qsos(n, seed)) {
            if (i++ % 3 == 1) q.entry = CompanionEntry{};
            else q.entry = companion_build("TOKYO " + std::to_string(i), "RMK", i % 2 ? "" : "second");
            store_new_qso(s.entry_files(), q.record, q.entry, true);
        }
    }
    std::uint32_t table_count_on_disk() {
        DbfTable t;
        const ErrorCode c = dbf_open(paths.qso_table, t, DbfAccess::ReadOnly);
        const std::uint32_t n = c == err::OK || c == err::TABLE_SIZE_MISMATCH ? t.record_count() : 0;
        if (t.is_open()) dbf_close(t);
        return n;
    }
    std::string journal() const { return registration_journal_path(paths.qso_table); }

    FaultVfs vfs;
    platform::ScopedVfs scoped{vfs};
    CheckPaths paths = harness::log_paths();
};

// Power goes after the journal's waits: only the journal holds the QSOs. The checker reports
// them waiting (checked as the replay will leave the files, nothing changed), and the start
// brings every one back with its texts.
TEST_F(JournalTest, APowerLossAfterTheWaitKeepsEveryQsoWithItsTexts) {
    harness::LogContent after;
    {
        Session s;
        s.open(paths);
        register_qsos(s, 4);
        EXPECT_EQ(s.files.journal.pending(), 4u);
        after = harness::read_content(paths);
        vfs.restart(CrashModel::PowerLoss);
    }
    ASSERT_EQ(table_count_on_disk(), LOG_QSOS) << "the records reached the disk: the replay is not exercised";
    EXPECT_EQ(registration_journal_pending(paths.qso_table), 4u);

    const FaultVfs::FileImage untouched = vfs.image();
    const CheckReport r = check_data_folder(paths);
    // The table and the companion file agree; only the indexes, written without a wait, miss
    // the new keys (start-up rebuilds them, as after any crash).
    for (const CheckFinding& f : r.findings) {
        if (f.severity == CheckSeverity::Error) {
            EXPECT_TRUE(f.file == paths.index[0] || f.file == paths.index[1]) << f.file << ": " << f.what;
        }
    }
    EXPECT_EQ(r.rebuild_mask, 3u);
    EXPECT_EQ(r.registrations_pending, 4u);
    EXPECT_EQ(r.qso_records, LOG_QSOS + 4);
    EXPECT_TRUE(vfs.image() == untouched) << "the checker changed the files";

    // The master file's name gives the journal's name too: what reads or writes it (a text
    // conversion) leaves the entries alone.
    JournalReplay other;
    EXPECT_EQ(registration_journal_recover(paths.master, paths.companion, &other), err::OK);
    EXPECT_EQ(other.applied + other.refused, 0u);
    EXPECT_EQ(registration_journal_pending(paths.qso_table), 4u);

    const CheckReport started = harness::start_up_repair(paths);
    EXPECT_EQ(started.errors(), 0u) << check_report_text(started);
    EXPECT_EQ(registration_journal_pending(paths.qso_table), 0u);
    EXPECT_TRUE(harness::read_content(paths) == after);
}

// An entry whose bytes do not add up (a torn write, a damaged sector) ends the replay there:
// the QSOs before it are written, it and those after it are not, and nothing is guessed.
TEST_F(JournalTest, ADamagedOrHalfWrittenEntryEndsTheReplayThere) {
    struct Case {
        const char* name;
        std::size_t at;      // byte of the journal changed
        std::size_t length;  // bytes zeroed (0: one byte flipped)
        std::size_t kept;    // QSOs written back
    } cases[] = {{"a flipped byte in entry 2", 2 * 512 + 100, 0, 1},
                 {"entry 3 written half", 3 * 512 + 256, 256, 2},
                 {"entry 1 never written", 1 * 512, 512, 0},
                 {"the header damaged", 9, 0, 0}};
    const FaultVfs::FileImage base = vfs.image();
    for (const Case& c : cases) {
        vfs.load(base);
        harness::LogContent after;
        {
            Session s;
            s.open(paths);
            register_qsos(s, 3);
            after = harness::read_content(paths);
            vfs.restart(CrashModel::PowerLoss);
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(vfs.get(journal(), bytes));
        if (c.length == 0) bytes[c.at] ^= 0x40;
        else
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(c.at + c.length), 0);
        vfs.put(journal(), bytes);
        const CheckReport r = harness::start_up_repair(paths);
        EXPECT_EQ(r.errors(), 0u) << c.name << ": " << check_report_text(r);
        const harness::LogContent now = harness::read_content(paths);
        ASSERT_EQ(now.qsos.size(), LOG_QSOS + c.kept) << c.name;
        EXPECT_TRUE(std::equal(now.qsos.begin(), now.qsos.end(), after.qsos.begin())) << c.name;
    }
}

// A sort or a pack rewrites the files only after the journal is empty; and should entries made
// for the old files ever meet the new ones, not a byte of them is written there.
TEST_F(JournalTest, ASortOrAPackEmptiesTheJournalFirstAndOldEntriesNeverTouchTheNewFiles) {
    struct Case {
        const char* name;
        std::function<ErrorCode(maint::MaintFiles&)> op;
    } cases[] = {{"date and time sort", [](maint::MaintFiles& f) { return maint::sort_qsos_by_date_time(f); }},
                 {"delete and pack", [](maint::MaintFiles& f) {
                      std::vector<std::uint8_t> work(4096);
                      return maint::pack_deleted_qsos(f, work.data(), work.size(), {3, 7});
                  }}};
    const FaultVfs::FileImage base = vfs.image();
    for (const Case& c : cases) {
        vfs.load(base);
        std::vector<std::uint8_t> old_journal;
        {
            Session s;
            s.open(paths);
            // Dated before the log, so that the sort moves them to the front.
            std::size_t i = 0;
            for (auto q : synthetic::generate_qsos(2, 99)) {
                q.record.date = {static_cast<std::uint8_t>(1 | 0x80), 1, static_cast<std::uint8_t>(1 + i++)};
                store_new_qso(s.entry_files(), q.record, q.entry, true);
            }
            ASSERT_TRUE(vfs.get(journal(), old_journal));
            ASSERT_EQ(harness::with_maint_files(s, paths, c.op), err::OK) << c.name;
            EXPECT_EQ(registration_journal_pending(paths.qso_table), 0u) << c.name;
            s.close();
        }
        const FaultVfs::FileImage rewritten = vfs.image();
        vfs.put(journal(), old_journal);
        JournalReplay replay;
        ASSERT_EQ(registration_journal_recover(paths.qso_table, paths.companion, &replay), err::OK);
        EXPECT_EQ(replay.applied, 0u) << c.name;
        EXPECT_EQ(replay.refused, 2u) << c.name;
        for (const std::string& f : {paths.qso_table, paths.companion}) {
            std::vector<std::uint8_t> now;
            ASSERT_TRUE(vfs.get(f, now));
            EXPECT_TRUE(now == rewritten.at(f)) << c.name << ": " << f << " was written";
        }
    }
}

// Any other write of the table or the companion file, and their close, first makes what the
// journal holds durable and empties it: a power loss right after finds the QSO in the files
// themselves, with no journal to replay.
TEST_F(JournalTest, EveryOtherWriteOfTheFilesMakesTheJournaledQsosDurableFirst) {
    struct Case {
        const char* name;
        std::function<void(Session&)> op;
    } cases[] = {
        {"a QSL mark", [](Session& s) { dbf_write_bytes(s.qso, 2, "Q", 1 + 43, 1); }},
        {"a correction of texts",
         [](Session& s) {
             std::uint32_t ofs = 0;
             companion_rewrite(s.comp, companion_build("OSAKA", "", ""), ofs);
         }},
        {"a QSO stored at the exit",
         [](Session& s) {
             auto q = synthetic::generate_qsos(1, 5)[0];
             store_new_qso(s.entry_files(), q.record, q.entry, false);
         }},
        {"a commit", [](Session& s) { commit_log_files(s.files); }},
        {"the close of the table", [](Session& s) { dbf_close(s.qso); }},
        {"the close of the companion file", [](Session& s) { companion_close(s.comp); }},
    };
    const FaultVfs::FileImage base = vfs.image();
    for (const Case& c : cases) {
        vfs.load(base);
        {
            Session s;
            s.open(paths);
            register_qsos(s, 1);
            ASSERT_EQ(registration_journal_pending(paths.qso_table), 1u);
            c.op(s);
            EXPECT_EQ(registration_journal_pending(paths.qso_table), 0u) << c.name;
            vfs.restart(CrashModel::PowerLoss);
        }
        EXPECT_GE(table_count_on_disk(), LOG_QSOS + 1) << c.name;
        CompanionFile comp;
        ASSERT_EQ(companion_open(paths.companion, comp, DbfAccess::ReadOnly), err::OK);
        EXPECT_GE(comp.entry_count(), LOG_QSOS + 1) << c.name;
        companion_close(comp);
    }
}

// A full journal is emptied after the files are synced, and the next registration starts it
// again; a power loss then keeps all of them.
TEST_F(JournalTest, AFullJournalIsCheckpointedAndTheNextRegistrationStartsItAgain) {
    harness::LogContent after;
    {
        Session s;
        s.open(paths);
        register_qsos(s, REGISTRATION_JOURNAL_SLOTS);
        EXPECT_EQ(s.files.journal.pending(), 0u);
        register_qsos(s, 2, 8);
        EXPECT_EQ(s.files.journal.pending(), 2u);
        after = harness::read_content(paths);
        vfs.restart(CrashModel::PowerLoss);
    }
    EXPECT_EQ(table_count_on_disk(), LOG_QSOS + REGISTRATION_JOURNAL_SLOTS);
    const CheckReport r = harness::start_up_repair(paths);
    EXPECT_EQ(r.errors(), 0u) << check_report_text(r);
    EXPECT_TRUE(harness::read_content(paths) == after);
}

}  // namespace
}  // namespace tarnik
