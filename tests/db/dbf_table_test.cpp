/*
 * Checks the dBASE table layer on real files in a temporary folder, comparing the results of the
 * dbf_ calls with the bytes left on disk. The fixture pins the clock, because the table header
 * carries an update date, and builds closed sample tables whose contents follow from the record
 * numbers. A typical test opens such a table, changes it through a DbfTable, closes or commits it
 * and reads the file back; an append leaves the stored count pending until then. Tests of failing
 * writes install a FaultVfs before the open, so that the table's own file handle goes through it.
 */
#include "db/dbf_table.h"

#include "dbf_test_support.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <cstring>
#include <functional>
#include <set>

using namespace tarnik;
using tarnik::testing::FaultVfs;
using tarnik::testing::file_bytes;
using tarnik::testing::write_file;

namespace {

// One flag byte plus 5 + 2 data bytes gives the 8. Two descriptors make the header 32 + 2 * 32 + 1
// = 97 bytes, so record n starts at 97 + (n - 1) * 8. The byte offsets in these tests depend on
// this list.
const std::vector<DbfFieldSpec> kFields = {{"NAME", 5}, {"NO", 2}};  // record length 8

class DbfTableTest : public ::testing::Test {
protected:
    // A fixed date makes the header's date bytes predictable: 24, 3, 5.
    void SetUp() override { clock_.set_jst(2024, 3, 5, 12, 0); }

    // Returns the path of a closed table holding records 1 to `records`, so the count and end byte
    // are already stored. The checks are EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    std::string make_table(int records, const std::string& name = "T.DBF") {
        const std::string path = dir_.file(name);
        EXPECT_EQ(dbf_create(path, DBF_VERSION_OWN, kFields), err::OK);
        DbfTable t;
        EXPECT_EQ(dbf_open(path, t), err::OK);
        for (int i = 1; i <= records; ++i) EXPECT_EQ(dbf_append(t, record(i).c_str()), err::OK);
        EXPECT_EQ(dbf_close(t), err::OK);
        return path;
    }
    // Exactly 7 characters for numbers up to 9999, filling both fields: 12 gives "R001212", that
    // is NAME "R0012" and NO "12". The remainder by 100 keeps the second part at two digits.
    static std::string record(int i) {
        char b[16];
        std::snprintf(b, sizeof b, "R%04d%02d", i, i % 100);
        return b;
    }

    TempDir dir_;
    platform::FixedClock clock_;
    // Built from clock_, so it has to be declared after it; members are destroyed in reverse
    // order, which ends the override before the clock goes away.
    platform::ScopedClock scoped_{clock_};
};

TEST_F(DbfTableTest, CreateWritesTheWholeEmptyTableByteForByte) {
    const std::string path = dir_.file("NEW.DBF");
    ASSERT_EQ(dbf_create(path, DBF_VERSION_DBASE3, kFields), err::OK);
    // Starts as 98 zero bytes, so a byte not set below is required to be zero in the file as well.
    std::vector<std::uint8_t> want(32 + 2 * 32 + 1 + 1, 0);
    // Version, two-digit year, month, day, a 32-bit record count of 0, then header length 97 and
    // record length 8 as 16-bit numbers, low byte first.
    const std::uint8_t head[12] = {0x03, 24, 3, 5, 0, 0, 0, 0, 97, 0, 8, 0};
    std::memcpy(want.data(), head, sizeof head);
    std::memcpy(&want[32], "NAME", 4);
    // Within a 32-byte descriptor the name starts at 0, the type letter is at 11 and the width at
    // 16.
    want[32 + 11] = 'C';
    want[32 + 16] = 5;
    std::memcpy(&want[64], "NO", 2);
    want[64 + 11] = 'C';
    want[64 + 16] = 2;
    want[96] = 0x0D;
    want[97] = 0x1A;
    EXPECT_EQ(file_bytes(path), want);

    // Impossible field lists make no file.
    for (const auto& bad : std::vector<std::vector<DbfFieldSpec>>{{}, {{"X", 0}}, {{"ELEVENCHARS", 1}}}) {
        // No fields, a width of 0 and a name of 11 characters are refused. The type letter sits at
        // offset 11, so an 11-character name would leave no room for a closing zero.
        EXPECT_EQ(dbf_create(dir_.file("BAD.DBF"), DBF_VERSION_OWN, bad), err::NOT_A_TABLE);
    }
    EXPECT_FALSE(platform::vfs().exists(dir_.file("BAD.DBF")));
}

