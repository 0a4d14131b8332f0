/*
 * These tests check the exact bytes sent to the printer for pairs of labels, and the runs that
 * print a whole list of QSOs as pairs. The lower tests build two labels by hand, print them into a
 * memory port and compare the bytes with golden files or literal sequences. The run tests put a
 * small log, a band table and a record list through print_label_pairs, then look at the port, the
 * reported record numbers and the send marks. Marking is a separate step, given the records a run
 * reports. The zero_slash switch is state shared by the tests and changes how call signs come out.
 */
#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console/charset.h"
#include "qsl/label_pair.h"
#include "qsl/qsl_run.h"
#include "qsl_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using namespace qsltest;

// Entries 0, 1 and 3 carry settings in their value, with entry 0 the margin and entry 1 the
// closing pitch. Entries 2 and 9 carry texts that differ, so the two labels of a pair can be told
// apart.
BandTextTable bands_with(const char* margin, const char* pitch) {
    BandTextTable t;
    t.entry[0].value = margin;
    t.entry[1].value = pitch;
    t.entry[3].value = "* ";
    t.entry[2].lines = {"FT-991A 50W", "DIPOLE", "73 ES GL"};
    t.entry[9].lines = {"IC-7300 100W", "5EL YAGI", ""};
    // The texts are padded with blanks to the fixed width, the empty ones too.
    for (auto& e : t.entry)
        for (auto& l : e.lines) l.resize(BAND_TEXT_WIDTH, ' ');
    return t;
}

// The left label takes a nearly default QSO with the texts of entry 2, the right one a UTC QSO
// from 1995 with those of entry 9. One pair thus covers both time bases and different texts side
// by side.
std::string pair_bytes(int type, const char* margin, const char* pitch) {
    BandTextTable t = bands_with(margin, pitch);
    Qso a;
    a.potbl = "1  ";
    a.qsl = "  R";
    Qso b;
    b.call = "JH2XYZ ";
    b.freq = "50.250";
    b.mode = "CW ";
    b.his = "599";
    b.yy = 95;
    b.utc = true;
    LabelQso left = label_of(record_of(a), 7, t.entry[2]);
    LabelQso right = label_of(record_of(b), 12, t.entry[9]);
    MemoryPrinterPort port;
    Printer p{port, type};
    print_label_pair(p, left, right, label_layout_of(t));
    return port.data;
}

TEST(LabelPair, GoldenBytesPerFamilyAndMargin) {
    expect_golden("label_pair_escp_m0.bin", pair_bytes(PRINTER_ESCP, " 0", "12"));
    expect_golden("label_pair_escp_m3.bin", pair_bytes(PRINTER_ESCP, " 3", "12"));
    expect_golden("label_pair_fm_m0.bin", pair_bytes(PRINTER_FM, " 0", "12"));
    expect_golden("label_pair_fm_m3.bin", pair_bytes(PRINTER_FM, " 3", "12"));
    // PC-PR must give the same bytes as FM, so it is compared with the FM output and has no golden
    // file.
    EXPECT_EQ(pair_bytes(PRINTER_PC_PR, " 3", "12"), pair_bytes(PRINTER_FM, " 3", "12"));
}

TEST(LabelPair, StartsWithTheFamilysFirstLineAndMargin) {
    // ESC g, ESC 3 with the byte 19, then three blanks for the margin " 3". The literal is split
    // before the digit because a hex escape takes in every hex digit after it: "\x1b3" would be
    // read as one number.
    EXPECT_EQ(pair_bytes(PRINTER_ESCP, " 3", "12").substr(0, 8), std::string("\x1bg\x1b"
                                                                             "3\x13   ",
                                                                             8));
    // FM sends its pitch as the two characters 13 after ESC T, where ESC/P sends one byte. The
    // split before E is needed because E is a hex digit too.
    EXPECT_EQ(pair_bytes(PRINTER_FM, " 3", "12").substr(0, 11), std::string("\x1bQ\x1bT13   \x1b"
                                                                            "E",
                                                                            11));
}

