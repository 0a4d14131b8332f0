// The paper setting: cut sheets, postcards and label sheets, read back from the PDFs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "print/paper.h"
#include "print/print_job.h"
#include "print/printer.h"
#include "pdf_read_back.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

TEST(Paper, NamesAndGrids) {
    struct Case {
        const char* text;
        bool ok;
        double width_mm, height_mm;
        int across, down;
    };
    const Case cases[] = {
        {"continuous", true, 381, 279.4, 1, 1},
        {"A4", true, 210, 297, 1, 1},
        {" letter\r\n", true, 215.9, 279.4, 1, 1},
        {"postcard", true, 100, 148, 1, 1},
        {"labels:2x5", true, 210, 297, 2, 5},
        {"labels:3X8:letter", true, 215.9, 279.4, 3, 8},
        {"a5", false, 0, 0, 0, 0},
        {"labels:0x5", false, 0, 0, 0, 0},
        {"labels:2x", false, 0, 0, 0, 0},
        {"labels:2x5:postcard", false, 0, 0, 0, 0},
        {"labels:11x2", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Paper p;
        ASSERT_EQ(parse_paper(c.text, p), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_NEAR(p.width_in * 25.4, c.width_mm, 0.1) << c.text;
        EXPECT_NEAR(p.height_in * 25.4, c.height_mm, 0.1) << c.text;
        EXPECT_EQ(p.across, c.across) << c.text;
        EXPECT_EQ(p.down, c.down) << c.text;
    }

    // The environment first, then a "paper:" line of the printer file, then continuous.
    TempDir home;
    ::unsetenv(PAPER_ENV);
    EXPECT_TRUE(choose_paper(home.path()).continuous());
    std::ofstream(home.file("TARNIK.PRN")) << "pdf:/tmp/lists\npaper: A4\n";
    EXPECT_EQ(choose_paper(home.path()).name, "a4");
    ::setenv(PAPER_ENV, "postcard", 1);
    EXPECT_EQ(choose_paper(home.path()).name, "postcard");
    ::setenv(PAPER_ENV, "b5", 1);
    std::string error;
    EXPECT_TRUE(choose_paper(home.path(), &error).continuous());
    EXPECT_NE(error.find(PAPER_ENV), std::string::npos);
    ::unsetenv(PAPER_ENV);
}

// The operator's sink of the virtual printer takes the paper of the run.
TEST(Paper, ThePrinterSinkTakesThePaperOfTheRun) {
    TempDir home;
    ::setenv(PAPER_ENV, "postcard", 1);
    platform::SinkChoice choice;
    choice.target = home.file("card.pdf");
    const auto sink = make_printer_sink(choice, home.path(), PRINTER_ESCP);
    ::unsetenv(PAPER_ENV);
    ASSERT_TRUE(sink->deliver(printer_text_bytes(PRINTER_ESCP, 1, "JA1ABC") + "\r\n").ok);
    const std::vector<Sheet> sheets = sheets_of(home.file("card.pdf"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NEAR(sheets[0].width, 283.46, 0.01);
    EXPECT_NEAR(sheets[0].height, 419.53, 0.01);
}

// A wide list (160 characters of mode 1, 14/180 inch each: 12.4 inches; 100 lines) on A4: the
// sheet is turned, every column is on it, and a new sheet starts when the last line of one is
// full; row 25 tells the sheets.
TEST(Paper, WideListOnA4KeepsEveryColumnAndLine) {
    TempDir dir;
    Paper a4;
    ASSERT_TRUE(parse_paper("a4", a4));
    PdfSink sink(dir.file("list.pdf"), PRINTER_ESCP, a4);
    PrintJob job(sink);
    Printer p{job, PRINTER_ESCP};
    for (int i = 1; i <= 100; ++i) {
        char edge[8];
        std::snprintf(edge, sizeof edge, "%03d", i);
        printer_write_text(p, 1, "L" + std::string(edge) + std::string(152, '.') + "R" + edge);
        printer_byte(p, '\r');
        printer_byte(p, '\n');
    }
    testing::HeadlessConsole hc;
    ASSERT_TRUE(finish_print_job(job));
    const std::vector<Sheet> sheets = sheets_of(dir.file("list.pdf"));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_NE(hc.row_text(25).find(u8"印刷しました（2枚）"), std::u8string::npos);
    const std::string info = run("pdfinfo '" + dir.file("list.pdf") + "'");
    EXPECT_NE(info.find("Page size:       841.89 x 595.276 pts (A4)"), std::string::npos) << info;
    int next = 1;
    const double margin = 5 / 25.4 * 72;
    for (const Sheet& s : sheets) {
        EXPECT_NEAR(s.width, 841.89, 0.01);
        for (const Word& w : s.words) {
            EXPECT_GE(w.x0, margin - 0.01) << w.text;
            EXPECT_LE(w.x1, s.width - margin + 0.01) << w.text;
            EXPECT_LE(w.y1, s.height - margin + 0.01) << w.text;
            // Each line is one word here, its number at both ends, in order across the sheets.
            char expect[8];
            std::snprintf(expect, sizeof expect, "%03d", next);
            EXPECT_EQ(w.text.substr(0, 4), "L" + std::string(expect)) << w.text;
            EXPECT_EQ(w.text.substr(w.text.size() - 4), "R" + std::string(expect)) << w.text;
            ++next;
        }
    }
    EXPECT_EQ(next, 101);
    EXPECT_GT(sheets[0].words.size(), 40u);
}

// A form feed starts a new sheet on cut paper too; a short page is not scaled up.
TEST(Paper, FormFeedStartsASheetAndShortPagesKeepTheirSize) {
    TempDir dir;
    Paper letter;
    ASSERT_TRUE(parse_paper("letter", letter));
    PdfSink sink(dir.file("two.pdf"), PRINTER_FM, letter);
    const platform::SinkResult r = sink.deliver(printer_text_bytes(PRINTER_FM, 1, "FIRST") + "\r\n\f" +
                                                printer_text_bytes(PRINTER_FM, 1, "SECOND") + "\r\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.sheets, 2);
    const std::vector<Sheet> sheets = sheets_of(dir.file("two.pdf"));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_NEAR(sheets[0].width, 612, 0.01);
    EXPECT_NEAR(sheets[0].height, 792, 0.01);
    ASSERT_EQ(sheets[1].words.size(), 1u);
    EXPECT_EQ(sheets[1].words[0].text, "SECOND");
    // Mode 1 on the FM family: half the 3/20 inch kanji pitch a character, 5.4 points.
    EXPECT_NEAR(sheets[1].words[0].x1 - sheets[1].words[0].x0, 6 * 5.4, 0.1);
}

}  // namespace
}  // namespace tarnik