// A table built in memory is the table dbf_create and dbf_append would have written, with
// its own date; records are padded or cut to the record length.
TEST_F(DbfTableTest, TableImageInMemoryOpensLikeAWrittenTable) {
    const std::vector<std::uint8_t> image =
        dbf_table_image(DBF_VERSION_DBASE3, {0x63, 0x0B, 0x1C}, kFields, {"ABCDE01", "XY", "LONGER THAN 7"});
    ASSERT_EQ(image.size(), 97u + 3 * 8 + 1);
    // The three date bytes go in as given, not from the fixture's clock, which would have produced
    // 24.
    EXPECT_EQ(image[1], 0x63);
    EXPECT_EQ(image.back(), 0x1A);
    write_file(dir_.file("IMG.DBF"), image);
    DbfTable t;
    ASSERT_EQ(dbf_open(dir_.file("IMG.DBF"), t, DbfAccess::ReadOnly), err::OK);
    EXPECT_EQ(t.record_count(), 3u);
    EXPECT_EQ(t.fields.size(), 2u);
    // dbf_read delivers the 7 data bytes without the flag byte and the test compares just those.
    char data[8] = {};
    const char* want[] = {"ABCDE01", "XY     ", "LONGER "};
    for (std::uint32_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(dbf_read(t, n, data), err::OK);
        EXPECT_EQ(std::string(data, 7), want[n - 1]);
    }
    // A few bytes of a record straight from the file; none past the last record.
    char two[2] = {'?', '?'};
    // Offsets here count from the flag byte, so offset 1 is the first byte of NAME.
    EXPECT_TRUE(dbf_read_bytes(t, 2, two, 1, 2));
    EXPECT_EQ(std::string(two, 2), "XY");
    // Offset 7 plus 2 bytes ends at 9, one past the 8-byte record, and record 3 is the last one.
    EXPECT_FALSE(dbf_read_bytes(t, 3, two, 7, 2));
    EXPECT_FALSE(dbf_read_bytes(t, 0, two, 1, 2));
    dbf_close(t);
    EXPECT_TRUE(dbf_table_image(DBF_VERSION_OWN, {}, {}, {}).empty());
}

TEST_F(DbfTableTest, OpenReadsHeaderAndDescriptors) {
    const std::string path = make_table(3);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    EXPECT_EQ(t.header.version, DBF_VERSION_OWN);
    EXPECT_EQ(t.record_count(), 3u);
    EXPECT_EQ(t.header.header_length, 97);
    EXPECT_EQ(t.header.record_length, 8);
    ASSERT_EQ(t.fields.size(), 2u);
    EXPECT_EQ(t.fields[1].name, "NO");
    // The flag byte takes offset 0 and NAME takes 1 to 5, so NO begins at 6. Field names are
    // matched with regard to case, as the failing look-up of "name" shows.
    EXPECT_EQ(t.fields[1].offset, 6u);
    EXPECT_EQ(t.fields[1].width, 2);
    ASSERT_NE(t.find_field("NAME"), nullptr);
    EXPECT_EQ(t.find_field("name"), nullptr);
    EXPECT_EQ(t.current_record, 0u);
    EXPECT_EQ(t.dirty, 0);
}

// Each fixture is a valid 3-record table with a few bytes changed.
struct BadFile {
    const char* what;
    // Edits a copy of the good file in place and may also shorten it.
    std::function<void(std::vector<std::uint8_t>&)> damage;
    ErrorCode code;
};

