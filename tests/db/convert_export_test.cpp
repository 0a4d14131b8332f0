// The export table of the search output: its layout from the chosen widths and its records.
#include "db/convert_export.h"

#include "db/qso_text_line.h"
#include "dbf_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnik;

namespace {

TEST(ExportTable, LayoutFollowsTheWidths) {
    TempDir dir;
    ExportWidths w{};
    w[0] = 7;  // CALLS
    w[2] = 6;  // DATE
    DbfTable t;
    ASSERT_EQ(create_export_table(dir.file("OUT.DBF"), w, t), err::OK);
    EXPECT_EQ(t.header.version, DBF_VERSION_DBASE3);
    EXPECT_EQ(t.header.header_length, 97);
    EXPECT_EQ(t.header.record_length, 14);
    ASSERT_EQ(dbf_close(t), err::OK);
    const auto bytes = tarnik::testing::file_bytes(dir.file("OUT.DBF"));
    ASSERT_EQ(bytes.size(), 98u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32])), "CALLS");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[64])), "DATE");
    EXPECT_EQ(bytes[96], DBF_TERMINATOR);
    EXPECT_EQ(bytes[97], DBF_EOF);

    // A width above the item's largest counts as the largest; no field at all is no table.
    w.fill(99);
    ASSERT_EQ(create_export_table(dir.file("ALL.DBF"), w, t), err::OK);
    EXPECT_EQ(t.fields.size(), EXPORT_ITEM_COUNT);
    EXPECT_EQ(t.header.record_length, 1 + 200);
    dbf_close(t);
    w.fill(0);
    EXPECT_EQ(create_export_table(dir.file("NONE.DBF"), w, t), err::NOT_A_TABLE);
}

TEST(ExportTable, RecordTakesTheLeadingCharactersOfEachItem) {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, "JA1ABC");
    set_field(r.name, "田中");
    r.date = date_encode(2003, 2, 1);
    r.qsl = {'J', '*', ' '};
    const std::string line = qso_text_line(r, nullptr);  // no QTH: it reads as blanks

    ExportWidths w{};
    w[0] = 4;   // CALLS
    w[2] = 6;   // DATE
    w[10] = 3;  // NAME: the second kanji would be cut in half
    w[11] = 2;  // QTH
    w[15] = 1;  // SEND
    const auto rec = export_record(line, w);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), "JA1A030201田   *");
}

}  // namespace
