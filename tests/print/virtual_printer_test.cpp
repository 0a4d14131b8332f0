#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "print/print_job.h"
#include "print/printer.h"
#include "print/virtual_printer.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

using testing::sjis;

struct Where {
    int column;
    int cells;
    std::uint16_t jis;
    std::uint8_t ank;
};

std::vector<Where> row_of(const PrintedPage& page, int y) {
    std::vector<Where> out;
    for (const PrintedGlyph& g : page.glyphs)
        if (g.y == y) out.push_back({g.column, g.cells, g.jis, g.ank});
    return out;
}

// What a list sends for one line: the margin and the text in mode 1, then CR LF.
std::string line(int type, const std::string& margin, const std::string& text) {
    return printer_text_bytes(type, 1, margin) + printer_text_bytes(type, 1, text) + "\r\n";
}

TEST(VirtualPrinter, CharactersLandInTheirCellsInBothFamilies) {
    const std::string text = "A" + sjis(u8"漢") + "b";
    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        VirtualPrinter vp(type);
        vp.feed(line(type, "  ", text));
        vp.feed(printer_text_bytes(type, -5, "   Z\r\n"));
        auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 1u) << type;
        auto first = row_of(pages[0], VP_TOP_OFFSET);
        ASSERT_EQ(first.size(), 3u) << type;
        EXPECT_EQ(first[0].column, 2);
        EXPECT_EQ(first[0].ank, 'A');
        EXPECT_EQ(first[1].column, 3);
        EXPECT_EQ(first[1].jis, 0x3441);
        EXPECT_EQ(first[1].cells, 2);
        EXPECT_EQ(first[2].column, 5);
        EXPECT_EQ(first[2].ank, 'b');
        auto second = row_of(pages[0], VP_TOP_OFFSET + VP_LINE_DEFAULT);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].column, 3);
        EXPECT_EQ(second[0].ank, 'Z');
    }
}

TEST(VirtualPrinter, DoubleWidthPitchRulesAndFormFeed) {
    struct Case {
        const char* what;
        int type;
        std::string setup;  // raw bytes before "A" on the first line
        int a_cells;
        int second_line_y;
    };
    const Case cases[] = {
        {"ESC/P ESC W 1", PRINTER_ESCP, "\x1bW\x01", 2, VP_TOP_OFFSET + 60},
        {"FM ESC e 1 2", PRINTER_FM,
         "\x1b"
         "e12",
         2, VP_TOP_OFFSET + 60},
        {"ESC/P ESC 3 n/180", PRINTER_ESCP,
         "\x1b"
         "3\x13",
         1, VP_TOP_OFFSET + 38},
        {"ESC/P ESC 3 0", PRINTER_ESCP,
         std::string("\x1b"
                     "3\0",
                     3),
         1, VP_TOP_OFFSET},
        {"FM ESC T nn/120", PRINTER_FM, "\x1bT13", 1, VP_TOP_OFFSET + 39},
        {"ESC/P unknown ESC $ with parameters", PRINTER_ESCP, "\x1b$\x10\x00", 1, VP_TOP_OFFSET + 60},
    };
    for (const Case& c : cases) {
        VirtualPrinter vp(c.type);
        vp.feed(c.setup);
        vp.feed(line(c.type, "", "A"));
        vp.feed(line(c.type, "", "B"));
        auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 1u) << c.what;
        ASSERT_GE(pages[0].glyphs.size(), 2u) << c.what;
        EXPECT_EQ(pages[0].glyphs[0].column, 0) << c.what;
        EXPECT_EQ(pages[0].glyphs[0].cells, c.a_cells) << c.what;
        EXPECT_EQ(pages[0].glyphs.back().y, c.second_line_y) << c.what;
    }

    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        VirtualPrinter vp(type);
        MemoryPrinterPort port;
        Printer p{port, type};
        printer_write_text(p, 1, "  ");
        printer_rule(p, 78);
        printer_byte(p, '\r');
        printer_byte(p, '\n');
        printer_write_text(p, 1, "X");
        printer_byte(p, 0x0C);
        printer_write_text(p, 1, "Y");
        vp.feed(port.data);
        auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 2u) << type;
        ASSERT_EQ(pages[0].rules.size(), 78u);
        EXPECT_EQ(pages[0].rules[0].column, 2);
        EXPECT_EQ(pages[0].rules[77].column, 79);
        ASSERT_EQ(pages[1].glyphs.size(), 1u);
        EXPECT_EQ(pages[1].glyphs[0].ank, 'Y');
        EXPECT_EQ(pages[1].glyphs[0].y, VP_TOP_OFFSET);
        EXPECT_EQ(pages[1].glyphs[0].column, 0);
    }
}