TEST_F(DbfTableTest, OpenRefusesMalformedFilesAndLeavesThemClosed) {
    // Offsets used below: 0 version, 8 and 9 header length, 10 record length, 32 and 64 the two
    // descriptors, 96 the terminator.
    const std::vector<BadFile> cases = {
        {"version byte 0x83", [](auto& b) { b[0] = 0x83; }, err::NOT_A_TABLE},
        {"shorter than 12 bytes", [](auto& b) { b.resize(11); }, err::DB_READ},
        {"header length below 33", [](auto& b) { b[8] = 32; }, err::NOT_A_TABLE},
        {"header length past the end",
         [](auto& b) {
             // Low byte first this is 0x7FFF = 32767, far beyond the 122 bytes of the file.
             b[8] = 0xFF;
             b[9] = 0x7F;
         },
         err::NOT_A_TABLE},
        {"no terminator: descriptors run past the header", [](auto& b) { b[96] = 'X'; }, err::NOT_A_TABLE},
        {"field width 0", [](auto& b) { b[64 + 16] = 0; }, err::NOT_A_TABLE},
        {"fields longer than the record", [](auto& b) { b[64 + 16] = 200; }, err::NOT_A_TABLE},
        {"record length 0", [](auto& b) { b[10] = 0; }, err::NOT_A_TABLE},
        {"no descriptors",
         [](auto& b) {
             // The terminator takes the place of the first descriptor and the length shrinks to 32
             // + 1, so the header agrees with itself but describes no field.
             b[32] = 0x0D;
             b[8] = 33;
         },
         err::NOT_A_TABLE},
    };
    const auto good = file_bytes(make_table(3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one case's damage out of the next.
        auto bytes = good;
        c.damage(bytes);
        const std::string path = dir_.file("BAD.DBF");
        write_file(path, bytes);
        DbfTable t;
        EXPECT_EQ(dbf_open(path, t), c.code);
        EXPECT_FALSE(t.is_open());
        // A refused open must not have written to the file either.
        EXPECT_EQ(file_bytes(path), bytes);
    }
    DbfTable t;
    EXPECT_EQ(dbf_open(dir_.file("MISSING.DBF"), t), err::CANNOT_OPEN);
}

TEST_F(DbfTableTest, OpenReportsRecordsTheHeaderDoesNotCountAndRepairsThem) {
    const std::string path = make_table(3);
    auto bytes = file_bytes(path);
    ASSERT_EQ(bytes.back(), 0x1A);
    // The end byte has to go first, so that the extra records follow record 3 directly at 97 + 24
    // = 121.
    bytes.pop_back();
    // Two records appended before a crash: on file, but the header still says 3.
    for (int i = 4; i <= 5; ++i) {
        bytes.push_back(' ');
        for (char ch : record(i)) bytes.push_back(static_cast<std::uint8_t>(ch));
    }
    write_file(path, bytes);

    DbfTable t;
    // Unlike the refusals above, a size mismatch leaves the table open, because dbf_repair_count
    // works on that open table.
    ASSERT_EQ(dbf_open(path, t), err::TABLE_SIZE_MISMATCH);
    EXPECT_TRUE(t.is_open());
    EXPECT_EQ(file_bytes(path), bytes);  // nothing touched yet
    ASSERT_EQ(dbf_repair_count(t), err::OK);
    EXPECT_EQ(t.record_count(), 5u);
    ASSERT_EQ(dbf_close(t), err::OK);

    ASSERT_EQ(dbf_open(path, t), err::OK);
    char buf[8];
    ASSERT_EQ(dbf_read(t, 5, buf), err::OK);
    EXPECT_EQ(std::string(buf, 7), record(5));
    dbf_close(t);

    // A torn record after the counted ones (an append cut short by a crash) is cut off.
    const auto repaired = file_bytes(path);
    bytes = repaired;
    // The file now holds 97 + 5 * 8 bytes and then 2 bytes of a sixth record; the header still
    // says 5.
    bytes.back() = ' ';  // the end-of-file byte replaced by the start of a torn record
    bytes.push_back('X');
    write_file(path, bytes);
    ASSERT_EQ(dbf_open(path, t), err::TABLE_SIZE_MISMATCH);
    EXPECT_EQ(dbf_repair_count(t), err::OK);
    EXPECT_EQ(t.record_count(), 5u);
    dbf_close(t);
    // Equality down to the date bytes holds because the clock has not moved since the first
    // repair.
    EXPECT_EQ(file_bytes(path), repaired);

    // A file cut inside the records it counts (its tail lost): every whole record stays, the
    // torn one goes, and the repair says how many the header counted in vain.
    bytes = repaired;
    // The header claims 7, while 5 whole records and a 2-byte stump are there, so the loss
    // reported below is 7 - 5 = 2.
    bytes[4] = 7;
    bytes.back() = ' ';
    bytes.push_back('X');
    write_file(path, bytes);
    ASSERT_EQ(dbf_open(path, t), err::TABLE_SIZE_MISMATCH);
    std::uint32_t lost = 0;
    EXPECT_EQ(dbf_repair_count(t, &lost), err::OK);
    EXPECT_EQ(t.record_count(), 5u);
    EXPECT_EQ(lost, 2u);
    dbf_close(t);
    EXPECT_EQ(file_bytes(path), repaired);

    // A header that counts more than the file holds comes down to the records there.
    bytes = repaired;
    bytes[4] = 9;
    write_file(path, bytes);
    ASSERT_EQ(dbf_open(path, t), err::TABLE_SIZE_MISMATCH);
    // The lost-record argument may be left out, as here where 9 comes down to 5.
    ASSERT_EQ(dbf_repair_count(t), err::OK);
    EXPECT_EQ(t.record_count(), 5u);
    dbf_close(t);
}

TEST_F(DbfTableTest, RecordNumbersOutsideTheTable) {
    const std::string path = make_table(2);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    char buf[8];
    ASSERT_EQ(dbf_read(t, 2, buf), err::OK);
    EXPECT_EQ(dbf_read(t, 0, buf), err::RECORD_BELOW_1);
    EXPECT_EQ(dbf_read(t, 3, buf), err::RECORD_PAST_END);
    EXPECT_EQ(dbf_write_bytes(t, 3, "x", 0, 1), err::RECORD_PAST_END);
    EXPECT_EQ(dbf_write_bytes(t, 0, "x", 0, 1), err::RECORD_BELOW_1);
    // The refused calls leave the current record where the last good read put it.
    EXPECT_EQ(t.current_record, 2u);
    // A write may not run past the last record.
    EXPECT_EQ(dbf_write_bytes(t, 2, "abcdefghij", 0, 10), err::RECORD_PAST_END);
    dbf_close(t);
}

TEST_F(DbfTableTest, AppendThenCloseStoresCountDateAndEndByte) {
    clock_.set_jst(2023, 12, 31, 23, 0);
    const std::string path = dir_.file("A.DBF");
    ASSERT_EQ(dbf_create(path, DBF_VERSION_OWN, kFields), err::OK);
    // Creation and append happen on different dates, so the bytes 31, 1, 2 checked below prove
    // that the date comes from the later change.
    clock_.set_jst(2031, 1, 2, 9, 0);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    ASSERT_EQ(dbf_append(t, "ABCDE12"), err::OK);
    EXPECT_EQ(t.current_record, 1u);
    // The record is written but the header count is still pending; both flags stay up until the
    // close.
    EXPECT_EQ(t.dirty, DBF_DIRTY_WRITTEN | DBF_DIRTY_COUNT);
    ASSERT_EQ(dbf_close(t), err::OK);
    EXPECT_FALSE(t.is_open());

    const auto b = file_bytes(path);
    ASSERT_EQ(b.size(), 97u + 8 + 1);
    EXPECT_EQ(b[1], 31);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 2);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(std::string(b.begin() + 97, b.begin() + 105), " ABCDE12");
    EXPECT_EQ(b.back(), 0x1A);
}

