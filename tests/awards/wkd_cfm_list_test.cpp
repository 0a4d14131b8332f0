#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "awards/award_print_job.h"
#include "awards/award_printer.h"
#include "awards/wkd_cfm_list.h"
#include "awards_fixture.h"
#include "console/key_codes.h"
#include "db/extension_table.h"
#include "db/whole_calls.h"
#include "platform/printer_sink.h"
#include "print/printer.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::master_entry;
using testing::Qso;

// Line counts and indexes in the tests rest on these entries: 1001 is worked only through its
// ward, 1002 is the only city with a confirmation, and 1004 is worked on 14 MHz alone.
std::vector<Qso> qsos() {
    std::vector<Qso> q = {
        {.call = "JA1AAA", .code = "100105", .freq = "7.050"},             // a ward of city 1001
        {.call = "JA1BBB", .code = "10010", .freq = "7.050", .rcv = '*'},  // a county: not the city's
        {.call = "JA1XYZ", .code = "1004", .freq = "14.050", .date = "030115"},
        {.call = "JA1QQQ", .code = "1003", .freq = "7.050", .route = 'P'},  // route P never counts
    };
    // The calls run from JA1CAC to JA1CGC. Only the seventh is confirmed, so a test can tell
    // whether a station beyond the six printed still counts for its city.
    for (int i = 0; i < 7; ++i)
        q.push_back({.call = "JA1C" + std::string(1, static_cast<char>('A' + i)) + "C",
                     .code = "1002",
                     .freq = "3.500",
                     .rcv = i == 6 ? 'J' : ' ',
                     .potbl = i == 1 ? "1  " : "   "});
    return q;
}

class ListTest : public ::testing::Test {
protected:
    // Order matters: the four '4' entries come first, and the '5' entry after them ends the list
    // in the page test.
    AwardsLog log{{master_entry("1001", '4', std::string(15, ' '), "Tokyo"), master_entry("1002", '4'),
                   master_entry("1003", '4', std::string(15, ' '), "Old town *"), master_entry("1004", '4'),
                   master_entry("10010", '5'), master_entry("100105", '6')},
                  qsos()};
    testing::HeadlessConsole hc;

