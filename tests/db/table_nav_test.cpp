/*
 * Tests moving through a table by one of the standard indexes or in record order. Each test starts
 * from 300 log records and an empty master table, with the indexes rebuilt from both. A navigation
 * call moves the index cursor in slots, loads the record it names into the caller's buffer and
 * leaves its number in current_record; running off either end is a return code, not an exception.
 * Index and table are written by separate calls, so a test that changes one must change the other
 * too, unless the mismatch is what it checks.
 */
#include "db/table_nav.h"

#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/master_record.h"
#include "db/qso_record.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

class TableNav : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(synthetic::write_log(dir.path(), 300, 21), err::OK);
        ASSERT_EQ(synthetic::write_master(dir.path(), 0, 1), err::OK);
        for (int i = 0; i < INDEX_SLOT_COUNT; ++i) paths.index[i] = dir.file("TARNIK.DX" + std::to_string(i));
        paths.qso_table = dir.file("TARNIK.DBS");
        paths.master_table = dir.file("TARNIK.MST");
        rebuild_standard_indexes(slots, paths, 31);
        ASSERT_EQ(dbf_open(paths.qso_table, qso), err::OK);
        // The navigation calls fill this buffer without being told its size, so it must have the
        // table's data length before the first of them.
        rec.resize(qso.data_length());
    }
    std::string calls_of(std::uint32_t n) {
        std::vector<std::uint8_t> b(qso.data_length());
        EXPECT_EQ(dbf_read(qso, n, b.data()), err::OK);
        return std::string(reinterpret_cast<char*>(b.data()), 6);
    }
    std::string rec_calls() const { return std::string(reinterpret_cast<const char*>(rec.data()), 6); }

    TempDir dir;
    StandardIndexPaths paths;
    IndexSlots slots;
    DbfTable qso;
    std::vector<std::uint8_t> rec;
};

}  // namespace

TEST_F(TableNav, WalksByIndexAndByRecordOrderWithTheirEndCodes) {
    // By CALLS: the records come in key order, equal calls in record order.
    std::vector<std::pair<std::string, std::uint32_t>> want;
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) want.emplace_back(calls_of(n), n);
    // A stable sort keeps equal calls in the record order they were added in, which is the order
    // the rebuilt index must give.
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::uint32_t>> got;
    ASSERT_EQ(table_first(qso, rec.data(), 0, slots), err::OK);
    ErrorCode rc = err::OK;
    for (; rc == err::OK; rc = table_skip(qso, rec.data(), 1, 0, slots))
        got.emplace_back(rec_calls(), qso.current_record);
    EXPECT_EQ(rc, err::INDEX_END);
    EXPECT_EQ(got, want);
    ASSERT_EQ(table_last(qso, rec.data(), 0, slots), err::OK);
    EXPECT_EQ(qso.current_record, want.back().second);
    EXPECT_EQ(table_skip(qso, rec.data(), -3, 0, slots), err::OK);
    EXPECT_EQ(qso.current_record, want[want.size() - 4].second);
    EXPECT_EQ(table_skip(qso, rec.data(), -1000, 0, slots), err::INDEX_BEGINNING);

    // Natural order.
    ASSERT_EQ(table_first(qso, rec.data(), ORDER_NATURAL, slots), err::OK);
    EXPECT_EQ(qso.current_record, 1u);
    EXPECT_EQ(table_skip(qso, rec.data(), -1, ORDER_NATURAL, slots), err::RECORD_BELOW_1);
    // Reaching record 6 with a skip of 5 shows that the refused step before it left the table at
    // record 1.
    EXPECT_EQ(table_skip(qso, rec.data(), 5, ORDER_NATURAL, slots), err::OK);
    EXPECT_EQ(qso.current_record, 6u);
    ASSERT_EQ(table_last(qso, rec.data(), ORDER_NATURAL, slots), err::OK);
    EXPECT_EQ(qso.current_record, 300u);
    EXPECT_EQ(table_skip(qso, rec.data(), 1, ORDER_NATURAL, slots), err::RECORD_PAST_END);
}

