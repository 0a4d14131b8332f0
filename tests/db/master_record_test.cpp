/*
 * Checks the master table's record: its byte layout, the rule that gives the marks their reset
 * value from the code, and the partial writes of marks and kind. sample() supplies one filled
 * record; packing it gives the bytes that the layout test inspects and that the table test stores,
 * changes in place and reads back.
 */
#include "db/master_record.h"

#include "dbf_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarnik;
using tarnik::testing::file_bytes;

namespace {

MasterRecord sample() {
    MasterRecord m = MasterRecord::blank();
    std::memcpy(m.code.data(), "512A  ", 6);
    std::memcpy(m.qth.data(), "ALASKA", 6);
    m.flg = '3';
    m.hed = {'K', 'L'};
    m.eria = '7';
    // The two marks differ, and so do their high and low bytes, so swapped words or a wrong byte
    // order show up in the packed bytes.
    m.marks = {0x0003, 0x4007};
    m.reserved = {1, 2, 3, 4, 5, 6};
    return m;
}

TEST(MasterRecordTest, PackLaysTheFieldsOutAndKeepsTheReservedBytes) {
    const auto d = master_pack(sample());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()), 12), "512A  ALASKA");
    EXPECT_EQ(d[40], '3');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()) + 41, 3), "KL7");
    // Marks are stored low byte first: 0x4007 becomes 07 40.
    const std::uint8_t tail[10] = {0x03, 0x00, 0x07, 0x40, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(d.data() + 44, tail, 10), 0);
    MasterRecord back;
    master_unpack(d.data(), back);
    // Packing the unpacked record again compares all stored bytes at once, the reserved ones
    // included.
    EXPECT_EQ(master_pack(back), d);
}

TEST(MasterRecordTest, MarksResetValue) {
    struct {
        const char* code;
        std::uint16_t value;
    } cases[] = {{"100101", 0},
                 {"500   ", 0},
                 {"512A  ", 0},
                 {"512B  ", MARKS_STRUCK_OUT},
                 {"5129  ", 0},
                 {"4001B ", 0},
                 {"999Z  ", MARKS_STRUCK_OUT}};
    for (const auto& c : cases) {
        EXPECT_EQ(marks_reset_value(c.code), (BandMarks{c.value, c.value})) << c.code;
        // The fourth character decides. Digits, space and 'A' are not above 'A', so "4001B " stays
        // visible: its fourth character is '1' and the B comes fifth.
        EXPECT_EQ(master_code_hidden(c.code), c.code[3] > 'A') << c.code;
    }
    EXPECT_TRUE((BandMarks{MARKS_STRUCK_OUT, MARKS_STRUCK_OUT}).struck_out());
    EXPECT_FALSE((BandMarks{MARKS_STRUCK_OUT, 0}).struck_out());
}

TEST(MasterRecordTest, WritingMarksOrKindTouchesOnlyThoseBytes) {
    TempDir dir;
    const std::string path = dir.file("TARNIK.MST");
    ASSERT_EQ(dbf_create(path, DBF_VERSION_DBASE3, master_fields()), err::OK);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    ASSERT_EQ(master_check_layout(t), err::OK);
    for (const char* name : {"CODE", "FLG", "HED", "ERIA"}) ASSERT_NE(t.find_field(name), nullptr);
    // Field offsets count from the start of the stored record, whose first byte is the deletion
    // mark; master_ofs counts from the data after it, hence the 1.
    EXPECT_EQ(t.find_field("FLG")->offset, 1u + master_ofs::FLG);
    EXPECT_EQ(t.find_field("ERIA")->offset, 1u + master_ofs::ERIA);
    const auto d = master_pack(sample());
    ASSERT_EQ(dbf_append(t, d.data()), err::OK);
    ASSERT_EQ(master_write_marks(t, 1, {0x1234, 0x8765}), err::OK);
    ASSERT_EQ(master_write_kind(t, 1, '7'), err::OK);
    std::uint8_t got[MASTER_DATA_LENGTH];
    ASSERT_EQ(dbf_read(t, 1, got), err::OK);
    MasterRecord want = sample();
    want.marks = {0x1234, 0x8765};
    want.flg = '7';
    // Comparing the whole record shows that neither write disturbed a neighbouring byte.
    EXPECT_EQ(std::memcmp(got, master_pack(want).data(), MASTER_DATA_LENGTH), 0);
    dbf_close(t);

    // A valid table with too few fields opens normally, so the layout check is what must refuse
    // it.
    ASSERT_EQ(dbf_create(path, DBF_VERSION_OWN, {{"CODE", 6}, {"QTH", 30}}), err::OK);
    ASSERT_EQ(dbf_open(path, t), err::OK);
    EXPECT_EQ(master_check_layout(t), err::NOT_A_TABLE);
    dbf_close(t);
}

}  // namespace