    // The list's lines (the title and page ends left out).
    std::vector<std::string> list(WkdCfmSelection sel, std::string* whole = nullptr) {
        const std::string path = log.path("LIST.TXT");
        TextFile out;
        EXPECT_EQ(text_open(out, path, "w"), 0);
        // The heading must be made before the list is written, since the call can rewrite
        // sel.bands in place.
        const std::string heading = wkd_cfm_heading(sel);
        write_wkd_cfm_list(log.files, sel, heading, out);
        // Closing first puts buffered text into the file before it is read back; binary mode then
        // keeps the CR LF pairs that the split below relies on.
        text_close(out);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (whole) *whole = ss.str();
        std::vector<std::string> lines;
        std::string s = ss.str();
        // A line here starts after a CR LF, so text before the first one is dropped and the tail
        // after the last one is kept: "X\r\nA\r\nB" gives A and B.
        for (std::size_t at = 0; (at = s.find("\r\n", at)) != std::string::npos;) {
            at += 2;
            const std::size_t end = s.find("\r\n", at);
            const std::string line = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // Drops the dated title, a lone form feed, the column header and the rules. An entry
            // whose text held "CODE" would be dropped as well.
            if (line.rfind("  24-05-06", 0) != 0 && line != "\f" && line.find("CODE") == std::string::npos &&
                line.rfind("─", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }
};

// Defaults to the '4' entries on all bands with an open start date; tests then narrow single
// fields.
WkdCfmSelection select(char type, const std::string& bands = "P") {
    WkdCfmSelection s;
    s.type = type;
    s.bands = bands;
    s.flg = '4';
    s.date_to = {0xB0, 12, 31};  // 2048-12-31
    return s;
}

TEST_F(ListTest, WorkedListTakesWardsButNotCountiesAndTheFirstSixStations) {
    // Had the confirmed county QSO of JA1BBB been credited to 1001, its line would start with "
    // Cfm" and name that station too.
    const auto lines = list(select('Y'));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " Wkd  1001      Tokyo                                 JA1AAA");
    // Seven QSOs, the seventh confirmed: " Cfm" but no slot marked.
    EXPECT_EQ(lines[1].substr(0, 12), " Cfm  1002  ");
    // Each station takes 14 columns, so the "/1" of the portable call uses up two of the blanks
    // that would follow it.
    EXPECT_NE(lines[1].find("JA1CAC        JA1CBC/1      JA1CCC"), std::string::npos);
    EXPECT_NE(lines[1].find("JA1CFC"), std::string::npos);
    EXPECT_EQ(lines[1].find("JA1CGC"), std::string::npos);
    EXPECT_EQ(lines[1].find('*'), std::string::npos);
    EXPECT_EQ(lines[2].substr(0, 12), " Wkd  1004  ");
}

// A call the record holds only in part (an ADIF import of 8J3OLYMPIC): its slot gives the
// whole call the extension table keeps beside the log.
TEST_F(ListTest, ASlotGivesTheWholeCallKeptBesideTheLog) {
    const Qso olympic{.call = "8J3OLYM", .code = "1004", .freq = "14.050"};
    log.append(olympic);
    ExtensionTable x;
    ASSERT_EQ(x.open(extension_path_of(log.path("TARNIK.DBS"))), err::OK);
    ExtensionEntry e;
    e.call = "8J3OLYMPIC";
    ASSERT_EQ(x.put(extension_key(testing::qso_record(olympic)), e), err::OK);
    ASSERT_EQ(x.close(), err::OK);
    const std::string record_only = list(select('Y'))[2];  // without them, the record's six characters
    EXPECT_NE(record_only.find("JA1XYZ        8J3OLY"), std::string::npos) << record_only;
    EXPECT_EQ(record_only.find("8J3OLYM"), std::string::npos) << record_only;
    WholeCalls calls;
    calls.load(log.path("TARNIK.DBS"));
    log.files.whole_calls = &calls;
    const auto lines = list(select('Y'));
    EXPECT_EQ(lines[2].substr(0, 12), " Wkd  1004  ");
    EXPECT_NE(lines[2].find("JA1XYZ        8J3OLYMPIC"), std::string::npos) << lines[2];
}

// Each heading "CALL n" stands over the n-th call sign, and the rules span the longest line
// (a Shift-JIS byte is one column).
TEST_F(ListTest, HeadingsStandOverTheirColumnsAndTheRulesSpanTheLines) {
    std::string whole;
    const auto lines = list(select('Y'), &whole);
    const std::size_t at = whole.find("CODE");
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = whole.rfind("\r\n", at) + 2;
    const std::string header = whole.substr(start, whole.find("\r\n", at) - start);
    const std::string& full = lines[1];
    for (int k = 1; k <= 6; ++k) {
        const std::string call = std::string("JA1C") + static_cast<char>('A' + k - 1) + "C";
        EXPECT_EQ(header.find("CALL " + std::to_string(k)), full.find(call)) << header << "\n" << full;
    }
    const std::size_t rule_start = whole.rfind("\r\n", start - 2) + 2;
    EXPECT_GE(start - 2 - rule_start, full.size());
}

TEST_F(ListTest, NotWorkedAndNotConfirmedLists) {
    // Bands "AC": only 1.9 and 7 MHz count, so 1002 (3.5) and 1004 (14) are not worked; 1003
    // has a "*" in its QTH and never appears.
    const auto m = list(select('M', "AC"));
    // 1001 is missing because its ward was worked on 7 MHz, which is band C of the selection.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].substr(0, 10), "1002      ");
    EXPECT_EQ(m[1].substr(0, 10), "1004      ");
    EXPECT_EQ(m[1].substr(10 + 28), "   AB 1");
    // Not confirmed, all bands: 1001 worked (marked "*" after its code), 1004 worked.
    const auto c = list(select('C'));
    // 1002 drops out through its seventh QSO, the confirmed one, and 1003 through the asterisk in
    // its QTH.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].substr(0, 10), "1001     *");
    EXPECT_EQ(c[1].substr(0, 10), "1004     *");
}

TEST_F(ListTest, DatesModeAndHeading) {
    WkdCfmSelection s = select('Y', "AXC");
    s.mode = "CW ";
    EXPECT_EQ(wkd_cfm_heading(s), "1.9 7 MHz  CW");
    // The heading call above did this: X names no band and was blanked in the caller's selection,
    // keeping A and C in their places.
    EXPECT_EQ(s.bands.substr(0, 3), "A C");
    EXPECT_TRUE(list(s).empty());  // every QSO is SSB
    s = select('Y');
    // The start date is one day after the 1004 QSO, so that city goes and two lines remain.
    ASSERT_TRUE(date_from_text("030116", s.date_from));  // after the 1004 QSO of 15 January 2003
    const auto lines = list(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 12), " Cfm  1002  ");
}

TEST_F(ListTest, FullPagesEndWithAFormFeedAndAnEmptyLastPageWhenTheKindEnds) {
    WkdCfmSelection s = select('C');
    s.lines_per_page = 1;
    std::string whole;
    // The raw text is needed here because the returned lines have the form feeds filtered out.
    list(s, &whole);
    std::size_t pages = 0;
    for (std::size_t at = 0; (at = whole.find("\r\n\f", at)) != std::string::npos; at += 3) ++pages;
    // 1001 fills page 1, 1002 is confirmed, 1004 fills page 2; the county that follows ends it.
    EXPECT_EQ(pages, 3u);
}

// The printer's calls as one text: raw bytes in [], print modes as <0> / <1>, rules as {n}.
class FakePrinter final : public AwardPrinter {
public:
    std::string seen;
    // Makes the list send the same page start that the job test below expects for PRINTER_ESCP.
    int family = 2;
    bool ready() override { return true; }
    void send_raw(std::string_view b) override { seen += "[" + std::string(b) + "]"; }
    void print(std::string_view t, int mode) override { seen += "<" + std::to_string(mode) + ">" + std::string(t); }
    void rule(int n) override { seen += "{" + std::to_string(n) + "}"; }
    int type() const override { return family; }
};

TEST_F(ListTest, TenInchPrinterGetsTheMarginTheNarrowFormAndThePageSequences) {
    FakePrinter p;
    WkdCfmSelection s = select('Y');
    const std::string heading = wkd_cfm_heading(s);
    print_wkd_cfm_list(log.files, s, heading, p, true, 2, {});
    // The literal is split after \x1b because the digit 2 would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(p.seen.rfind("[\r\n\x1bU0\x1b"
                           "2\x1bP]<1>\r\n    24-05-06  12:00:00          ",
                           0),
              0u)
        << p.seen;
    // The narrow form has rules of 94 columns, against the 116 checked for the wide form below.
    EXPECT_NE(p.seen.find("<0>\r\n  {94}<0>\r\n  <0>      CODE       "), std::string::npos);
    // The QTH cut to 18 characters on a 10-inch carriage, each line after the margin in mode 0.
    EXPECT_NE(p.seen.find("<0>\r\n  <0> Wkd  1001      Tokyo                 JA1AAA"), std::string::npos) << p.seen;
    EXPECT_EQ(p.seen.substr(p.seen.size() - 5), "[\r\n\f]");
}