TEST_F(DbfTableTest, ReadingOnlyLeavesTheFileAloneAndWorksReadOnly) {
    const std::string path = make_table(4);
    const auto before = file_bytes(path);
    // A later date is set so that a header rewritten by mistake would show up as changed date
    // bytes.
    clock_.set_jst(2030, 6, 6, 6, 6);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t, DbfAccess::ReadOnly), err::OK);
    char buf[8];
    for (std::uint32_t n = 1; n <= 4; ++n) {
        ASSERT_EQ(dbf_read(t, n, buf), err::OK);
        EXPECT_EQ(std::string(buf, 7), record(static_cast<int>(n)));
    }
    EXPECT_EQ(dbf_write_bytes(t, 1, "*", 0, 1), err::DB_WRITE);
    EXPECT_EQ(dbf_close(t), err::OK);
    EXPECT_EQ(file_bytes(path), before);
    ::chmod(path.c_str(), 0644);

    EXPECT_EQ(dbf_close(t), err::CANNOT_OPEN);  // a table that is not open
}

// Each step changes a record 3 ahead of the reading position, which would expose a read-ahead
// buffer that still holds old bytes. Reading record 1 is followed by a write to record 4, and the
// read of record 4 must then show the 'Z'; records 1 to 3 stay unchanged.
TEST_F(DbfTableTest, WritesAreSeenByLaterSequentialReads) {
    const std::string path = make_table(300);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    char buf[8];
    for (std::uint32_t n = 1; n <= 300; ++n) {
        ASSERT_EQ(dbf_read(t, n, buf), err::OK);
        // The first data byte is left out of the comparison because from record 4 on it has been
        // overwritten.
        EXPECT_EQ(std::string(buf + 1, 6), record(static_cast<int>(n)).substr(1));
        if (n + 3 <= 300) {
            ASSERT_EQ(dbf_write_bytes(t, n + 3, "Z", 1, 1), err::OK);
        }
        if (n >= 4) {
            EXPECT_EQ(buf[0], 'Z') << n;
        }
    }
    ASSERT_EQ(dbf_mark_deleted(t, 7), err::OK);
    char whole[8];
    // dbf_read_record returns all 8 bytes with the flag byte first, which is where the deletion
    // mark shows.
    ASSERT_EQ(dbf_read_record(t, 7, whole), err::OK);
    EXPECT_EQ(whole[0], '*');
    dbf_close(t);
}

