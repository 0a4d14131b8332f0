// Pack after deletions, the date and time sort and the join, on a small log on disk.
#include "maint_test_support.h"

#include "db/le_bytes.h"
#include "db/ndx_file.h"
#include "db/qso_text_line.h"
#include "maint/qso_ops.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tarnik::testing {
namespace {

using namespace maint;

// The first seven bytes of record n as they are stored, padding included, which is why a
// six-letter call is compared as "JA1BBB " with one blank at its end.
std::string call_of(DbfTable& t, std::uint32_t n) {
    std::uint8_t d[QSO_DATA_LENGTH];
    EXPECT_EQ(dbf_read(t, n, d), err::OK);
    return std::string(reinterpret_cast<char*>(d), 7);
}

TEST(QsoPack, DeletedRecordsGoAndTheFollowingOnesAreRenumbered) {
    MaintLog log(6);
    const auto before = log.lines();
    // Both numbers are those before the pack: the first mark does not move the second, as the
    // expected lines leave out before[2] and before[4].
    dbf_mark_deleted(log.qso, 3);
    dbf_mark_deleted(log.qso, 5);
    std::vector<std::uint8_t> work(10242);
    ASSERT_EQ(pack_deleted_qsos(log.files, work.data(), work.size()), err::OK);
    EXPECT_EQ(log.qso.record_count(), 4u);
    EXPECT_EQ(log.comp.entry_count(), 4u);
    // Old records 1, 2, 4 and 6 become 1 to 4, each with its own line. Records 1 and 2 keep their
    // numbers, so 3 is the first number that now stands for another QSO.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{before[0], before[1], before[3], before[5]}));
    // The backup start number and the Wkd/Cfm check go back to the first renumbered record.
    EXPECT_EQ(log.renumbered_from, 3u);
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST(QsoPack, NothingMarkedChangesNothing) {
    MaintLog log(4);
    std::vector<std::uint8_t> work(10242);
    ASSERT_EQ(pack_deleted_qsos(log.files, work.data(), work.size()), err::OK);
    // Records are numbered from 1, so 0 stands for no renumbering at all.
    EXPECT_EQ(log.renumbered_from, 0u);
    EXPECT_EQ(log.qso.record_count(), 4u);
}

TEST(QsoSort, DateAndTimeOrderKeepsEqualKeysInRecordOrderAndTheSameLines) {
    MaintLog log(0);
    // 2000 after 1999; a UTC minute byte carries 0x80, so it sorts after the JST minutes of its hour.
    const std::uint32_t a = log.add("JA1AAA", 2000, 1, 1, 9, 0, false, "SECOND");
    const std::uint32_t b = log.add("JA1BBB", 1999, 12, 31, 23, 59, false, "FIRST");
    const std::uint32_t c = log.add("JA1CCC", 2000, 1, 1, 9, 0, false, "SAME KEY, LATER RECORD");
    // The same clock time as JA1AAA and JA1CCC, but with the zone flag set: the minute byte is
    // 0x80 against their 0x00, so this record has a key of its own and comes last.
    const std::uint32_t d = log.add("JA1DDD", 2000, 1, 1, 9, 0, true, "UTC");
    (void)a, (void)b, (void)c, (void)d;
    // Taken in the old record order, so before[0] is JA1AAA, which must turn up as after[1].
    const auto before = log.lines();
    ASSERT_EQ(sort_qsos_by_date_time(log.files), err::OK);
    EXPECT_EQ(call_of(log.qso, 1), "JA1BBB ");
    // Records 1 and 3 have the same key. They must come out as 2 and 3, the earlier record first,
    // which an unstable sort would not ensure.
    EXPECT_EQ(call_of(log.qso, 2), "JA1AAA ");
    EXPECT_EQ(call_of(log.qso, 3), "JA1CCC ");
    EXPECT_EQ(call_of(log.qso, 4), "JA1DDD ");
    auto after = log.lines();
    EXPECT_EQ(after[1], before[0]);  // companion texts follow their QSOs
    // With both lists sorted the comparison ignores order: it fails if a line was lost, doubled or
    // joined to the text of another QSO.
    std::vector<std::string> x = before, y = after;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    EXPECT_EQ(x, y);
    EXPECT_EQ(log.renumbered_from, 1u);
    EXPECT_EQ(log.replaced, 1);
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST(QsoSort, AShuffledLogComesBackInOrderAndNoWorkFileStays) {
    MaintLog log(300, 30, 5);
    // Shuffle by rewriting whole records.
    std::vector<std::vector<std::uint8_t>> recs(300, std::vector<std::uint8_t>(QSO_DATA_LENGTH));
    for (std::uint32_t n = 1; n <= 300; ++n) dbf_read(log.qso, n, recs[n - 1].data());
    // The fixed seed keeps the shuffled order the same from run to run with the same library, so a
    // failure can be repeated.
    std::shuffle(recs.begin(), recs.end(), std::mt19937(3));
    for (std::uint32_t n = 1; n <= 300; ++n) dbf_write(log.qso, n, recs[n - 1].data());
    dbf_commit(log.qso);
    ASSERT_EQ(sort_qsos_by_date_time(log.files), err::OK);
    // Five zero bytes are the lowest possible key, so the comparison for record 1 cannot fail.
    std::uint8_t prev[5] = {}, cur[QSO_DATA_LENGTH];
    for (std::uint32_t n = 1; n <= 300; ++n) {
        dbf_read(log.qso, n, cur);
        // memcmp takes the bytes as unsigned and the first difference decides, so the five bytes
        // from DATE on act as one key with its most significant byte first. Equal neighbours are
        // allowed.
        EXPECT_LE(std::memcmp(prev, cur + qso_ofs::DATE, 5), 0) << n;
        std::memcpy(prev, cur + qso_ofs::DATE, 5);
    }
    // The sort's work file would lie beside the table, under the table's name with this suffix.
    EXPECT_FALSE(platform::vfs().exists(log.paths.qso_table + ".so~"));
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST(DateTimeOrder, IsStableOnEqualKeys) {
    // Three records of length 58 with keys 2, 1, 2: record 2, then 1 and 3 in that order.
    std::vector<std::uint8_t> r(3 * 58, 0);
    // The extra 1 steps over the byte that stands ahead of the data in a raw record. The qso_ofs
    // offsets count from the data as dbf_read hands it out, so the test above reads the key
    // without it.
    r[0 * 58 + 1 + qso_ofs::DATE] = 2;
    r[1 * 58 + 1 + qso_ofs::DATE] = 1;
    r[2 * 58 + 1 + qso_ofs::DATE] = 2;
    std::vector<std::uint32_t> order;
    date_time_order(r.data(), 3, 58, order);
    // The result holds record numbers counted from 1, not indexes into the buffer.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 3}));
}

// Joins a range of one log into another. A test fills source with add(), calls open_source() once
// and then join(), which reads through src and src_comp and appends to log. Both logs start empty.
class JoinTest : public ::testing::Test {
protected:
    MaintLog log{0};
    MaintLog source{0};
    DbfTable src;
    CompanionFile src_comp;

    // Call it after the last source.add(), as it closes the log that add() writes to and opens the
    // same two files again for reading only. A failed ASSERT leaves just this function, not the
    // test that called it.
    void open_source() {
        source.close();
        ASSERT_EQ(dbf_open(source.paths.qso_table, src, DbfAccess::ReadOnly), err::OK);
        ASSERT_EQ(companion_open(source.paths.companion, src_comp, DbfAccess::ReadOnly), err::OK);
    }
    // Runs after a failed ASSERT as well, when one or both of the files may not have been opened,
    // so each is asked first.
    void TearDown() override {
        if (src.is_open()) dbf_close(src);
        if (src_comp.is_open()) companion_close(src_comp);
    }
    // Both ends of the range belong to it: join(1, 1, ...) takes one record and join(1, 3, ...)
    // takes three.
    JoinResult join(std::uint32_t a, std::uint32_t b, bool check) {
        JoinRequest r;
        r.first = a;
        r.last = b;
        r.check_duplicates = check;
        return join_qsos(log.files, src, src_comp, r);
    }
};

TEST_F(JoinTest, OneRecordRangeBringsItsTexts) {
    source.add("JA2XYZ", 2020, 5, 1, 10, 0, false, "NAGOYA");
    source.add("JA3XYZ", 2020, 5, 1, 11, 0, false, "OSAKA");
    open_source();
    const JoinResult r = join(1, 1, false);
    EXPECT_EQ(r.appended, 1u);
    ASSERT_EQ(log.qso.record_count(), 1u);
    EXPECT_NE(log.lines()[0].find("NAGOYA"), std::string::npos);
    EXPECT_EQ(log.comp.entry_count(), 1u);
    // The call can be sought at once and leads to record 1, so the join has entered the new record
    // in the index too.
    EXPECT_EQ(ndx_seek(log.slots.slot[0], "JA2XYZ", 6), 1u);
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST_F(JoinTest, DuplicateCheckSkipsOnlyTheSameCallDateAndTime) {
    log.add("JA1ABC", 2021, 3, 4, 12, 30, false);
    source.add("JA1ABC", 2021, 3, 4, 12, 30, false);  // duplicate
    source.add("JA1ABC", 2021, 3, 4, 12, 31, false);  // another minute
    source.add("JA1ABC", 2021, 3, 4, 12, 30, true);   // the other zone
    open_source();
    // Only the first source record agrees with the log in call, date, minute and zone. The second
    // differs in the minute and the third in the zone flag, which gives two appended and one
    // skipped.
    JoinResult r = join(1, 3, true);
    EXPECT_EQ(r.appended, 2u);
    EXPECT_EQ(r.skipped, 1u);
    // Twice from the same source with the check: nothing more.
    r = join(1, 3, true);
    EXPECT_EQ(r.appended, 0u);
    EXPECT_EQ(r.skipped, 3u);
    // One record from the start and two from the first join. The second join finds all three
    // source records in the log, those the first one appended among them.
    EXPECT_EQ(log.qso.record_count(), 3u);
}

TEST_F(JoinTest, AnInterruptionIsReportedAsSuch) {
    for (int i = 0; i < 5; ++i) source.add("JA1AB" + std::to_string(i), 2021, 1, 1, 10, i);
    open_source();
    JoinRequest req;
    req.first = 1;
    req.last = 5;
    int polls = 0;
    // The first two polls answer false and the third true. Two records are in by then, so the join
    // asks ahead of each record, and what it has appended before the stop remains in the log.
    req.interrupted = [&] { return ++polls > 2; };
    const JoinResult r = join_qsos(log.files, src, src_comp, req);
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(r.appended, 2u);
    EXPECT_EQ(log.qso.record_count(), 2u);
}

}  // namespace
}  // namespace tarnik::testing