TEST_F(TableNav, SeekByCallPrefixAndByWholeCall) {
    std::string some = calls_of(17);
    ASSERT_EQ(table_seek(qso, rec.data(), some.substr(0, 3), 0, slots), err::OK);
    EXPECT_EQ(rec_calls().substr(0, 3), some.substr(0, 3));
    // The first record of that prefix: no record with a smaller call has it.
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) {
        std::string c = calls_of(n);
        if (c.compare(0, 3, some, 0, 3) == 0) {
            EXPECT_GE(c, rec_calls());
        }
    }
    ASSERT_EQ(table_seek(qso, rec.data(), some, 0, slots), err::OK);
    EXPECT_EQ(rec_calls(), some);
    EXPECT_EQ(table_seek(qso, rec.data(), "ZZZZZZ", 0, slots), err::INDEX_END);
}

TEST_F(TableNav, ARecordThatNoLongerMatchesItsKeyNeedsARebuild) {
    std::string some = calls_of(40);
    const std::uint32_t first = ndx_seek(slots.slot[0], some);  // the first record of that call
    ASSERT_NE(first, 0u);
    // Offset 1 is the first character of the call, after the record's leading byte. The table now
    // has XX there, while the index entry keeps the old key.
    ASSERT_EQ(dbf_write_bytes(qso, first, "XX", 1, 2), err::OK);  // changed behind the index
    ASSERT_EQ(table_seek(qso, rec.data(), some, 0, slots), err::NEEDS_REBUILD) << "seek returns it";
    ndx_seek(slots.slot[0], some);
    // Puts the cursor one entry before the altered record, so that the skip below lands on it.
    // Unlike table_seek, which returns the code, table_skip throws it.
    ndx_prev(slots.slot[0]);
    try {
        table_skip(qso, rec.data(), 1, 0, slots);
        FAIL() << "a skip hands 15 to the fatal error reporter";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::NEEDS_REBUILD);
    }
    // An entry naming a record the table does not have.
    std::uint8_t k[6] = {'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
    // The key sorts at the end, so table_last lands on this entry; the table has 300 records and
    // none numbered 9999.
    ndx_insert(slots.slot[0], k, 9999);
    EXPECT_THROW(table_last(qso, rec.data(), 0, slots), FatalError);
}

TEST_F(TableNav, AnEmptyIndexEndsAtOnce) {
    DbfTable master;
    ASSERT_EQ(dbf_open(paths.master_table, master), err::OK);
    std::vector<std::uint8_t> m(master.data_length());
    EXPECT_EQ(table_first(master, m.data(), 2, slots), err::INDEX_END);
    EXPECT_EQ(table_last(master, m.data(), 3, slots), err::INDEX_END);
    EXPECT_EQ(table_skip(master, m.data(), 1, 4, slots), err::INDEX_END);
    EXPECT_EQ(table_seek(master, m.data(), "1", 2, slots), err::INDEX_END);
}

TEST_F(TableNav, StepsPassOverHiddenMasterEntriesUnlessTheFlagIsCleared) {
    DbfTable master;
    ASSERT_EQ(dbf_open(paths.master_table, master), err::OK);
    const char* codes[] = {"512B  ", "100101", "512A  ", "512C  ", "513A  ", "5130  "};
    for (const char* c : codes) {
        MasterRecord r = MasterRecord::blank();
        std::memcpy(r.code.data(), c, 6);
        // Codes from 5 up get the lower flg, which is why order 3 lists them before 100101 while
        // order 2 lists that one first.
        r.flg = c[0] >= '5' ? '3' : '6';
        ASSERT_EQ(dbf_append(master, master_pack(r).data()), err::OK);
    }
    ASSERT_EQ(dbf_commit(master), err::OK);
    // dbf_append is not given the slots, so the indexes do not know the new records until this
    // rebuild.
    rebuild_standard_indexes(slots, paths, 28);
    std::vector<std::uint8_t> m(master.data_length());
    auto walk = [&](int order) {
        std::vector<std::string> seen;
        for (ErrorCode rc = table_first(master, m.data(), order, slots); rc == err::OK;
             rc = table_skip(master, m.data(), 1, order, slots))
            seen.emplace_back(reinterpret_cast<char*>(m.data()), 6);
        return seen;
    };
    using V = std::vector<std::string>;
    // Of the three 512 entries just 512A is shown, while 5130 and 513A both are. Digits sort
    // before letters, so 5130 comes first.
    EXPECT_EQ(walk(2), (V{"100101", "512A  ", "5130  ", "513A  "}));
    EXPECT_EQ(walk(3), (V{"512A  ", "5130  ", "513A  ", "100101"}));
    EXPECT_EQ(walk(4).size(), 6u) << "order 4 shows every entry";
    // Backward too, and table_seek is not affected.
    ASSERT_EQ(table_last(master, m.data(), 2, slots), err::OK);
    ASSERT_EQ(table_skip(master, m.data(), -1, 2, slots), err::OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data()), 6), "5130  ");
    ASSERT_EQ(table_seek(master, m.data(), "512C", 2, slots), err::OK);
    slots.hide_master_entries = false;
    EXPECT_EQ(walk(2), (V{"100101", "512A  ", "512B  ", "512C  ", "5130  ", "513A  "}));
}

