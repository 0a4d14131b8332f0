// The master walks, the master sort and the QTH transfer.
#include "maint_test_support.h"

#include "db/le_bytes.h"
#include "db/index_build.h"
#include "db/master_record.h"
#include "db/ndx_file.h"
#include "maint/master_ops.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnik::testing {
namespace {

using namespace maint;

// Reads record n, counted from 1, straight from the table, a row marked deleted included, which
// the sort test relies on. The check is an EXPECT because gtest's ASSERT macros need a function
// returning void.
MasterRecord read_master(DbfTable& m, std::uint32_t n) {
    std::uint8_t d[MASTER_DATA_LENGTH];
    EXPECT_EQ(dbf_read(m, n, d), err::OK);
    MasterRecord r;
    master_unpack(d, r);
    return r;
}

// Adds a master row at the end and commits it, so the count returned is the new row's number. Only
// the table is written: a test that needs the indexes to know the code builds them itself. The
// marks start as {3, 3} so that the reset test can see them change.
std::uint32_t append_master(DbfTable& m, const char* code, char flg, const char* qth = "PLACE") {
    MasterRecord r = MasterRecord::blank();
    set_field(r.code, code);
    set_field(r.qth, qth);
    r.flg = flg;
    r.marks = BandMarks{3, 3};
    const auto d = master_pack(r);
    EXPECT_EQ(dbf_append(m, d.data()), err::OK);
    EXPECT_EQ(dbf_commit(m), err::OK);
    return m.record_count();
}

// The steps share one log and their order counts. The two record numbers hold only until the first
// deletion, and the village row must last through the merge, which turns its '8' into '7'.
TEST(MasterWalks, ResetMergeAndDelete) {
    MaintLog log(5, 40);
    const std::uint32_t village = append_master(log.master, "10001A", '8');
    const std::uint32_t dx = append_master(log.master, "501B  ", '3');  // DX prefix entry, fourth character "B"
    bool restarted = false;
    log.files.counting_restarts = [&] { restarted = true; };

    ASSERT_EQ(reset_master_marks(log.files), err::OK);
    EXPECT_TRUE(restarted);
    // The reset does not leave the same marks everywhere: the DX prefix entry ends struck out, the
    // village with blank marks.
    EXPECT_TRUE(read_master(log.master, dx).marks.struck_out());
    EXPECT_EQ(read_master(log.master, village).marks, BandMarks{});

    ASSERT_EQ(merge_villages(log.files), err::OK);
    for (std::uint32_t n = 1; n <= log.master.record_count(); ++n) EXPECT_NE(read_master(log.master, n).flg, '8');
    EXPECT_EQ(read_master(log.master, village).flg, '7');

    const std::uint32_t before = log.master.record_count();
    std::uint32_t towns = 0;
    for (std::uint32_t n = 1; n <= before; ++n) {
        const MasterRecord r = read_master(log.master, n);
        towns += r.code[5] >= 'A' && r.code[5] <= 'Z';
    }
    // Code "10001A" ends in a letter, so there is at least one row to delete. "501B  " has a space
    // in sixth place and stays for the DX deletion below, where its leading '5' takes it out.
    ASSERT_GT(towns, 0u);
    ASSERT_EQ(delete_master_entries(log.files, MasterDeletion::TownsAndVillages), err::OK);
    EXPECT_EQ(log.master.record_count(), before - towns);
    for (std::uint32_t n = 1; n <= log.master.record_count(); ++n) {
        const char c = read_master(log.master, n).code[5];
        EXPECT_FALSE(c >= 'A' && c <= 'Z');
    }
    ASSERT_EQ(delete_master_entries(log.files, MasterDeletion::Dx), err::OK);
    for (std::uint32_t n = 1; n <= log.master.record_count(); ++n) EXPECT_LT(read_master(log.master, n).code[0], '5');
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST(MasterSort, AnAddedCodeTakesItsPlaceAndADeletedOneGoes) {
    MaintLog log(3, 30);
    const std::uint32_t added = append_master(log.master, "123456", '6');
    dbf_mark_deleted(log.master, 2);
    // Taken before the sort, while number 2 still means the marked row; afterwards its code must
    // be found nowhere.
    const MasterRecord second = read_master(log.master, 2);
    dbf_commit(log.master);
    const std::uint32_t count = log.master.record_count();
    ASSERT_EQ(finish_master_maintenance(log.files, MASTER_ADDED | MASTER_DELETED), err::OK);
    // The count taken before still includes the marked row: 30 codes and the added one make 31,
    // and 30 remain.
    EXPECT_EQ(log.master.record_count(), count - 1);
    std::string prev;
    bool found = false;
    for (std::uint32_t n = 1; n <= log.master.record_count(); ++n) {
        const MasterRecord r = read_master(log.master, n);
        const std::string code(r.code.data(), 6);
        EXPECT_LE(prev, code);
        EXPECT_NE(code, std::string(second.code.data(), 6));
        found |= code == "123456";
        prev = code;
    }
    EXPECT_TRUE(found);
    (void)added;
    log.close();
    EXPECT_TRUE(log.clean());
}

// The header is copied as long as the table says, not a fixed 512 bytes.
TEST(MasterSort, KeepsAHeaderLongerThan512Bytes) {
    TempDir dir;
    const std::string path = dir.file("WIDE.MST");
    // At 32 bytes for the DBF header and for each field descriptor, these 6 fields and the 10
    // added below need 544 bytes before the terminator, just past 512.
    std::vector<DbfFieldSpec> fields = {{"CODE", 6}, {"QA", 17}, {"QB", 17}, {"FLG", 1}, {"HED", 2}, {"ERIA", 1}};
    for (int i = 0; i < 10; ++i) fields.push_back({"X" + std::to_string(i), 1});
    ASSERT_EQ(dbf_create(path, DBF_VERSION_OWN, fields), err::OK);
    DbfTable m;
    ASSERT_EQ(dbf_open(path, m), err::OK);
    ASSERT_GT(m.header.header_length, 512);
    append_master(m, "200000", '4');
    append_master(m, "100000", '4');
    MaintFiles f;
    f.master = &m;
    ASSERT_EQ(sort_master_file(f), err::OK);
    EXPECT_EQ(std::string(read_master(m, 1).code.data(), 6), "100000");
    const std::uint16_t h = m.header.header_length;
    // Closing and opening again makes the length and the field list come from the sorted file on
    // disk, not from the table in memory.
    dbf_close(m);
    ASSERT_EQ(dbf_open(path, m), err::OK);
    EXPECT_EQ(m.header.header_length, h);
    EXPECT_EQ(m.fields.size(), fields.size());
    dbf_close(m);
}

TEST(QthTransfer, FillsOnlyEmptyQthsOfKnownCodes) {
    MaintLog log(0, 0);
    append_master(log.master, "100101", '4', "SAPPORO-SHI CHUO-KU");
    append_master(log.master, "110000", '4', "OTHER");
    log.close();
    // append_master wrote only the table, so the three master indexes are built anew while the log
    // is closed; otherwise they would lack both codes.
    for (int k = 2; k < 5; ++k)
        ASSERT_EQ(build_index(log.paths.master, STANDARD_INDEXES[k].expression, log.paths.index[k]), err::OK);
    log.open();
    // The QSO changed in place is told (the run lowers its backup start number to it).
    std::vector<std::uint32_t> changed;
    log.files.record_changed = [&](std::uint32_t n) { changed.push_back(n); };
    log.add("JA1AAA", 2020, 1, 1, 0, 0, false, "", "");               // no code
    log.add("JA1BBB", 2020, 1, 1, 0, 1, false, "HAS ONE", "110000");  // keeps its QTH
    log.add("JA1CCC", 2020, 1, 1, 0, 2, false, "", "999999");         // not in the master file
    log.add("JA1DDD", 2020, 1, 1, 0, 3, false, "", "100101");         // gets the master's name
    const auto before = log.lines();
    TransferResult r;
    ASSERT_EQ(transfer_qth(log.files, r), err::OK);
    EXPECT_EQ(r.changed, 1u);
    const auto after = log.lines();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_NE(after[3].find("SAPPORO-SHI CHUO-KU"), std::string::npos);
    // Record numbers count from 1, so after[3] is record 4. The hook was set before the four adds,
    // so the exact list also requires that appending reports nothing.
    EXPECT_EQ(changed, std::vector<std::uint32_t>{4u});
    // Still one companion entry for each QSO: the filled-in name must not count as a fifth.
    EXPECT_EQ(log.comp.entry_count(), 4u);
    log.close();
    EXPECT_TRUE(log.clean());
}

}  // namespace
}  // namespace tarnik::testing
