// The text forms of a QSO: the fixed-width line, the K3 line and the way back to a record.
#include "db/qso_text_line.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnik;

namespace {

// One QSO with every field filled: JA1ABC/3 on 7.050 CW, 2003-02-01 12:34 UTC, 599 / 57.
QsoRecord known_record() {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, "JA1ABC");
    set_field(r.potbl, "3");
    set_field(r.code, "1001");
    set_field(r.gl, "PM95");
    r.freq = freq_pack("7.050  ");
    set_field(r.mode, "CW");
    set_field(r.name, "田中");
    r.qsl = {'J', '*', ' '};
    r.date = date_encode(2003, 2, 1);
    r.time = time_encode(12, 34, true);
    const auto his = report_encode(59, '9');
    const auto my = report_encode(57, ' ');
    r.rst = {his[0], his[1], my[0], my[1]};
    return r;
}

std::string pad(const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); }

const std::string KNOWN_SHORT = "JA1ABC 3  1001  PM95  7.050  CW " + pad("田中", 12) + "J* 0302011234U59957 ";
const std::string KNOWN_K3 =
    "\"JA1ABC\",\"3\",\"1001\",\"PM95\",\"7.050\",\"CW\",\"田中\",\"J\",\"*\",\"\",\"030201\",\"1234U\","
    "\"599\",\"57\",\"東京都 世田谷区\",\"FB\",\"\"";

std::string qso_bytes(const QsoRecord& r) {
    const auto b = qso_pack(r);
    return std::string(b.begin(), b.end());
}

TEST(QsoTextLine, KnownRecordInBothForms) {
    const QsoRecord r = known_record();
    const CompanionEntry e = companion_build("東京都 世田谷区", "FB", "");

    EXPECT_EQ(qso_text_line(r, nullptr), KNOWN_SHORT);
    const std::string full = qso_text_line(r, &e);
    ASSERT_EQ(full.size(), QSO_TEXT_LINE_LENGTH);
    EXPECT_EQ(full, KNOWN_SHORT + pad("東京都 世田谷区", 28) + pad("FB", 54) + std::string(54, ' '));

    EXPECT_EQ(qso_k3_line(r, &e), KNOWN_K3);
    // Without the companion file the three texts are empty fields.
    const std::string k3_short = qso_k3_line(r, nullptr);
    EXPECT_TRUE(k3_short.ends_with(",\"57\",\"\",\"\",\"\"")) << k3_short;
}

TEST(QsoTextLine, NulBytesKeepTheWidth) {
    QsoRecord r = known_record();
    r.name[5] = '\0';
    r.rst[3] = 0;  // a tone byte of zero
    const std::string line = qso_text_line(r, nullptr);
    ASSERT_EQ(line.size(), QSO_TEXT_LINE_SHORT);
    EXPECT_EQ(line.find('\0'), std::string::npos);
    EXPECT_EQ(line[63], ' ');
}

TEST(QsoTextLine, BothFormsGiveTheRecordBack) {
    const QsoRecord r = known_record();
    const CompanionEntry e = companion_build("東京都 世田谷区", "FB", "");
    std::string from_k3;
    ASSERT_TRUE(k3_to_text_line(KNOWN_K3, from_k3));
    EXPECT_EQ(from_k3, qso_text_line(r, &e));

    const TextLineQso q = qso_from_text_line(from_k3);
    EXPECT_EQ(qso_bytes(q.record), qso_bytes(r));
    EXPECT_EQ(q.entry.get(CompanionText::QTH), "東京都 世田谷区");
    EXPECT_EQ(q.entry.get(CompanionText::RMKS1), "FB");
    EXPECT_TRUE(q.entry.get(CompanionText::RMKS2).empty());
    EXPECT_TRUE(q.date_valid && q.time_valid);

    // The 64-character line has no texts at all.
    EXPECT_TRUE(qso_from_text_line(KNOWN_SHORT).entry.empty());
}