TEST_F(TableNav, ReplaceKeyMovesTheEntryOfThatRecordOnly) {
    IndexFile& x = slots.slot[0];
    std::string old = calls_of(12);
    std::uint8_t newk[6] = {'J', 'R', '0', 'Q', 'Q', 'Q'};
    // The result tells whether an entry moved: 0 when both keys are equal, 1 after a real change.
    EXPECT_EQ(index_replace_key(x, 12, reinterpret_cast<const std::uint8_t*>(old.data()),
                                reinterpret_cast<const std::uint8_t*>(old.data())),
              0);
    EXPECT_EQ(index_replace_key(x, 12, reinterpret_cast<const std::uint8_t*>(old.data()), newk), 1);
    // index_replace_key moves the index entry only. Without the same change in the table, the seek
    // below would find a record that does not match its key and return NEEDS_REBUILD.
    ASSERT_EQ(dbf_write_bytes(qso, 12, newk, 1, 6), err::OK);
    ASSERT_EQ(table_seek(qso, rec.data(), "JR0QQQ", 0, slots), err::OK);
    EXPECT_EQ(qso.current_record, 12u);
    // Every other record with the old call keeps its entry.
    std::size_t others = 0;
    // Record 12 already has its new call and is not counted, so each entry still under the old key
    // must belong to another record.
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) others += calls_of(n) == old;
    std::size_t found = 0;
    for (std::uint32_t r = ndx_seek(x, old); r != 0 && ndx_current_key(x) == old; r = ndx_next(x)) ++found;
    EXPECT_EQ(found, others);
    try {
        // Record 12 no longer has an entry under the old key, so the same replacement cannot find
        // what it should move.
        index_replace_key(x, 12, reinterpret_cast<const std::uint8_t*>(old.data()), newk);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::NEEDS_REBUILD);
    }
}

TEST_F(TableNav, SlotsRefuseAnotherKeyAndRebuildErrorsAreFatal) {
    // Slot 1 expects another key than the CALLS index of slot 0, so the file is refused and the
    // slot stays closed. With false as the last argument, as for slot 4 below, the same file is
    // accepted.
    EXPECT_EQ(index_slot_open(slots, 1, paths.index[0]), err::NOT_AN_INDEX);
    EXPECT_FALSE(slots.slot[1].is_open());
    EXPECT_EQ(index_slot_open(slots, 4, paths.index[0], false), err::OK) << "a temporary index in slot 4";
    StandardIndexPaths bad = paths;
    bad.master_table = dir.file("NONE.MST");
    bool released = false, reopened = false;
    IndexRebuildContext ctx;
    // Both callbacks must run even though the rebuild throws: without the reopening on the failure
    // path, the caller would be left with its reference data released.
    ctx.release_reference_data = [&] { released = true; };
    ctx.reopen_reference_data = [&] { reopened = true; };
    try {
        rebuild_standard_indexes(slots, bad, 31, ctx);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::CANNOT_OPEN);
    }
    EXPECT_TRUE(released);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(platform::vfs().exists(paths.index[2])) << "the old index stays";
}
