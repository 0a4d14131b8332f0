/*
 * Checks the log list from its definition file to the bytes that come out. Definitions are written
 * to a temporary folder and parsed, one sample QSO is put through the record directives, and
 * LogListEngine then pages records into a text file, a memory port or a PDF. The engine takes a
 * parsed definition, a target and a page size, and is fed one record at a time with its position.
 * File output is read back only after commit, and the PDF only after the job is finished.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "print/log_list.h"
#include "print/print_job.h"
#include "support/file_text.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

using testing::sjis;

// Binary mode keeps CR LF and the end byte as given. The stream is a temporary, so the file is
// flushed and closed before the path is returned. The name is fixed: a second call in the same
// folder replaces the first definition.
std::string write_definition(const TempDir& dir, const std::string& text) {
    std::string path = dir.file("LOG.CFG");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    // The bytes are taken as unsigned: a negative char would widen to FFFFFFxx and not fit the two
    // digits, blank and NUL that b holds.
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    // Takes off the blank after the last byte; the check is needed because pop_back on an empty
    // string is undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// A portable QSO in UTC with every field filled.
struct Fixture {
    QsoRecord q = QsoRecord::blank();
    CompanionEntry texts;
    Fixture() {
        set_field(q.calls, "JA1ABC");
        q.ign = ' ';
        set_field(q.potbl, "3");
        set_field(q.code, "10002A");
        set_field(q.gl, "PM95SS");
        q.freq = freq_pack("7.025");
        set_field(q.mode, "CW");
        set_field(q.name, "ABCDEFGHIJKL");
        set_field(q.qsl, "JSR");
        q.date = date_encode(2024, 5, 6);
        q.time = time_encode(9, 5, true);
        std::array<std::uint8_t, 2> his = report_encode(59, '9'), my = report_encode(57, '9');
        // His report comes first, then mine, two bytes each. That order gives 599 for !h and 579
        // for !m below.
        q.rst = {his[0], his[1], my[0], my[1]};
        texts = companion_build(sjis(u8"東京都千代田区"), "0123456789ABCDEFGHIJabcdefghij", "$DX");
    }
    // The record points into the fixture and copies nothing, so the fixture must outlive it, and a
    // field changed in q shows in the next line made.
    LogListRecord record(std::uint32_t n = 42) const { return {&q, &texts, n, {}}; }
};

TEST(LogListDefinitionFile, LinesFindTheirPlaces) {
    TempDir dir;
    // The end byte has a literal of its own because a hex escape takes every hex digit after it
    // and would swallow the "af" of "after".
    std::string path = write_definition(dir,
                                        "; comment\r\n"
                                        "1^P\r\n"
                                        "HEADER !D\r\n"
                                        "\r\n"
                                        "#T\r\n"
                                        "B^g&H0Dignored\r\n"
                                        "!n !c\r\n"
                                        "SECOND\r\n"
                                        "E&HZZ\r\n"
                                        "FOOT\r\n"
                                        "#FF\r\n"
                                        "\x1a"
                                        "after the end\r\n");
    LogListDefinition d;
    ASSERT_TRUE(parse_log_list_definition(path, d));
    EXPECT_EQ(d.mode, 1);
    // ^ stands for ESC, so "1^P" gives mode 1 and the prefix ESC P.
    EXPECT_EQ(d.page_prefix, "\x1bP");
    // The empty line counts as a header line, while the comment and the #T line take no place in
    // the header.
    EXPECT_EQ(d.header_lines, (std::vector<std::string>{"HEADER !D", ""}));
    // ^g gives ESC g and &H0D one CR; the text after the two hex digits is dropped.
    EXPECT_EQ(d.record_prefix, "\x1bg\r");
    EXPECT_EQ(d.record_template, "!n !c");
    EXPECT_EQ(d.more_record_lines, (std::vector<std::string>{"SECOND"}));
    EXPECT_EQ(d.footer_prefix, "");  // invalid digits: a 0 byte ends the text
    EXPECT_EQ(d.footer_lines, (std::vector<std::string>{"FOOT"}));
    // #FF turns the form feed off and #T keeps trailing blanks; each works in the section where it
    // stands and is not listed as a line.
    EXPECT_FALSE(d.form_feed);
    EXPECT_TRUE(d.keep_trailing_blanks);

    // Without a format line the list is raw; lines past the slots are dropped.
    std::string many = "x first\r\n";
    // The parser cuts a header that is too long and still succeeds; refusing it is left to
    // check_log_list_definition. The same d is used again, and form_feed is back to true, so
    // nothing of the first definition remains.
    for (int i = 0; i < 30; ++i) many += "H" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(parse_log_list_definition(write_definition(dir, many), d));
    EXPECT_LT(d.mode, 0);
    EXPECT_EQ(d.header_lines.size(), LOG_LIST_HEADER_LINES);
    EXPECT_TRUE(d.form_feed);

    EXPECT_FALSE(parse_log_list_definition(dir.file("NONE.CFG"), d));
}

TEST(LogListDefinitionFile, MissingFileShowsBothMessages) {
    testing::HeadlessConsole hc;
    TempDir dir;
    LogListDefinition d;
    // The key answers the message; both rows are still on the screen afterwards.
    hc.type_keys({' '});
    EXPECT_FALSE(load_log_list_definition(dir.file("MYLIST.CFG"), "MYLIST", d));
    EXPECT_NE(hc.row_text(20).find(u8"※ MYLIST.CFGがオープンできません ※"), std::u8string::npos);
    EXPECT_NE(hc.row_text(22).find(u8"'MYLIST.CFG'をﾏｽﾀｰﾃﾞｰﾀのﾃﾞｨﾚｸﾄﾘにｺﾋﾟｰしてください．"), std::u8string::npos);
}

TEST(LogListRecordLine, Directives) {
    Fixture f;
    struct Case {
        const char* tmpl;
        std::string expected;
    };
    // The bar after a field makes its trailing blanks count. !c3 cuts the bare call to "JA1" and
    // not the padded "3 /JA1ABC ". !f cuts 7.025 to "7.02" where !F gives "7.025  ". !J drops the
    // letter of 10002A but keeps six columns. !N without a number gives nothing. !R takes a start
    // counted from 0 and a length: 40 + 14 = 54 fits, 41 + 14 = 55 gives the error text. An
    // unknown directive is copied as it stands.
    const Case cases[] = {
        {"!n|", "42    |"},
        {"!c|", "3 /JA1ABC |"},  // UTC with $DX in the remarks: suffix first
        {"!c3|", "JA1|"},
        {"!d !t !T|", "24-05-06 09:05U 09:05 |"},
        {"!h!m|", "599579|"},
        {"!f!F|", "7.027.025  |"},
        {"!M!j!J!g|", "CW 10002A10002 PM95SS|"},
        {"!q!s!r|", "JSR|"},
        {"!N5|!N|!N20|", "ABCDE||ABCDEFGHIJKL|"},
        {"!Q6|", sjis(u8"東京都") + "|"},
        {"!R10,20|", "ABCDEFGHIJabcdefghij|"},
        {"!R40,20|", sjis(u8"指定ﾐｽ") + "|"},
        // Ranges ending exactly at column 54 are the last ones allowed.
        {"!R0,54|", "0123456789ABCDEFGHIJabcdefghij" + std::string(24, ' ') + "|"},
        {"!R40,14|", std::string(14, ' ') + "|"},
        {"!R41,14|!K54,0|", sjis(u8"指定ﾐｽ") + "||"},
        {"!K0;3|", "$DX|"},
        {"!z !", "!z !"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log_list_record_line(c.tmpl, f.record()), c.expected) << c.tmpl;
    }
    // Without a suffix, in JST: the call and blanks to ten characters.
    set_field(f.q.potbl, "");
    f.q.time = time_encode(9, 5, false);
    EXPECT_EQ(log_list_record_line("!c|", f.record()), "JA1ABC    |");
    set_field(f.q.potbl, "3");
    EXPECT_EQ(log_list_record_line("!c|", f.record()), "JA1ABC/3  |");
    EXPECT_EQ(log_list_record_line("!C", f.record()), sjis(u8"ＪＡ１ＡＢＣ／３　　"));

    LogListRecord r = f.record();
    // The length is given because the text holds a NUL. !X2,3 counts from 0 and gives CDE; !X5,10
    // stops at the NUL after FG; a start of 219 gives the error text.
    r.form = std::string("ABCDEFG\0HIJ", 11);
    EXPECT_EQ(log_list_record_line("!X2,3|!X5,10|!X219,1", r), "CDE|FG|" + sjis(u8"指定ﾐｽ"));
}

TEST(LogListEngine, PagingRule) {
    TempDir dir;
    LogListDefinition d;
    ASSERT_TRUE(parse_log_list_definition(write_definition(dir, "1\r\nH\r\nB\r\n!n\r\nE\r\nF\r\n"), d));
    Fixture f;
    struct Case {
        int per_page;
        int records;
        std::vector<int> headers_before, footers_after;
    };
    // 120 records at 50 a page leave 20 on the third page, which gets a header but no footer: the
    // engine closes a page only when it is full.
    const Case cases[] = {{50, 120, {1, 51, 101}, {50, 100}}, {1, 3, {1, 2, 3}, {1, 2, 3}}};
    for (const Case& c : cases) {
        OutputFile out;
        ASSERT_EQ(out.open(dir.file("OUT.TXT")), 0);
        LogListEngine engine(d, ListTarget{nullptr, "  ", &out}, c.per_page);
        // The number goes in twice: in the record it is what !n prints, as the second argument it
        // is the position that decides the paging.
        for (int n = 1; n <= c.records; ++n) engine.list_record_paged(f.record(static_cast<std::uint32_t>(n)), n);
        ASSERT_EQ(out.commit(), 0);
        std::istringstream lines(read_whole_file(dir.file("OUT.TXT")));
        std::vector<int> headers, footers;
        int last = 0;
        std::string line;
        // A header is noted under the record to come, a footer under the record before it. Any
        // line that is not H, F or a form feed must be a number, or stoi throws and the test
        // fails.
        while (std::getline(lines, line)) {
            if (line == "H\r") headers.push_back(last + 1);
            else if (line == "F\r") footers.push_back(last);
            else if (line != "\f\r") last = std::stoi(line);
        }
        EXPECT_EQ(headers, c.headers_before) << c.per_page;
        EXPECT_EQ(footers, c.footers_after) << c.per_page;
    }
}

TEST(LogListEngine, FileLinesTrailingBlanksAndFormFeed) {
    TempDir dir;
    Fixture f;
    struct Case {
        const char* definition;
        std::string expected;
    };
    // With one record a page, the footer and form feed follow at once. The first case trims the
    // record line but not the header's own blanks; the second keeps the four blanks of !c and
    // writes no form feed. The three-blank margin of the target does not reach a file.
    const Case cases[] = {
        {"1\r\nHEAD  \r\nB\r\n!c\r\nE\r\nFOOT\r\n", "HEAD  \r\nJA1ABC\r\nFOOT\r\n\f\r\n"},
        {"1\r\n#T\r\n#FF\r\nB\r\n!c\r\nE\r\nFOOT\r\n", "JA1ABC    \r\nFOOT\r\n"},
    };
    set_field(f.q.potbl, "");
    f.q.time = time_encode(9, 5, false);
    for (const Case& c : cases) {
        LogListDefinition d;
        ASSERT_TRUE(parse_log_list_definition(write_definition(dir, c.definition), d));
        OutputFile out;
        ASSERT_EQ(out.open(dir.file("OUT.TXT")), 0);
        LogListEngine engine(d, ListTarget{nullptr, "   ", &out}, 1);
        engine.list_record_paged(f.record(), 1);
        ASSERT_EQ(out.commit(), 0);
        EXPECT_EQ(read_whole_file(dir.file("OUT.TXT")), c.expected) << c.definition;
    }
}

TEST(LogListEngine, GoldenPrinterPagePerFamily) {
    testing::HeadlessConsole hc;
    TempDir dir;
    LogListDefinition d;
    ASSERT_TRUE(parse_log_list_definition(write_definition(dir, "1^P\r\nL\r\nB\r\n!c2\r\nE\r\nZ\r\n"), d));
    Fixture f;
    // The margin blank, sent like any other character. In the FM bytes the character code follows
    // 1B 4B 1C 41 00, and 1B 45 closes the run: 4C is L, 4A and 41 are the JA that !c2 leaves, 5A
    // is Z.
    const char* fm_blank = "1B 4B 1C 41 00 20 1B 45";
    const std::string fm = std::string("1B 50 1B 45 ") + fm_blank + " 1B 4B 1C 41 00 4C 0D 0A 1B 45 " +  // header
                           fm_blank + " 1B 4B 1C 41 00 4A 1B 4B 1C 41 00 41 1B 45 0D 0A " +              // record
                           fm_blank + " 1B 4B 1C 41 00 5A 0D 0A 1B 45 0D 0A 0C 1B 45";                   // footer, FF
    // Here each character is sent by its two-byte JIS code: 21 21 is the blank and 23 4C the wide
    // L. Unlike the FM bytes, every character carries its own opening and closing codes.
    auto escp_char = [](const char* code) {
        return std::string("1C 26 1C 0F 1C 54 00 02 ") + code + " 1C 12 1C 2E 1B 4D";
    };
    const std::string escp = "1B 50 " + escp_char("21 21") + " " + escp_char("23 4C") + " 0D 0A " + escp_char("21 21") +
                             " " + escp_char("23 4A") + " " + escp_char("23 41") + " 0D 0A " + escp_char("21 21") +
                             " " + escp_char("23 5A") + " 0D 0A 0D 0A 0C";
    // PRINTER_PC_PR must give the same bytes as PRINTER_FM. The prefix 1B 50 comes once, before
    // the header.
    for (int type : {PRINTER_FM, PRINTER_PC_PR, PRINTER_ESCP}) {
        MemoryPrinterPort port;
        Printer p{port, type};
        LogListEngine engine(d, ListTarget{&p, " ", nullptr}, 1);
        EXPECT_FALSE(engine.list_record_paged(f.record(), 1));
        EXPECT_EQ(hex(port.data), type == PRINTER_ESCP ? escp : fm) << type;
    }
}

TEST(LogListEngine, HeaderDateAndTime) {
    platform::DateTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 6;
    t.hour = 21;
    t.minute = 3;
    t.second = 9;
    // A page line knows !D and !T, here with seconds; other directives such as !X are left as
    // text.
    EXPECT_EQ(log_list_page_line("!D !T !X!", t), "24-05-06 21:03:09 !X!");
}

TEST(LogListEngine, PrinterNotReadyAbortStopsTheRun) {
    testing::HeadlessConsole hc;
    TempDir dir;
    LogListDefinition d;
    ASSERT_TRUE(parse_log_list_definition(write_definition(dir, "1\r\nB\r\n!c\r\n"), d));
    MemoryPrinterPort port;
    port.is_ready = false;
    Printer p{port, PRINTER_ESCP};
    Fixture f;
    LogListEngine engine(d, ListTarget{&p, "", nullptr}, 5);
    hc.push_keys({KEY_ESC});
    // true means that the run was abandoned, so the caller must stop; ESC answers the printer that
    // is not ready.
    EXPECT_TRUE(engine.list_record_paged(f.record(), 1));
    EXPECT_TRUE(port.data.empty());
}

TEST(LogListEngine, ListThroughTheVirtualPrinterReadsBackFromThePdf) {
    testing::HeadlessConsole hc;
    TempDir dir;
    LogListDefinition d;
    ASSERT_TRUE(parse_log_list_definition(
        write_definition(dir, "1\r\n" + sjis(u8"ログリスト") + "\r\nB\r\n!n!c  !d !M\r\nE\r\n- end -\r\n"), d));
    Fixture f;
    PdfSink sink(dir.file("LOG.PDF"), PRINTER_ESCP);
    PrintJob job(sink);
    Printer p{job, PRINTER_ESCP};
    LogListEngine engine(d, ListTarget{&p, "   ", nullptr}, 2);
    for (int n = 1; n <= 3; ++n) engine.list_record_paged(f.record(static_cast<std::uint32_t>(n)), n);
    // finish completes the job; the PDF is read only after it.
    ASSERT_TRUE(job.finish().ok);
    // Returns what the command prints. If a tool cannot be run the text is empty, and the
    // expectations below fail.
    auto run = [](const std::string& cmd) {
        std::string out;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        char buf[4096];
        while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
        if (pipe) ::pclose(pipe);
        return out;
    };
    // Three records at two a page need two sheets.
    EXPECT_NE(run("pdfinfo " + dir.file("LOG.PDF")).find("Pages:           2\n"), std::string::npos);
    std::string text = run("pdftotext -layout " + dir.file("LOG.PDF") + " -");
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"ログリスト")), std::string::npos) << text;
    EXPECT_NE(text.find("1     3 /JA1ABC   24-05-06 CW"), std::string::npos) << text;
    EXPECT_NE(text.find("2     3 /JA1ABC   24-05-06 CW"), std::string::npos) << text;
    // The second sheet: its header again, then record 3 (pdftotext narrows a lone gap there).
    std::size_t second_sheet = text.find('\f');
    ASSERT_NE(second_sheet, std::string::npos);
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"ログリスト"), second_sheet), std::string::npos) << text;
    EXPECT_NE(text.find("3 /JA1ABC   24-05-06 CW", second_sheet), std::string::npos) << text;
    EXPECT_NE(text.find("- end -"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarnik
