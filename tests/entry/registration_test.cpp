/*
 * Tests how an entry form becomes a stored QSO. A test puts a form into the global entry state,
 * lets register_qso write it, and reads the result back from the table, the companion file with
 * the long texts, and the indexes by call sign and by code. Some checks go through the log's open
 * files. Others open the files a second time, to see what is really in them while the log is still
 * in use. The later tests follow the write timing setting, which decides when the files must
 * agree, and the order of the syncs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "db/ndx_file.h"
#include "test_log_files.h"
#include "entry/entry_state.h"
#include "entry/registration.h"
#include "entry_test_support.h"
#include "support/pass_through_vfs.h"

namespace tarnik {
namespace {

using testing::EntryLog;

// Every test starts with an empty log and default settings. The state reset and the settings come
// before the EntryLog, so the log is made under the defaults.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        testing::reset_test_settings();
        log = std::make_unique<EntryLog>();
    }
    void TearDown() override {
        // The log goes first, while the settings the test chose still hold; only then are the
        // defaults put back.
        log.reset();
        testing::reset_test_settings();
    }
    // A form with every field that the first test checks filled with a value of its own, so that a
    // mix-up of two fields shows. The call sign has seven characters on purpose: an index key
    // keeps only six, so JA1ABCD gets the same key as JA1ABC.
    EntryForm full_form() {
        EntryForm f;
        f.set(form::CALLSIGN, "JA1ABCD");
        f.set(form::IGN, "3");
        f.set(form::DATE, "240506");
        f.set(form::TIME, "1230J");
        f.set(form::HIS, "599");
        f.set(form::MY, "57 ");
        f.set(form::FREQ, "7.025");
        f.set(form::MODE, "CW");
        f.set(form::CODE, "100105");
        f.set(form::GL, "PM95TQ");
        f.set(form::NAME, "TARO");
        f.set(form::QSL, "J");
        f.set(form::SEND, "*");
        f.set(form::QTH, "Minato-ku");
        f.set(form::REMARKS1, "first remark");
        f.set(form::REMARKS2, "second");
        return f;
    }
    QsoRecord read_record(std::uint32_t n) {
        std::uint8_t data[QSO_DATA_LENGTH];
        // EXPECT and not ASSERT, because an ASSERT can only return from a void function and this
        // one gives back a record.
        EXPECT_EQ(dbf_read(log->qso, n, data), err::OK);
        QsoRecord r;
        qso_unpack(data, r);
        return r;
    }
    std::unique_ptr<EntryLog> log;
};

TEST_F(RegistrationTest, RecordCompanionEntryAndBothIndexKeys) {
    log->add("JA1ABC");  // an older QSO with the same call sign
    entry_state().form = full_form();
    const std::uint32_t n = register_qso(tarnik::testing::test_run_context());
    EXPECT_EQ(n, 2u);

    QsoRecord r = read_record(2);
    EXPECT_EQ(r.call_sign(), "JA1ABCD");
    EXPECT_EQ(std::string(r.potbl.data(), 3), "3  ");
    EXPECT_EQ(std::string(r.code.data(), 6), "100105");
    EXPECT_EQ(std::string(r.gl.data(), 6), "PM95TQ");
    EXPECT_EQ(r.freq, freq_pack("7.025  "));
    EXPECT_EQ(std::string(r.mode.data(), 3), "CW ");
    EXPECT_EQ(std::string(r.name.data(), 12), "TARO        ");
    // The QSL letter and the send mark share one field of three characters: J, then *, then a
    // blank.
    EXPECT_EQ(std::string(r.qsl.data(), 3), "J* ");
    // The year is kept in two digits, with bit 7 set for the years from 2000: 24 becomes 24 + 128
    // = 152.
    EXPECT_EQ(r.date, (std::array<std::uint8_t, 3>{24 | 0x80, 5, 6}));
    EXPECT_EQ(r.time, (std::array<std::uint8_t, 2>{12, 30}));
    // Each report takes two bytes, the first two digits as a number and the third character as it
    // was typed: "599" gives 59 and '9', "57 " gives 57 and a blank.
    EXPECT_EQ(r.rst, (std::array<std::uint8_t, 4>{59, '9', 57, ' '}));

    CompanionEntry e;
    // An offset of 0 stands for a record without texts, so it must be ruled out before the entry
    // is read.
    ASSERT_NE(r.ofs, 0u);
    ASSERT_EQ(companion_read(log->companion, r.ofs, e), err::OK);
    EXPECT_EQ(e.get(CompanionText::QTH), "Minato-ku");
    EXPECT_EQ(e.get(CompanionText::RMKS1), "first remark");
    EXPECT_EQ(e.get(CompanionText::RMKS2), "second");
    EXPECT_EQ(log->companion.entry_count(), 2u);

    // The station's QSOs come in the order they were logged; the code finds the new one.
    EXPECT_EQ(ndx_seek(log->calls, "JA1ABC", 6), 1u);
    // Both QSOs have the key JA1ABC. The seek stops at the older one, record 1, and the next step
    // must give record 2.
    EXPECT_EQ(ndx_next(log->calls), 2u);
    EXPECT_EQ(ndx_seek(log->code, "100105", 6), 2u);
}

// Calls record_from_form alone, on a blank record; no file is written. The dates lie on both sides
// of the century limit: 49 and 00 get bit 7 (2049, 2000), 50 and 99 do not (1950, 1999). A time
// ending in U sets bit 7 of the minute, so 2330U gives 23 and 30 + 128, while J leaves it clear. A
// blank in a report counts as the digit 0 in its place: "5  " gives 50, " 9 " gives 9 and an empty
// report gives 0.
TEST_F(RegistrationTest, FieldEncodings) {
    struct Case {
        const char* date;
        const char* time;
        const char* his;
        std::array<std::uint8_t, 3> want_date;
        std::array<std::uint8_t, 2> want_time;
        std::array<std::uint8_t, 2> want_his;
    } cases[] = {
        {"491231", "2330U", "59 ", {49 | 0x80, 12, 31}, {23, 30 | 0x80}, {59, ' '}},
        {"500101", "2330J", "599", {50, 1, 1}, {23, 0x1E}, {59, '9'}},
        {"991231", "0005J", "   ", {99, 12, 31}, {0, 5}, {0, ' '}},
        {"000101", "0000U", "5  ", {0x80, 1, 1}, {0, 0x80}, {50, ' '}},
        {"240506", "1200J", " 9 ", {24 | 0x80, 5, 6}, {12, 0}, {9, ' '}},
    };
    for (const Case& c : cases) {
        EntryForm f;
        f.set(form::DATE, c.date);
        f.set(form::TIME, c.time);
        f.set(form::HIS, c.his);
        QsoRecord r = QsoRecord::blank();
        record_from_form(f, r);
        EXPECT_EQ(r.date, c.want_date) << c.date;
        EXPECT_EQ(r.time, c.want_time) << c.time;
        EXPECT_EQ(r.rst[0], c.want_his[0]) << c.his;
        EXPECT_EQ(r.rst[1], c.want_his[1]) << c.his;
    }
}

TEST_F(RegistrationTest, WithoutTextsNoCompanionBytesButTheCountRises) {
    log->add("JA1ABC");
    std::uint64_t size_before = 0, size_after = 0;
    // Measured after the older QSO is in, so that a difference could only come from the
    // registration under test.
    log->companion.file.size(size_before);
    EntryForm f = full_form();
    f.set(form::QTH, "");
    f.set(form::REMARKS1, "");
    f.set(form::REMARKS2, "");
    entry_state().form = f;
    register_qso(tarnik::testing::test_run_context());
    EXPECT_EQ(read_record(2).ofs, 0u);
    log->companion.file.size(size_after);
    EXPECT_EQ(size_after, size_before);
    EXPECT_EQ(log->companion.entry_count(), 2u);
}

// The form does hold a QTH, and the option alone keeps it out of the companion entry. The log was
// empty, so the QSO is record 1.
TEST_F(RegistrationTest, OptionQStoresTheRemarksWithoutQth) {
    entry_state().options.clear_qth_after_copy = true;
    entry_state().form = full_form();
    register_qso(tarnik::testing::test_run_context());
    CompanionEntry e;
    ASSERT_EQ(companion_read(log->companion, read_record(1).ofs, e), err::OK);
    EXPECT_EQ(e.get(CompanionText::QTH), "");
    EXPECT_EQ(e.get(CompanionText::RMKS1), "first remark");
    EXPECT_EQ(e.get(CompanionText::RMKS2), "second");
}

// What another process would find after this one was killed right after the confirmation.
struct OnDisk {
    // Has no default because read_back sets it first. The companion count and the two index
    // results stay 0 when their file does not open, so a failed open shows as a wrong number.
    ErrorCode table_open;
    std::uint32_t table_count = 0;
    std::uint32_t companion_count = 0;
    std::uint32_t calls_found = 0;
    std::uint32_t code_found = 0;
};

// Opens the files anew by their paths and does not ask the log's own handles, so a count that the
// log holds only in memory does not show up here.
OnDisk read_back(const EntryLog& log) {
    OnDisk d;
    DbfTable t;
    d.table_open = dbf_open(log.path(".DBS"), t, DbfAccess::ReadOnly);
    d.table_count = t.record_count();
    // Goes by is_open() and not by the error code, so a table that is open in spite of an error is
    // closed as well.
    if (t.is_open()) dbf_close(t);
    CompanionFile c;
    if (companion_open(log.path(".DBR"), c, DbfAccess::ReadOnly) == err::OK) {
        d.companion_count = c.entry_count();
        companion_close(c);
    }
    IndexFile x, y;
    if (ndx_open(log.path(".DX0"), x) == err::OK) d.calls_found = ndx_seek(x, "JA1ABC", 6);
    if (ndx_open(log.path(".DX1"), y) == err::OK) d.code_found = ndx_seek(y, "100105", 6);
    return d;
}

TEST_F(RegistrationTest, AtEveryUpdateTheFilesAgreeOnDiskAtOnce) {
    entry_state().form = full_form();
    register_qso(tarnik::testing::test_run_context());
    OnDisk d = read_back(*log);
    EXPECT_EQ(d.table_open, err::OK);
    EXPECT_EQ(d.table_count, 1u);
    EXPECT_EQ(d.companion_count, 1u);
    EXPECT_EQ(d.calls_found, 1u);
    EXPECT_EQ(d.code_found, 1u);
}

// A QSO registered "at every update" waits for the disk once: its entry in the registration
// journal (a data-only sync of a file made at its full length). The texts, the record and the
// indexes are written, not waited for: a start after a crash replays the journal and checks
// the index keys against the table. The first registration of a run makes the journal.
TEST_F(RegistrationTest, AtEveryUpdateOnlyTheJournalEntryIsSynced) {
    // Passes everything on to the real file system and notes the name of each file at the moment
    // it is synced. A data-only sync gets " data" after the name, so the two kinds can be told
    // apart.
    struct SyncOrderVfs final : testing::PassThroughVfs {
        std::vector<std::string> synced;
        std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode,
                                                   int& err) override {
            auto inner = platform::posix_vfs().open(path, mode, err);
            if (!inner) return inner;
            struct Noting final : testing::PassThroughHandle {
                // Refers to the list inside the vfs, so no handle may outlive the vfs.
                std::vector<std::string>& out;
                std::string name;
                Noting(std::unique_ptr<platform::FileHandle> h, std::vector<std::string>& o, std::string n)
                    : PassThroughHandle(std::move(h)), out(o), name(std::move(n)) {}
                platform::IoStatus sync() override {
                    out.push_back(name);
                    return PassThroughHandle::sync();
                }
                platform::IoStatus sync_data() override {
                    out.push_back(name + " data");
                    return PassThroughHandle::sync_data();
                }
            };
            return std::make_unique<Noting>(std::move(inner), synced, path.substr(path.rfind('/') + 1));
        }
    } vfs;
    // The log from SetUp opened its files before the vfs was in place. It is made again inside the
    // scope, so that its handles are the noting ones.
    log.reset();
    platform::ScopedVfs scope(vfs);
    log = std::make_unique<EntryLog>();
    entry_state().form = full_form();
    register_qso(tarnik::testing::test_run_context());
    entry_state().form = full_form();
    entry_state().form.set(form::CALLSIGN, "JA2XYZ");
    // Drops the syncs of the first registration, which also had to make the journal.
    vfs.synced.clear();
    register_qso(tarnik::testing::test_run_context());
    ASSERT_EQ(vfs.synced.size(), 1u);
    EXPECT_NE(vfs.synced[0].find(".DBW data"), std::string::npos) << vfs.synced[0];
    OnDisk d = read_back(*log);
    EXPECT_EQ(d.table_count, 2u);
    EXPECT_EQ(d.companion_count, 2u);
    EXPECT_EQ(d.calls_found, 1u);
    // The close is a checkpoint: the companion file, then the table, then the journal emptied.
    vfs.synced.clear();
    log->close();
    ASSERT_EQ(vfs.synced.size(), 3u);
    EXPECT_NE(vfs.synced[0].find(".DBR"), std::string::npos) << vfs.synced[0];
    EXPECT_NE(vfs.synced[1].find(".DBS"), std::string::npos) << vfs.synced[1];
    // The journal is emptied last: until the texts and the table are on disk, its entries are the
    // synced copy of the QSOs.
    EXPECT_NE(vfs.synced[2].find(".DBW data"), std::string::npos) << vfs.synced[2];
    // The fixture's log would outlive the local vfs, so it is destroyed here, while the list its
    // handles write to still exists.
    log.reset();
}

TEST_F(RegistrationTest, AtExitTheStaleHeaderIsDetectedAndTheCloseStoresIt) {
    // A '*' here puts off the header update until the log is closed.
    field_byte(tarnik::testing::test_settings().main, settings_field::QSO_WRITE_TIMING) = '*';
    entry_state().form = full_form();
    register_qso(tarnik::testing::test_run_context());
    // The record is in the file, its count not yet in the header: the next start sees it.
    EXPECT_EQ(read_back(*log).table_open, err::TABLE_SIZE_MISMATCH);
    log->close();
    OnDisk d = read_back(*log);
    EXPECT_EQ(d.table_open, err::OK);
    EXPECT_EQ(d.table_count, 1u);
    EXPECT_EQ(d.companion_count, 1u);
    EXPECT_EQ(d.calls_found, 1u);
}

}  // namespace
}  // namespace tarnik
