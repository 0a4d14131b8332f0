// The virtual printer's pages of a label run and a card run, read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "print/paper.h"
#include "print/print_job.h"
#include "qsl/qsl_run.h"
#include "qsl_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using namespace qsltest;

// The -layout option keeps text printed side by side on one text line, which in_order relies on.
// Error output is discarded, so a missing pdftotext shows only as an empty result.
std::string pdf_text(const std::string& pdf) {
    std::string out;
    std::string cmd = "pdftotext -layout '" + pdf + "' - 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Mode and report both follow i % 3, so SSB gets 59, CW 599 and FM 57. Day, hour and minute grow
// with i, so that each QSO can be recognised by its own date and time.
std::vector<Qso> ten_qsos() {
    static const char* calls[] = {"JA1AAA ", "JH2BBB ", "JR3CCC ", "JE4DDD ", "JF5EEE ",
                                  "JG6FFF ", "JK7GGG ", "JL8HHH ", "JM9III ", "JN0JJJ "};
    static const char* freqs[] = {"7.050", "14.200", "21.300", "50.250", "144.10"};
    static const char* modes[] = {"SSB", "CW ", "FM "};
    static const char* reports[] = {"59", "599", "57"};
    std::vector<Qso> v;
    for (int i = 0; i < 10; ++i) {
        Qso q;
        q.call = calls[i];
        q.freq = freqs[i % 5];
        q.mode = modes[i % 3];
        q.his = reports[i % 3];
        q.dd = 10 + i;
        q.hh = 9 + i;
        q.mi = 5 * i;
        v.push_back(q);
    }
    return v;
}

// Each print writes the same run.pdf in the temporary directory, so a test must read the file
// before it prints again with the same object.
struct PdfRun {
    testing::HeadlessConsole hc;
    TempDir out;
    BandTextTable bands;

    // The run writes to the printer, which feeds the print job, which feeds the PDF sink. Sink and
    // printer must get the same type, since the sink has to read the commands the printer sends.
    // def is dereferenced when cards is true, so it must not be null then.
    std::string print(SmallLog& log, int type, bool cards, const QslTemplate* def = nullptr, const Paper& paper = {}) {
        bands.entry[3].value = "* ";
        // All bands get the same texts, so the expected lines do not depend on which entry a QSO's
        // frequency selects.
        for (auto& e : bands.entry) e.lines = {padded("RIG IC-7300 100W"), padded("ANT 3EL YAGI"), padded("")};
        PdfSink sink(out.file("run.pdf"), type, paper);
        PrintJob job(sink);
        Printer p{job, type};
        QslRunInput in{log.qso, log.companion, p, bands, QSL_ONLY_NEW};
        std::vector<PrintListEntry> list;
        // The list is written by hand in log order, with a default entry behind the last record,
        // so these tests do not depend on the sorting.
        for (std::uint32_t n = 1; n <= log.qso.record_count(); ++n) list.push_back(PrintListEntry{0, {}, n, {}});
        list.push_back(PrintListEntry{});
        QslRunResult r = cards ? print_definition_cards(in, QslCardInput{*def, nullptr, nullptr, {}}, list, 10)
                               : print_label_pairs(in, list, 10);
        // The job must be finished before the file is read back.
        EXPECT_TRUE(job.finish().ok);
        return pdf_text(out.file("run.pdf"));
    }
    static std::string padded(std::string s) {
        s.resize(BAND_TEXT_WIDTH, ' ');
        return s;
    }
};

// Some line of the text holds the pieces in this order.
bool in_order(const std::string& text, std::initializer_list<const char*> pieces) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        std::size_t at = 0;
        bool all = true;
        for (const char* p : pieces) {
            // Each piece is looked for behind the end of the one before, so a heading listed twice
            // must stand twice in the line. A piece may be the start of a longer word: "7.05" also
            // matches 7.050.
            at = line.find(p, at);
            if (at == std::string::npos) {
                all = false;
                break;
            }
            at += std::strlen(p);
        }
        if (all) return true;
        // A last line without a newline has its end at the size of the text, so start passes the
        // size and the loop stops.
        start = end + 1;
    }
    return false;
}

bool has(const std::string& text, const std::u8string& what) {
    // A u8 literal is made of char8_t and cannot be compared with a std::string directly. The copy
    // keeps its UTF-8 bytes, the encoding expected from pdftotext.
    return text.find(std::string(what.begin(), what.end())) != std::string::npos;
}

// The text without the blanks pdftotext puts between full-width characters that stand apart
// by their kanji spacing (a double-width call sign: 4 dots between 48-dot glyphs).
std::string squeezed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In UTF-8 the bytes of a multibyte character are 0x80 or above. Only a single blank
        // between two such characters is dropped. Of two blanks the first is kept because a blank
        // follows it, and the second because a blank now precedes it.
        const bool wide_before = !out.empty() && static_cast<unsigned char>(out.back()) >= 0x80;
        const bool wide_after = i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80;
        if (text[i] == ' ' && wide_before && wide_after) continue;
        out += text[i];
    }
    return out;
}