// The expected sequences are built with explicit lengths because they hold zero bytes, which would
// end a plain C string early.
TEST(LabelPair, ClosingLinePitchIsSentEvenWhenZero) {
    // ESC/P: one byte, 10 × the first digit plus the second; a zero parameter still goes out.
    const std::string end_escp = std::string(
        "\r\n\x1bU\x00\x1b"
        "2\r\n",
        8);
    EXPECT_NE(pair_bytes(PRINTER_ESCP, " 0", "12")
                  .find(std::string("\r\n\x1b"
                                    "3\x0c",
                                    5) +
                        end_escp),
              std::string::npos);
    EXPECT_NE(pair_bytes(PRINTER_ESCP, " 0", "00")
                  .find(std::string("\r\n\x1b"
                                    "3\x00",
                                    5) +
                        end_escp),
              std::string::npos);
    // A blank second digit adds nothing: "5 " gives 10 × 5 = 50, the byte 0x32.
    EXPECT_NE(pair_bytes(PRINTER_ESCP, " 0", "5 ")
                  .find(std::string("\r\n\x1b"
                                    "3\x32",
                                    5)),
              std::string::npos);
    // FM/PC-PR: the two characters of the setting.
    EXPECT_NE(pair_bytes(PRINTER_FM, " 0", "18")
                  .find("\r\n\x1bT18\x1b"
                        "E\r\n\x1b]\x1b"
                        "A\r\n\x1b"
                        "E"),
              std::string::npos);
}

TEST(LabelPair, DateTextsAndFullWidthCall) {
    struct Case {
        int yy, mm;
        const char* want;
    } cases[] = {{95, 5, "06-MAY 1995"}, {3, 12, "06-DEC 2003"}, {49, 1, "06-JAN 2049"}, {24, 13, "06-    2024"}};
    // Two-digit years get their century from their size: 49 becomes 2049 while 95 becomes 1995.
    // Month 13 has no name and leaves three blanks, so the text keeps its width.
    for (const Case& c : cases) {
        Qso q;
        q.yy = c.yy;
        q.mm = c.mm;
        QsoRecord r = record_of(q);
        EXPECT_EQ(label_date_text(r.date.data()), c.want) << c.yy << "/" << c.mm;
    }
    // A full-width character takes two bytes in Shift-JIS, so offset 10 is the sixth character,
    // the zero. The switch is set back to true at the end because later tests in the same process
    // share it.
    console_run_state().zero_slash = true;
    EXPECT_EQ(full_width_call("JA1ZO0").substr(10), testing::sjis(u8"φ"));
    console_run_state().zero_slash = false;
    EXPECT_EQ(full_width_call("JA1ZO0").substr(10), testing::sjis(u8"０"));
    console_run_state().zero_slash = true;
}

// The printer writes into the port of the same fixture, so port is declared before printer. Each
// run needs its own fixture to start with an empty port.
struct RunFixture {
    testing::HeadlessConsole hc;
    BandTextTable bands = bands_with(" 0", "12");
    MemoryPrinterPort port;
    Printer printer{port, PRINTER_ESCP};
};

// A default entry closes the list. The callers here leave it out of the count they pass.
std::vector<PrintListEntry> list_of(std::initializer_list<std::uint32_t> records) {
    std::vector<PrintListEntry> l;
    for (auto n : records) l.push_back(PrintListEntry{0, {}, n, {}});
    l.push_back(PrintListEntry{});
    return l;
}