TEST(VirtualPrinter, ContinuousPaperRunsOntoTheNextSheet) {
    VirtualPrinter vp(PRINTER_ESCP);
    for (int i = 0; i < 70; ++i) vp.feed(line(PRINTER_ESCP, "", std::to_string(i % 10)));
    auto pages = vp.pages();
    ASSERT_EQ(pages.size(), 2u);
    // 11 inches of 1/6-inch lines below a one-line top offset: 65 lines on the first sheet.
    EXPECT_EQ(row_of(pages[0], VP_TOP_OFFSET).size(), 1u);
    EXPECT_EQ(pages[0].glyphs.size(), 65u);
    EXPECT_EQ(pages[1].glyphs.size(), 5u);
}

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    char buf[4096];
    std::size_t n = 0;
    while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

TEST(VirtualPrinter, PdfShowsTheTextsAtTheirColumnsOnWidePaper) {
    TempDir dir;
    PdfSink sink(dir.file("list.pdf"), PRINTER_ESCP);
    std::string job = line(PRINTER_ESCP, "", "JA1ABC    599 " + sjis(u8"東京都")) +
                      line(PRINTER_ESCP, "", "          JH2XYZ") + "\f" + line(PRINTER_ESCP, "", "page two");
    platform::SinkResult r = sink.deliver(job);
    ASSERT_TRUE(r.ok) << r.message;
    std::string info = run("pdfinfo '" + dir.file("list.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       1080 x 792 pts"), std::string::npos) << info;
    std::string text = run("pdftotext -layout '" + dir.file("list.pdf") + "' -");
    std::size_t first = text.find("JA1ABC");
    ASSERT_NE(first, std::string::npos) << text;
    std::size_t line_start = text.rfind('\n', first) + 1;
    std::size_t next = text.find('\n', first) + 1;
    const std::string first_line = text.substr(first, next - first);
    EXPECT_NE(first_line.find(reinterpret_cast<const char*>(u8"599 東京都")), std::string::npos) << text;
    // pdftotext estimates columns from the glyph widths (within a column); the word boxes
    // give the exact places: column c begins at 36 + 7.2 c points.
    std::size_t second = text.find("JH2XYZ", next);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NEAR(static_cast<double>(second - next), static_cast<double>(first - line_start + 10), 1.0) << text;
    std::string boxes = run("pdftotext -bbox '" + dir.file("list.pdf") + "' -");
    EXPECT_NE(boxes.find("xMin=\"36.000000\" yMin=\"11.9"), std::string::npos) << boxes;   // JA1ABC, column 0
    EXPECT_NE(boxes.find("xMin=\"108.000000\" yMin=\"23.9"), std::string::npos) << boxes;  // JH2XYZ, column 10
    EXPECT_NE(boxes.find("xMin=\"108.000000\" yMin=\"11.9"), std::string::npos) << boxes;  // 599, column 10
    EXPECT_NE(boxes.find(reinterpret_cast<const char*>(u8">東京都</word>")), std::string::npos) << boxes;
    EXPECT_NE(text.find("page two"), std::string::npos);
}

// The first page at 144 dpi in grey, as pdftoppm draws it.
struct Picture {
    int width = 0, height = 0;
    std::string pixels;
    bool ink(int x, int y) const { return static_cast<unsigned char>(pixels[std::size_t(y) * width + x]) < 128; }
    // Rows from the first to the last that hold ink between x0 and x1 (points).
    int ink_height(double x0_pt, double x1_pt) const {
        int top = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = static_cast<int>(x0_pt * 2); x < static_cast<int>(x1_pt * 2) && x < width; ++x)
                if (ink(x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return top < 0 ? 0 : bottom - top + 1;
    }
};

Picture first_page(const std::string& pdf) {
    Picture pic;
    const std::string pgm = run("pdftoppm -r 144 -gray -f 1 -l 1 '" + pdf + "'");
    int max = 0, used = 0;
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &pic.width, &pic.height, &max, &used) == 3) {
        pic.pixels = pgm.substr(static_cast<std::size_t>(used) + 1);
        pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height, '\xff');
    }
    return pic;
}