TEST(QslPdf, TenLabelsShowTheirQsoDataInTheGrid) {
    SmallLog log(ten_qsos());
    PdfRun run;
    for (int type : {PRINTER_ESCP, PRINTER_FM}) {
        // One log serves both printers: a label run does not set send marks, so QSL_ONLY_NEW takes
        // all ten QSOs again.
        const std::string text = run.print(log, type, false);
        ASSERT_FALSE(text.empty()) << "pdftotext gave nothing";
        for (const char8_t* call : {u8"ＪＡ１ＡＡＡ", u8"ＪＨ２ＢＢＢ", u8"ＪＮφＪＪＪ"})
            EXPECT_TRUE(has(squeezed(text), call)) << type << " " << reinterpret_cast<const char*>(call) << "\n"
                                                   << text;
        // Each data line: date, time, report, band and mode of the left label, then the right.
        EXPECT_TRUE(
            in_order(text, {"10-MAY 2024", "09:00", "59", "7.05", "SSB", "11-MAY 2024", "10:05", "599", "14.2", "CW"}))
            << text;
        // The last pair holds the QSOs with i = 8 and 9. For i = 8 the day is 10 + 8 = 18, the
        // time 9 + 8 = 17 hours and 5 × 8 = 40 minutes, and i % 3 = 2 gives FM with 57.
        EXPECT_TRUE(
            in_order(text, {"18-MAY 2024", "17:40", "57", "50.2", "FM", "19-MAY 2024", "18:45", "59", "144", "SSB"}))
            << text;
        EXPECT_TRUE(in_order(text, {"DATE", "JST", "RST", "MHz", "2WAY", "DATE", "JST", "RST", "MHz", "2WAY"})) << text;
        EXPECT_TRUE(has(text, u8"┌")) << text;
        EXPECT_TRUE(in_order(text, {"No.9", "QSL", "Pse", "No.10", "QSL", "Pse"})) << text;
        EXPECT_TRUE(has(text, u8"RIG IC-7300 100W")) << text;
    }
}

TEST(QslPdf, ThreeCardsOnePerSheet) {
    std::vector<Qso> qsos = ten_qsos();
    qsos.resize(3);
    SmallLog log(qsos);
    QslTemplate def;
    DefinitionProblem problem;
    ASSERT_TRUE(parse_qsl_definition("1**\r\n  To Radio !c^R\r\n  !d-!m-!y !T !u  !F MHz !M  RST !R^R\r\n  !r^F\r\n",
                                     def, problem));
    PdfRun run;
    const std::string text = run.print(log, PRINTER_ESCP, true, &def);
    // pdftotext ends each page with a form feed, so three of them mean three sheets.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << text;
    EXPECT_TRUE(has(text, u8"To Radio JH2BBB")) << text;
    // This is the third QSO, i = 2: day 12, 11:10, 21.300 MHz, FM. The card's !y gives a two-digit
    // year, where the labels print four digits.
    EXPECT_TRUE(in_order(text, {"12-MAY-24", "11:10", "JST", "21.3", "MHz", "FM", "RST", "57"})) << text;
    EXPECT_TRUE(has(text, u8"RIG IC-7300 100W")) << text;
}