TEST_F(DbfTableTest, FailedAppendLeavesCountAndFileAsTheyWere) {
    const std::string path = make_table(2);
    FaultVfs fault;
    fault.match = "T.DBF";
    platform::ScopedVfs scoped(fault);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    const auto before = file_bytes(path);
    // The next write stores half its bytes and then fails, so the equal file contents below mean
    // that the append put the end of the file back.
    fault.writes_left = 0;
    EXPECT_EQ(dbf_append(t, "ABCDEFG"), err::DB_WRITE);
    EXPECT_EQ(t.record_count(), 2u);
    EXPECT_EQ(t.dirty, 0);
    fault.writes_left = -1;
    EXPECT_EQ(file_bytes(path), before);
    ASSERT_EQ(dbf_append(t, "ABCDEFG"), err::OK);
    EXPECT_EQ(t.record_count(), 3u);
    dbf_close(t);
}

struct PackCase {
    const char* what;
    int records;
    std::set<int> deleted;
    // Size in bytes of the work memory handed to dbf_pack; the numbers in `deleted` count from 1.
    std::size_t buffer;
};

TEST_F(DbfTableTest, PackKeepsLiveRecordsInOrderAndStoresTheNewCount) {
    // At 8 bytes a record, 24 gives blocks of three, 8 blocks of one, and 512 takes a small table
    // whole. A buffer of 5 cannot hold one record, yet the pack must still succeed.
    const std::vector<PackCase> cases = {
        {"mixed, blocks of 3", 20, {1, 2, 9, 10, 11, 20}, 24},
        {"mixed, one record per block", 20, {5, 6, 7}, 8},
        {"mixed, buffer below one record", 9, {2, 8}, 5},
        {"only trailing records, small table", 5, {4, 5}, 512},
        {"only trailing records, blocks", 30, {29, 30}, 40},
        {"every record, small table", 4, {1, 2, 3, 4}, 512},
        {"every record, blocks",
         25,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         16},
        {"leading records, blocks", 25, {1, 2}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is used again for each case, so creation must replace the table left by
        // the case before.
        const std::string path = make_table(c.records, "P.DBF");
        DbfTable t;
        ASSERT_EQ(dbf_open(path, t), err::OK);
        for (int n : c.deleted) ASSERT_EQ(dbf_mark_deleted(t, static_cast<std::uint32_t>(n)), err::OK);
        ASSERT_EQ(dbf_commit(t), err::OK);  // the marks are stored: the pack starts clean
        std::vector<std::uint8_t> work(c.buffer);
        ASSERT_EQ(dbf_pack(t, work.data(), work.size()), err::OK);
        const std::uint32_t live = static_cast<std::uint32_t>(c.records - static_cast<int>(c.deleted.size()));
        EXPECT_EQ(t.record_count(), live);
        ASSERT_EQ(dbf_close(t), err::OK);

        const auto b = file_bytes(path);
        ASSERT_EQ(b.size(), 97u + live * 8 + 1);
        // One byte is enough for the comparison because no case keeps more than 255 records.
        EXPECT_EQ(b[4], live);
        EXPECT_EQ(b.back(), 0x1A);
        std::uint32_t n = 0;
        for (int i = 1; i <= c.records; ++i) {
            if (c.deleted.count(i)) continue;
            // n counts the records kept so far: with 1 and 2 deleted, record 3 has n = 0 and must
            // stand at offset 97.
            EXPECT_EQ(std::string(b.begin() + 97 + n * 8, b.begin() + 97 + (n + 1) * 8), " " + record(i));
            ++n;
        }
    }
}

// A link under the pack's work name is never followed: the file it names keeps its bytes.
TEST_F(DbfTableTest, PackNeverWritesThroughALinkUnderItsWorkName) {
    const std::string path = make_table(6);
    TempDir elsewhere;
    const std::string target = elsewhere.file("other.dat");
    std::ofstream(target, std::ios::binary) << "NOT A COPY";
    // The link is put in place before the pack, under the table's path with ".pk~" added.
    ASSERT_EQ(::symlink(target.c_str(), (path + ".pk~").c_str()), 0);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    ASSERT_EQ(dbf_mark_deleted(t, 2), err::OK);
    std::vector<std::uint8_t> work(64);
    ASSERT_EQ(dbf_pack(t, work.data(), work.size()), err::OK);
    EXPECT_EQ(t.record_count(), 5u);
    dbf_close(t);
    const auto other = file_bytes(target);
    EXPECT_EQ(std::string(other.begin(), other.end()), "NOT A COPY");
}

TEST_F(DbfTableTest, PackWithNothingDeletedWritesNothing) {
    const std::string path = make_table(12);
    const auto before = file_bytes(path);
    clock_.set_jst(2029, 9, 9, 9, 9);
    FaultVfs fault;
    fault.match = "T.DBF";
    platform::ScopedVfs scoped(fault);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    std::vector<std::uint8_t> work(24);
    ASSERT_EQ(dbf_pack(t, work.data(), work.size()), err::OK);
    EXPECT_EQ(t.dirty, 0);
    dbf_close(t);
    // Counted from before the open until after the close, so neither the pack nor the close may
    // write a header.
    EXPECT_EQ(fault.writes_seen, 0);
    EXPECT_EQ(file_bytes(path), before);  // the old update date stays
}

TEST_F(DbfTableTest, FailedPackKeepsTheCount) {
    const std::string path = make_table(20);
    FaultVfs fault;
    fault.match = "T.DBF";
    platform::ScopedVfs scoped(fault);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    ASSERT_EQ(dbf_mark_deleted(t, 1), err::OK);
    // Set after the mark, so that the mark is stored and the first write of the pack is the one
    // that fails.
    fault.writes_left = 0;
    std::vector<std::uint8_t> work(32);
    EXPECT_EQ(dbf_pack(t, work.data(), work.size()), err::DB_WRITE);
    EXPECT_EQ(t.record_count(), 20u);
    fault.writes_left = -1;
    dbf_close(t);
}

TEST_F(DbfTableTest, ZapEmptiesTheTable) {
    const std::string path = make_table(6);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    ASSERT_EQ(dbf_zap(t), err::OK);
    EXPECT_EQ(t.record_count(), 0u);
    char buf[8];
    EXPECT_EQ(dbf_read(t, 1, buf), err::RECORD_PAST_END);
    ASSERT_EQ(dbf_close(t), err::OK);
    const auto b = file_bytes(path);
    // Header and end byte alone remain, 97 + 1, so the old records are cut off and not merely
    // uncounted.
    ASSERT_EQ(b.size(), 98u);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[97], 0x1A);
}