TEST(QsoTextLine, DateTimeZoneAndReportBytes) {
    struct Case {
        const char* date;
        const char* time;
        std::uint8_t year, month, day, hour, minute;
    };
    const Case cases[] = {
        {"010203", "0930J", 0x81, 2, 3, 9, 30},          // a year below 50 is 20YY
        {"991231", "2359U", 99, 12, 31, 23, 59 | 0x80},  // UTC sets bit 7 of the minute
        {"500101", "0000X", 50, 1, 1, 0, 0x80},          // any letter but J is UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        std::string line = KNOWN_SHORT;
        line.replace(47, 6, c.date);
        line.replace(53, 5, c.time);
        const QsoRecord r = qso_from_text_line(line).record;
        EXPECT_EQ(r.date[0], c.year);
        EXPECT_EQ(r.date[1], c.month);
        EXPECT_EQ(r.date[2], c.day);
        EXPECT_EQ(r.time[0], c.hour);
        EXPECT_EQ(r.time[1], c.minute);
    }
    // Reports: "5" then a blank is 50, a blank then "5" is 5.
    std::string line = KNOWN_SHORT;
    line.replace(58, 6, "5 9 5 ");
    const QsoRecord r = qso_from_text_line(line).record;
    EXPECT_EQ(r.rst[0], 50);
    EXPECT_EQ(r.rst[1], '9');
    EXPECT_EQ(r.rst[2], 5);
    EXPECT_EQ(r.rst[3], ' ');
}

TEST(QsoTextLine, OutOfRangeDatesAndTimes) {
    struct Case {
        const char* date;
        const char* time;
        bool date_ok, time_ok;
    };
    const Case cases[] = {
        // The entry screen's check: month 1-12, day 1-31, whatever the month's length.
        {"000229", "2359J", true, true},  {"240231", "1200J", true, true},  // stored by the entry screen, so taken back
        {"991301", "1200J", false, true}, {"990100", "1200J", false, true}, {"990132", "1200J", false, true},
        {"      ", "1200J", true, true},  // a blank date, as the entry screen stores it
        {"000000", "0000J", true, true},  // the same date as exported
        {"990101", "2400J", true, false}, {"990101", "1260U", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        std::string line = KNOWN_SHORT;
        line.replace(47, 6, c.date);
        line.replace(53, 5, c.time);
        const TextLineQso q = qso_from_text_line(line);
        EXPECT_EQ(q.date_valid, c.date_ok);
        EXPECT_EQ(q.time_valid, c.time_ok);
    }
}

TEST(QsoTextLine, K3LinesOfOtherPrograms) {
    std::string out;
    EXPECT_FALSE(k3_to_text_line("JA1ABC,\"\"", out));
    EXPECT_FALSE(k3_to_text_line("", out));

    struct Case {
        std::string k3;
        std::size_t at;        // where to look in the text line
        std::string expected;  // what stands there
    };
    const Case cases[] = {
        // An over-long NAME is cut at its 12 characters; QSL after it stays in place.
        {"\"JA1ABC\",\"\",\"\",\"\",\"\",\"\",\"ABCDEFGHIJKLMNOP\",\"J\"", 32, "ABCDEFGHIJKLJ"},
        // A double-byte character that would stand half outside its field leaves a blank.
        {"\"JA1ABC\",\"\",\"\",\"\",\"\",\"\",\"ABCDEFGHIJK田\",\"J\"", 32, "ABCDEFGHIJK J"},
        // A quote that is not part of a separator belongs to the field, also at the end.
        {"\"JA\"1\",\"3\"\"", 0, "JA\"1   3\"    "},
        // Fields after the 17th are ignored.
        {"\"A\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"R2\",\"X\"", 146,
         "R2" + std::string(52, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k3);
        ASSERT_TRUE(k3_to_text_line(c.k3 + std::string(40, ' '), out));
        ASSERT_EQ(out.size(), QSO_TEXT_LINE_LENGTH);
        EXPECT_EQ(out.substr(c.at, c.expected.size()), c.expected);
    }
}

}  // namespace