// The upper left corner of a word in points, measured from the top left of the page, so y grows
// downwards.
struct Word {
    double x0, y0;
    std::string text;
};
struct Sheet {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// Reads the -bbox output by plain text search, one Sheet for each page element. If pdftotext gives
// nothing the result is empty, which the callers' checks on the sheet count catch.
std::vector<Sheet> sheets_of(const std::string& pdf) {
    std::string xml;
    if (FILE* p = ::popen(("pdftotext -bbox '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) xml.append(buf, n);
        ::pclose(p);
    }
    std::vector<Sheet> out;
    for (std::size_t at = xml.find("<page "); at != std::string::npos; at = xml.find("<page ", at + 1)) {
        Sheet s;
        std::sscanf(xml.c_str() + at, "<page width=\"%lf\" height=\"%lf\"", &s.width, &s.height);
        const std::size_t end = xml.find("</page>", at);
        // The search for words stops at the end of the current page, so that words of the next
        // page are not counted here.
        for (std::size_t w = xml.find("<word ", at); w != std::string::npos && w < end; w = xml.find("<word ", w + 1)) {
            Word word{};
            // The word starts zeroed, so a coordinate that cannot be read stays 0.
            std::sscanf(xml.c_str() + w, "<word xMin=\"%lf\" yMin=\"%lf\"", &word.x0, &word.y0);
            const std::size_t open = xml.find('>', w) + 1;
            word.text = xml.substr(open, xml.find("</word>", open) - open);
            s.words.push_back(word);
        }
        out.push_back(s);
    }
    return out;
}

// Compares whole words, so "No.1" does not find "No.10". The first match is returned as a pointer
// into the sheet, valid only while that sheet lives and its words are unchanged.
const Word* word_of(const Sheet& s, const std::string& text) {
    for (const Word& w : s.words)
        if (w.text == text) return &w;
    return nullptr;
}

// Ten labels on a 2 x 5 label sheet of A4: one sheet, each label in its cell in order (the
// left of a pair on the left, the right one on the right), on both families.
TEST(QslPdf, LabelsFillTheCellsOfALabelSheet) {
    SmallLog log(ten_qsos());
    Paper sheet;
    ASSERT_TRUE(parse_paper("labels:2x5", sheet));
    for (int type : {PRINTER_ESCP, PRINTER_FM}) {
        PdfRun run;
        run.print(log, type, false, nullptr, sheet);
        const std::vector<Sheet> sheets = sheets_of(run.out.file("run.pdf"));
        ASSERT_EQ(sheets.size(), 1u) << type;
        // A4 in points: 210 / 25.4 × 72 = 595.28 and 297 / 25.4 × 72 = 841.89.
        EXPECT_NEAR(sheets[0].width, 595.28, 0.01);
        EXPECT_NEAR(sheets[0].height, 841.89, 0.01);
        // The margin of 5 mm is 14.17 points, which leaves cells of about 283.5 by 162.7 points.
        const double margin = 5 / 25.4 * 72, cell_w = (sheets[0].width - 2 * margin) / 2,
                     cell_h = (sheets[0].height - 2 * margin) / 5;
        for (int k = 1; k <= 10; ++k) {
            const Word* no = word_of(sheets[0], "No." + std::to_string(k));
            ASSERT_NE(no, nullptr) << type << " No." << k;
            // The cells fill row by row. Label 7 must be in column 6 % 2 = 0 and row 6 / 2 = 3,
            // both counted from 0.
            EXPECT_EQ(static_cast<int>((no->x0 - margin) / cell_w), (k - 1) % 2) << type << " No." << k;
            EXPECT_EQ(static_cast<int>((no->y0 - margin) / cell_h), (k - 1) / 2) << type << " No." << k;
        }
    }
}

// Cards one to a postcard sheet; on a sheet of card cells one to a cell.
TEST(QslPdf, CardsOnPostcardsAndOnACardSheet) {
    std::vector<Qso> qsos = ten_qsos();
    qsos.resize(3);
    SmallLog log(qsos);
    QslTemplate def;
    DefinitionProblem problem;
    ASSERT_TRUE(parse_qsl_definition("1**\r\n  To Radio !c^R\r\n  !d-!m-!y !T !u  !F MHz !M  RST !R^R\r\n  !r^F\r\n",
                                     def, problem));
    const char* calls[] = {"JA1AAA", "JH2BBB", "JR3CCC"};
    Paper postcard, cells;
    ASSERT_TRUE(parse_paper("postcard", postcard));
    ASSERT_TRUE(parse_paper("labels:2x2", cells));
    PdfRun run;
    run.print(log, PRINTER_ESCP, true, &def, postcard);
    std::vector<Sheet> sheets = sheets_of(run.out.file("run.pdf"));
    ASSERT_EQ(sheets.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The card's widest line (40 characters of mode 1, 14/180 inch each) fits a standing
        // postcard.
        EXPECT_NEAR(sheets[i].width, 283.46, 0.01);
        // The sheet is 100 by 148 mm. Forty characters of 14/180 inch make 3.11 inches or 224
        // points, less than the 283.46 points of its width.
        EXPECT_NEAR(sheets[i].height, 419.53, 0.01);
        EXPECT_NE(word_of(sheets[i], calls[i]), nullptr) << i;
    }
    // A fresh log makes the second run independent of anything the first did to its records. The
    // postcard pages have been read by now, since this run overwrites run.pdf.
    SmallLog again(qsos);
    run.print(again, PRINTER_ESCP, true, &def, cells);
    sheets = sheets_of(run.out.file("run.pdf"));
    ASSERT_EQ(sheets.size(), 1u);
    // With two cells each way and equal margins, the cell borders run through the middle of the
    // sheet, so halves are enough. The third card, i = 2, must be at the left of the lower row.
    const double half_w = sheets[0].width / 2, half_h = sheets[0].height / 2;
    for (std::size_t i = 0; i < 3; ++i) {
        const Word* w = word_of(sheets[0], calls[i]);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(static_cast<std::size_t>(w->x0 / half_w), i % 2) << i;
        EXPECT_EQ(static_cast<std::size_t>(w->y0 / half_h), i / 2) << i;
    }
}

}  // namespace
}  // namespace tarnik