// The printer owns the sink it gets from make_sink, so it is given this forwarder and the jobs
// stay readable in the test's MemorySink, which must outlive it.
struct Forward final : platform::PrinterSink {
    explicit Forward(platform::MemorySink& to) : to(to) {}
    bool ready() override { return to.ready(); }
    platform::SinkResult deliver(std::string_view job) override { return to.deliver(job); }
    platform::MemorySink& to;
};

TEST_F(ListTest, PrinterJobHoldsTheFamilysBytesAndIsHandedOverOnce) {
    const std::string first_line = list(select('Y'))[0];
    struct Case {
        int type;
        const char* page_start;
    } cases[] = {{PRINTER_FM,
                  "\r\n\x1b]\x1b"
                  "A\x1bH"},
                 {PRINTER_ESCP,
                  "\r\n\x1bU0\x1b"
                  "2\x1bP"}};
    for (const Case& c : cases) {
        platform::MemorySink sink;
        PrintSettings ps;
        ps.printer_type = c.type;
        ps.make_sink = [&sink] { return std::make_unique<Forward>(sink); };
        SpooledAwardPrinter p(ps);
        WkdCfmSelection s = select('Y');
        const WkdCfmResult r = print_wkd_cfm_list(log.files, s, wkd_cfm_heading(s), p, false, 0, {});
        EXPECT_TRUE(sink.jobs.empty());  // spooled until the list ends
        EXPECT_TRUE(p.finish(r.stopped));
        ASSERT_EQ(sink.jobs.size(), 1u) << c.type;
        const std::string& job = sink.jobs[0];
        EXPECT_EQ(job.rfind(printer_text_bytes(c.type, PRINT_MODE_RAW, c.page_start), 0), 0u) << c.type;
        EXPECT_NE(job.find(printer_rule_bytes(c.type, 134)), std::string::npos) << c.type;
        EXPECT_NE(job.find(printer_text_bytes(c.type, 1, first_line)), std::string::npos) << c.type;
        EXPECT_NE(hc.row_text(25).find(u8"印刷しました"), std::u8string::npos) << c.type;
    }
}

