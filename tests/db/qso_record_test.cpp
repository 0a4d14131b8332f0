/*
 * Checks the 57 data bytes of a QSO record against literal values: the table header that describes
 * them, packing and unpacking, and the text forms of frequency, date, time and reports. A
 * QsoRecord holds its fields in stored form, so text is converted before packing and converted
 * back for display. The top bit of a byte serves as a flag in several places: the century in the
 * year, U or J in the minutes, packed or plain in a frequency's fourth byte.
 */
#include "db/qso_record.h"

#include "dbf_test_support.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarnik;
using tarnik::testing::file_bytes;

namespace {

std::string bytes_text(const std::array<std::uint8_t, 4>& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), 4);
}

TEST(QsoRecordTest, NewQsoTableHasTheLayoutByteForByte) {
    TempDir dir;
    platform::FixedClock clock;
    clock.set_jst(2003, 1, 15, 10, 0);
    // Creating the table stamps the clock's date into header bytes 1 to 3, so the fixed clock must
    // be in force before qso_create_table runs.
    platform::ScopedClock scoped(clock);
    const std::string path = dir.file("TARNIK.DBS");
    ASSERT_EQ(qso_create_table(path), err::OK);
    const auto b = file_bytes(path);
    // 32 bytes of header, 13 field descriptors of 32 each, then 0x0D and 0x1A: 32 + 416 + 2 = 450.
    // The header length in bytes 8 and 9 is 0x01C1 = 449, which leaves out the final 0x1A; the
    // record length 58 is the 57 field bytes plus one in front.
    ASSERT_EQ(b.size(), 450u);
    const std::uint8_t head[12] = {0x1A, 3, 1, 15, 0, 0, 0, 0, 0xC1, 0x01, 58, 0};
    EXPECT_EQ(std::memcmp(b.data(), head, 12), 0);
    for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(b[i], 0) << i;
    const char* names[13] = {"CALLS", "IGN", "POTBL", "CODE", "GL",  "FREQ", "MODE",
                             "NAME",  "QSL", "DATE",  "TIME", "RST", "OFS"};
    const int widths[13] = {6, 1, 3, 6, 6, 4, 3, 12, 3, 3, 2, 4, 4};
    for (int f = 0; f < 13; ++f) {
        const std::uint8_t* d = b.data() + 32 + 32 * f;
        char name[12] = {};
        std::memcpy(name, d, 11);
        EXPECT_STREQ(name, names[f]);
        for (std::size_t i = std::strlen(names[f]); i < 11; ++i) EXPECT_EQ(d[i], 0);
        EXPECT_EQ(d[11], 'C');
        EXPECT_EQ(d[16], widths[f]);
        for (int i : {12, 13, 14, 15, 17, 18, 25, 31}) EXPECT_EQ(d[i], 0);
    }
    EXPECT_EQ(b[448], 0x0D);
    EXPECT_EQ(b[449], 0x1A);

    DbfTable t;
    ASSERT_EQ(dbf_open(path, t), err::OK);
    EXPECT_EQ(qso_check_layout(t), err::OK);
    ASSERT_EQ(t.fields.size(), 13u);
    // Table offsets count that leading byte, while the qso_ofs constants start at the first field,
    // hence the 1.
    EXPECT_EQ(t.find_field("OFS")->offset, 1u + qso_ofs::OFS);
    EXPECT_EQ(t.find_field("RST")->offset, 1u + qso_ofs::RST);
    dbf_close(t);
}

TEST(QsoRecordTest, PackPutsEveryFieldAtItsOffset) {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, "JA1ABC");
    r.ign = 'D';
    set_field(r.potbl, "3");
    set_field(r.code, "1001");
    set_field(r.gl, "PM95");
    r.freq = freq_pack("14.050");
    set_field(r.mode, "CW");
    set_field(r.name, "TARO");
    set_field(r.qsl, "JSR");
    r.date = date_encode(2003, 1, 15);
    r.time = time_encode(9, 5, true);
    r.rst = {59, '9', 57, ' '};
    r.ofs = 0x01020304;
    const auto d = qso_pack(r);
    const std::string text(reinterpret_cast<const char*>(d.data()), 22);
    EXPECT_EQ(text, "JA1ABCD3  1001  PM95  ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()) + 26, 18), "CW TARO        JSR");
    // Year 2003 is 0x80 | 3, minute 5 with its flag is 0x85, and ofs is stored low byte first.
    const std::uint8_t tail[13] = {0x83, 1, 15, 9, 0x85, 59, '9', 57, ' ', 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(d.data() + 44, tail, 13), 0);
    EXPECT_EQ(d[22 + 3], 0xAA);

    QsoRecord back;
    qso_unpack(d.data(), back);
    EXPECT_EQ(qso_pack(back), d);
    EXPECT_EQ(back.call_sign(), "JA1ABCD");
    EXPECT_EQ(back.ofs, 0x01020304u);
}