// "~N" of a card definition: the call sign N times as wide and as high on both families; the
// characters after it are of the ordinary size again.
TEST(VirtualPrinter, EnlargementsAreDrawnAtTheirSize) {
    const std::string call = sjis(u8"ＪＡ");
    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        for (int n : {2, 3}) {
            VirtualPrinter vp(type);
            vp.feed(printer_text_bytes(type, 10 * n, call) + printer_text_bytes(type, 1, sjis(u8"Ｂ")) + "\r\n");
            const auto pages = vp.pages();
            ASSERT_EQ(pages.size(), 1u);
            const auto row = pages[0].glyphs;
            ASSERT_EQ(row.size(), 3u) << type;
            EXPECT_EQ(row[0].cells, 2 * n) << type;
            EXPECT_EQ(row[0].y_scale, n) << type;
            EXPECT_EQ(row[1].column, 2 * n) << type;
            EXPECT_EQ(row[2].column, 4 * n) << type;
            EXPECT_EQ(row[2].cells, 2) << type;
            EXPECT_EQ(row[2].y_scale, 1) << type;
        }
        TempDir dir;
        PdfSink sink(dir.file("card.pdf"), type);
        ASSERT_TRUE(sink.deliver(printer_text_bytes(type, 1, call) + printer_text_bytes(type, 20, call) + "\r\n").ok);
        const Picture pic = first_page(dir.file("card.pdf"));
        ASSERT_GT(pic.width, 0) << "pdftoppm gave no picture";
        // Column c starts 36 + 7.2 c points from the left: the ordinary pair in columns 0-3,
        // the enlarged one in 4-11.
        const int normal = pic.ink_height(36, 36 + 4 * 7.2);
        const int enlarged = pic.ink_height(36 + 4 * 7.2, 36 + 12 * 7.2);
        EXPECT_GT(normal, 8) << type;
        EXPECT_NEAR(static_cast<double>(enlarged) / normal, 2.0, 0.3) << type << ": " << normal << " " << enlarged;
    }
}

// A line code just before CR (the right border of the tack labels) is printed, on both
// families and in the PDF.
TEST(VirtualPrinter, TheCharacterBeforeCarriageReturnIsPrinted) {
    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        VirtualPrinter vp(type);
        vp.feed(printer_text_bytes(type, PRINT_MODE_RAW, "\x9C\x95\x9D\r\n\x96 \x96\r\n\x96"));
        vp.feed(printer_text_bytes(type, PRINT_MODE_RAW,
                                   "\x1b"
                                   "E"));
        const auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 1u);
        const auto top = row_of(pages[0], VP_TOP_OFFSET);
        ASSERT_EQ(top.size(), 3u) << type;
        EXPECT_EQ(top[2].ank, 0x9D) << type;
        EXPECT_EQ(top[2].column, 2) << type;
        const auto middle = row_of(pages[0], VP_TOP_OFFSET + VP_LINE_DEFAULT);
        ASSERT_EQ(middle.size(), 2u) << type;
        EXPECT_EQ(middle[1].column, 2) << type;
        EXPECT_EQ(row_of(pages[0], VP_TOP_OFFSET + 2 * VP_LINE_DEFAULT).size(), 1u) << type;  // before ESC
        TempDir dir;
        PdfSink sink(dir.file("label.pdf"), type);
        ASSERT_TRUE(sink.deliver(printer_text_bytes(type, PRINT_MODE_RAW, "\x9C\x95\x9D\r\n")).ok);
        // The corner in column 2: 36 + 2 x 7.2 points from the left edge.
        const std::string boxes = run("pdftotext -bbox '" + dir.file("label.pdf") + "' -");
        const std::size_t corner = boxes.find(reinterpret_cast<const char*>(u8">┐</word>"));
        ASSERT_NE(corner, std::string::npos) << type << boxes;
        EXPECT_EQ(boxes.substr(boxes.rfind("<word", corner), 16), "<word xMin=\"50.4") << boxes;
    }
}

}  // namespace
}  // namespace tarnik