TEST_F(ListTest, APrinterJobLeftWithEscOrAtTheReadyCheckPrintsNothing) {
    platform::MemorySink sink;
    PrintSettings ps;
    ps.make_sink = [&sink] { return std::make_unique<Forward>(sink); };
    WkdCfmSelection s = select('Y');
    {
        SpooledAwardPrinter p(ps);
        // The callback asks to stop at its first poll, so the list returns stopped and finish()
        // must discard what was spooled.
        const WkdCfmResult r = print_wkd_cfm_list(log.files, s, wkd_cfm_heading(s), p, false, 0, [] { return true; });
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(p.finish(r.stopped));
    }
    sink.is_ready = false;
    // Queued before the run so that the ready check, which now finds the sink not ready, reads ESC
    // as its answer.
    hc.push_keys({KEY_ESC});
    {
        SpooledAwardPrinter p(ps);
        const WkdCfmResult r = print_wkd_cfm_list(log.files, s, wkd_cfm_heading(s), p, false, 0, {});
        EXPECT_FALSE(p.finish(r.stopped));
    }
    // Checked after both printers have been destroyed, so a delivery from a destructor would show
    // up too.
    EXPECT_TRUE(sink.jobs.empty());
}

// The date fields show their digits through the template while they are typed.
TEST_F(ListTest, DateFieldsShowTheirDigitsWhileTyped) {
    hc.type_keys({'P', 'N', 'C', KEY_RETURN, KEY_RETURN, '2', '2', '7'});
    EXPECT_THROW(wkd_cfm_list_screen(log.files, AwardsSettings{}), platform::KeyScriptExhausted);
    EXPECT_EQ(hc.text_at(23, 28, 10), u8"[27-00-00]");
    EXPECT_EQ(hc.text_at(23, 42, 10), u8"[24-05-06]");
}

// The date range is checked as the entry screen checks its DATE: 26-13-99 is refused with the
// message and edited again (ESC then leaves without a list); 00-00-00 as date-from is no bound.
TEST_F(ListTest, AWrongDateOfTheSelectionIsEditedAgain) {
    platform::MemorySink sink;
    log.settings.print.make_sink = [&sink] { return std::make_unique<Forward>(sink); };
    testing::type_text(hc, "PN");  // the printer, not a 10-inch one
    testing::type_text(hc, "P");   // every band
    testing::type(hc, {KEY_RETURN, KEY_RETURN});
    testing::type_text(hc, "2");  // cities
    testing::type(hc, {KEY_RETURN});
    testing::type_text(hc, "261399");
    testing::type(hc, {KEY_RETURN});
    hc.push_idle();
    testing::type(hc, {KEY_ESC});
    int bells = -1;  // at the last wait while the wrong date stands
    hc.console.idle_hook = [&] {
        if (hc.text_at(23, 43, 8) == u8"26-13-99") bells = hc.bells();
    };
    wkd_cfm_list_screen(log.files, log.settings);
    EXPECT_GE(bells, 1);
    EXPECT_TRUE(sink.jobs.empty());
}

TEST(TypedOutputPath, TrimmedAndUpperCased) {
    EXPECT_EQ(typed_output_path("  c:loglst.txt  "), "C:LOGLST.TXT");
    // Only the file name is upper-cased; the folders keep their case, which matters on
    // case-sensitive file systems.
    EXPECT_EQ(typed_output_path("/tmp/Lists/out.txt"), "/tmp/Lists/OUT.TXT");
    EXPECT_EQ(typed_output_path("     "), "");
}

}  // namespace
}  // namespace tarnik