// Record 2 already has its send mark and record 4 has route N, so 1 and 3 form the first pair, and
// 5 is left over and gets the dummy as its partner. The dummy does not appear in the printed
// records.
TEST(LabelRun, OddCountEndsWithTheDummyAndSkipsIssuedAndRouteN) {
    Qso issued;
    issued.qsl = " *R";
    Qso no_card;
    no_card.qsl = "N  ";
    Qso b;
    b.call = "JR3QQQ ";
    Qso c;
    c.call = "7J1AAA ";
    SmallLog log({Qso{}, issued, b, no_card, c});
    RunFixture f;
    QslRunInput in{log.qso, log.companion, f.printer, f.bands, QSL_ONLY_NEW};
    QslRunResult r = print_label_pairs(in, list_of({1, 2, 3, 4, 5}), 5);
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.printed, (std::vector<std::uint32_t>{1, 3, 5}));
    expect_golden("label_run_dummy_escp.bin", f.port.data);
    const std::string dummy = printer_text_bytes(PRINTER_ESCP, 1, full_width_call("DUMMY!"));
    EXPECT_NE(f.port.data.find(dummy), std::string::npos);
    // Nothing is marked by the run itself.
    EXPECT_EQ(log.send_marks(), " *   ");
}

// With QSL_ONLY_NEW the issued QSO is passed over, and not even the setup bytes go out.
TEST(LabelRun, OnePrintableQsoPrintsOnePairAndAllModeTakesIssuedOnes) {
    Qso issued;
    issued.qsl = " *R";
    SmallLog log({issued});
    {
        RunFixture f;
        QslRunInput in{log.qso, log.companion, f.printer, f.bands, QSL_ONLY_NEW};
        EXPECT_FALSE(print_label_pairs(in, list_of({1}), 1).taken);
        EXPECT_TRUE(f.port.data.empty());
    }
    RunFixture f;
    QslRunInput in{log.qso, log.companion, f.printer, f.bands, 0};
    QslRunResult r = print_label_pairs(in, list_of({1}), 1);
    EXPECT_EQ(r.printed, std::vector<std::uint32_t>{1});
    // Five bytes come before the text: ESC g is two, ESC 3 with its parameter three, and the
    // margin " 0" adds no blanks.
    EXPECT_EQ(f.port.data.find(printer_text_bytes(PRINTER_ESCP, 1, "  To Radio ")), 5u);
}

TEST(LabelRun, EscLeavesTheWaitingLeftLabelUnprinted) {
    SmallLog log({Qso{}, Qso{}, Qso{}});
    RunFixture f;
    QslRunInput in{log.qso, log.companion, f.printer, f.bands, QSL_ONLY_NEW | QSL_CONFIRM};
    QslRunHooks hooks;
    int asked = 0;
    // The first two questions are answered with band 2 and the third with Esc. Records 1 and 2 are
    // a complete pair by then and stay reported as printed.
    hooks.choose_band = [&](const QsoRecord&) { return ++asked == 3 ? BAND_CHOICE_ESC : 2; };
    QslRunResult r = print_label_pairs(in, list_of({1, 2, 3}), 3, hooks);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.printed, (std::vector<std::uint32_t>{1, 2}));
}

// A blank mark writes nothing and returns 0. With '*' record 2 already holds the mark, so of three
// records only two are written and counted, and record 4, which is not in the list, stays blank.
// The next start is one past the last printed record, or 0 when nothing was printed.
TEST(IssuedMarks, OnlyPrintedRecordsThatDifferAndNeverABlankMark) {
    Qso issued;
    issued.qsl = " *R";
    SmallLog log({Qso{}, issued, Qso{}, Qso{}});
    EXPECT_EQ(write_issued_marks(log.qso, {1, 3}, ' '), 0);
    EXPECT_EQ(log.send_marks(), " *  ");
    EXPECT_EQ(write_issued_marks(log.qso, {1, 2, 3}, '*'), 2);
    EXPECT_EQ(log.send_marks(), "*** ");
    EXPECT_EQ(next_start_after({1, 2, 3}), 4u);
    EXPECT_EQ(next_start_after({}), 0u);
}

}  // namespace
}  // namespace tarnik