TEST_F(DbfTableTest, CommitStoresTheHeaderAndKeepsTheTableOpen) {
    const std::string path = make_table(1);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    ASSERT_EQ(dbf_append(t, "SECOND2"), err::OK);
    ASSERT_EQ(dbf_commit(t), err::OK);
    EXPECT_EQ(t.dirty, 0);
    auto b = file_bytes(path);
    EXPECT_EQ(b[4], 2);
    EXPECT_EQ(b.size(), 97u + 16 + 1);
    EXPECT_EQ(b.back(), 0x1A);
    // The commit has put an end byte after record 2; this append has to take its place, and the
    // count then reaches 3.
    ASSERT_EQ(dbf_append(t, "THIRD03"), err::OK);  // still open and usable
    dbf_close(t);
    EXPECT_EQ(file_bytes(path)[4], 3);
}

TEST_F(DbfTableTest, BytesAtPathThroughAnImageReadEarlier) {
    const std::string path = make_table(3);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    // The header copy is enough to find a record later without an open table: record 2 starts at
    // 97 + 8 = 105, and offset 1 makes it 106.
    const DbfHeader image = t.header;
    dbf_close(t);
    ASSERT_EQ(dbf_write_bytes_at_path(path, image, 2, "QQ", 1, 2), err::OK);
    char got[3] = {};
    ASSERT_TRUE(dbf_read_bytes_at_path(path, image, 2, got, 1, 2));
    EXPECT_STREQ(got, "QQ");
    EXPECT_EQ(dbf_write_bytes_at_path(dir_.file("NONE.DBF"), image, 2, "QQ", 1, 2), err::CANNOT_OPEN);
    // Filled with a marker to show that a failed read leaves the caller's buffer as it was.
    char untouched[2] = {'-', '-'};
    EXPECT_FALSE(dbf_read_bytes_at_path(dir_.file("NONE.DBF"), image, 2, untouched, 1, 2));
    EXPECT_EQ(untouched[0], '-');
}

}  // namespace