TEST(QsoRecordTest, TextFormsOfDateTimeAndReports) {
    const std::uint8_t d1[3] = {0x83, 0x01, 0x0F}, d2[3] = {0x63, 0x0C, 0x1F};
    EXPECT_EQ(date_text(d1), "030115");
    EXPECT_EQ(date_text(d2), "991231");
    const std::uint8_t t1[2] = {0x09, 0x85}, t2[2] = {0x17, 0x3B};
    EXPECT_EQ(time_text(t1), "0905U");
    EXPECT_EQ(time_text(t2), "2359J");
    struct {
        std::uint8_t n;
        char tone;
        const char* text;
    } reports[] = {{59, '9', "599"}, {57, ' ', "57 "}, {0, ' ', "   "}, {5, '9', " 59"}, {50, '9', "5 9"}};
    // The number fills two places and a zero digit shows as a blank, so 5 gives a blank and a 5
    // while 50 gives a 5 and a blank. Reading the text must keep the two apart.
    for (const auto& c : reports) {
        const std::uint8_t r[2] = {c.n, static_cast<std::uint8_t>(c.tone)};
        EXPECT_EQ(report_text(r), c.text);
        EXPECT_EQ(report_from_text(c.text), (std::array<std::uint8_t, 2>{c.n, static_cast<std::uint8_t>(c.tone)}));
    }
    const char f[4] = {'A', 'B', '\0', 'C'};
    EXPECT_EQ(field_text(f, 4), "AB");
    EXPECT_EQ(field_text("XYZW", 3), "XYZ");
}

TEST(QsoRecordTest, DatesTakeTheCenturyBit) {
    std::array<std::uint8_t, 3> d{};
    ASSERT_TRUE(date_from_text("030115", d));
    EXPECT_EQ(d, (std::array<std::uint8_t, 3>{0x83, 1, 15}));
    ASSERT_TRUE(date_from_text("991231", d));
    EXPECT_EQ(d, (std::array<std::uint8_t, 3>{0x63, 12, 31}));
    // Two-digit years turn at 50: 49 is taken as 2049 and gets the top bit, 50 as 1950 and does
    // not.
    ASSERT_TRUE(date_from_text("491231", d));
    EXPECT_EQ(d[0], 0x80 | 49);
    ASSERT_TRUE(date_from_text("500101", d));
    EXPECT_EQ(d[0], 50);
    EXPECT_FALSE(date_from_text("03011", d));
    EXPECT_FALSE(date_from_text("03-115", d));
    EXPECT_EQ(date_encode(1999, 12, 31)[0], 99);
    EXPECT_EQ(date_encode(2024, 2, 29)[0], 0x80 | 24);
}

// The one date check of every date field: month and day, never the year or the month's length.
TEST(QsoRecordTest, DateTextCheck) {
    for (const char* ok : {"240101", "261231", "240231", "  0101", "000131"}) EXPECT_TRUE(date_text_ok(ok)) << ok;
    for (const char* bad : {"261399", "240001", "241301", "240100", "240132", "24 101", "2401", "000000"})
        EXPECT_FALSE(date_text_ok(bad)) << bad;
}

TEST(QsoRecordTest, FrequencyFormsAreInverse) {
    // text, stored form, byte 3
    struct {
        const char* text;
        bool packed;
        std::uint8_t byte3;
    } cases[] = {
        {"14.050 ", true, 0xAA},
        {"7.050  ", true, 0x80 | (4 << 3) | 1},
        {"1200.5 ", true, 0x80 | (5 << 3) | 4},
        {"144    ", false, 0},
        {"7      ", false, 0},
        {"1.9    ", false, 0},
        {"14050  ", true, 0x80 | (4 << 3) | 7},
        {"2400.12", true, 0x80 | (6 << 3) | 4},
        {"430.10 ", true, 0x80 | (5 << 3) | 3},
        {"5600   ", false, 0},
        {"21.0   ", false, 0},
        {"50.1234", true, 0x80 | (6 << 3) | 2},
    };
    // Texts of up to four characters are stored as they are, with the top bit of byte 3 clear.
    // Longer ones are packed: bits 3 to 5 hold the index of the last character and bits 0 to 2
    // that of the point, or 7 for none. 1200.5 ends at index 5 with its point at 4, giving 0x80 |
    // (5 << 3) | 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto f = freq_pack(c.text);
        EXPECT_EQ((f[3] & 0x80) != 0, c.packed);
        if (c.packed) {
            EXPECT_EQ(f[3], c.byte3);
        } else {
            EXPECT_EQ(bytes_text(f), std::string(c.text, 4));
        }
        EXPECT_EQ(freq_text(f.data(), 7), c.text);
    }
    const auto f = freq_pack("14.050 ");
    // The number is the seven characters read as digits, with the point and the blank counted as
    // 0: 14.050 and one blank give 1400500.
    EXPECT_EQ(f[0] | (f[1] << 8) | (f[2] << 16), 1400500);
    // Cut to a width; a point left at the end becomes a blank.
    EXPECT_EQ(freq_text(f.data(), 5), "14.05");
    EXPECT_EQ(freq_text(f.data(), 3), "14 ");
    EXPECT_EQ(freq_text(f.data(), 0), "");
    EXPECT_EQ(freq_text(freq_pack("7.050").data(), 2), "7 ");
    // A short text is taken blank-padded.
    EXPECT_EQ(freq_pack("14.05"), freq_pack("14.05  "));
}

TEST(QsoRecordTest, DamagedFrequencyBytesStayInsideTheText) {
    const std::uint8_t worst[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // N above 7 digits, L 7, P 7
    EXPECT_EQ(freq_text(worst, 7).size(), 7u);
    // A text ending at index 3 is stored plain, so packing does not produce these bytes. The
    // digits 10000 get a point at index 1 and are cut after index 3, giving 1.00.
    const std::uint8_t low_l[4] = {0x10, 0x27, 0x00, 0x80 | (3 << 3) | 1};  // N = 10000, L < 4
    EXPECT_EQ(freq_text(low_l, 7), "1.00   ");
    EXPECT_EQ(freq_text(low_l, 2), "1 ");
}

}  // namespace
