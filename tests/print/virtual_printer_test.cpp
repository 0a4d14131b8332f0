#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "print/print_job.h"
#include "print/printer.h"
#include "print/virtual_printer.h"
#include "pdf_read_back.h"
#include "support/file_text.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

using testing::sjis;

std::vector<PrintedGlyph> row_of(const PrintedPage& page, int y) {
    std::vector<PrintedGlyph> out;
    for (const PrintedGlyph& g : page.glyphs)
        if (g.y == y) out.push_back(g);
    return out;
}

// What a list sends for one line: the margin and the text in mode 1, then CR LF.
std::string line(int type, const std::string& margin, const std::string& text) {
    return printer_text_bytes(type, 1, margin) + printer_text_bytes(type, 1, text) + "\r\n";
}

// Each character takes its real width (1/360 inch): in mode 1 an ANK character is a
// half-width kanji of 12 + 2 dots at 180 an inch on ESC/P (FS T 0 2) and half the 3/20 inch
// kanji pitch on the FM family (FS A); a kanji 24 + 2 dots (FS S 0 2) or 3/20 inch. A raw
// text after them is at 12 cpi on both (ESC M after each character; ESC E after each text).
TEST(VirtualPrinter, CharactersTakeTheirRealWidthsInBothFamilies) {
    struct Case {
        int type;
        int a, kanji, b, kanji_width, z;
    };
    const Case cases[] = {
        {PRINTER_ESCP, 2 * 28, 3 * 28, 3 * 28 + 52, 48, 3 * 30},
        {PRINTER_FM, 2 * 27, 3 * 27, 3 * 27 + 54, 54, 3 * 30},
    };
    const std::string text = "A" + sjis(u8"漢") + "b";
    for (const Case& c : cases) {
        VirtualPrinter vp(c.type);
        vp.feed(line(c.type, "  ", text));
        vp.feed(printer_text_bytes(c.type, -5, "   Z\r\n"));
        auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 1u) << c.type;
        auto first = row_of(pages[0], VP_TOP_OFFSET);
        ASSERT_EQ(first.size(), 3u) << c.type;
        EXPECT_EQ(first[0].x, c.a) << c.type;
        EXPECT_EQ(first[0].ank, 'A');
        EXPECT_EQ(first[1].x, c.kanji) << c.type;
        EXPECT_EQ(first[1].jis, 0x3441);
        EXPECT_EQ(first[1].width, c.kanji_width) << c.type;
        EXPECT_EQ(first[2].x, c.b) << c.type;
        EXPECT_EQ(first[2].ank, 'b');
        auto second = row_of(pages[0], VP_TOP_OFFSET + VP_LINE_DEFAULT);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].x, c.z) << c.type;
        EXPECT_EQ(second[0].ank, 'Z');
    }
}

// The pitch commands of each family move the head by the character's width: 10, 12 and 15 cpi,
// condensed, double width (of ANK characters and of kanji, spacing included), the kanji
// spacing and half width of ESC/P, the kanji pitch letters of the FM family.
TEST(VirtualPrinter, PitchCommandsSetEachCharactersAdvance) {
    struct Case {
        const char* what;
        int type;
        std::string bytes;  // raw, then "AB" at that pitch
        int advance;        // of A, 1/360 inch
    };
    const std::string ab = "AB";
    const std::string jj = "\x34\x41\x34\x41";  // two kanji in kanji mode
    const Case cases[] = {
        {"ESC/P pica by default", PRINTER_ESCP, ab, 36},
        {"ESC/P ESC M", PRINTER_ESCP, "\x1bM" + ab, 30},
        {"ESC/P ESC g", PRINTER_ESCP, "\x1bg" + ab, 24},
        {"ESC/P SI", PRINTER_ESCP, "\x0f" + ab, 21},
        {"ESC/P ESC M SI", PRINTER_ESCP, "\x1bM\x0f" + ab, 18},
        {"ESC/P SI DC2", PRINTER_ESCP, "\x0f\x12" + ab, 36},
        {"ESC/P ESC ! elite condensed", PRINTER_ESCP, "\x1b!\x05" + ab, 18},
        {"ESC/P ESC ! double width", PRINTER_ESCP, "\x1b!\x20" + ab, 72},
        {"ESC/P ESC W 1 at 12 cpi", PRINTER_ESCP, "\x1bM\x1bW\x01" + ab, 60},
        {"ESC/P kanji, spacing 0 6", PRINTER_ESCP, "\x1c&" + jj, 60},
        {"ESC/P FS S 0 2", PRINTER_ESCP, std::string("\x1c&\x1cS\0\x02", 6) + jj, 52},
        {"ESC/P FS S 0 2, ESC W 1", PRINTER_ESCP, std::string("\x1bW\x01\x1c&\x1cS\0\x02", 9) + jj, 104},
        {"ESC/P FS SI FS T 0 2", PRINTER_ESCP, std::string("\x1c&\x1c\x0f\x1cT\0\x02", 8) + jj, 28},
        {"ESC/P FS ! double width", PRINTER_ESCP, "\x1c&\x1c!\x04" + jj, 120},
        {"FM pica by default", PRINTER_FM, ab, 36},
        {"FM ESC E", PRINTER_FM,
         "\x1b"
         "E" +
             ab,
         30},
        {"FM ESC Q", PRINTER_FM, "\x1bQ" + ab, 21},
        {"FM ESC Q then ESC H", PRINTER_FM, "\x1bQ\x1bH" + ab, 36},
        {"FM ESC e 1 2 at 12 cpi", PRINTER_FM,
         "\x1b"
         "E\x1b"
         "e12" +
             ab,
         60},
        {"FM kanji, FS A", PRINTER_FM,
         "\x1bK\x1c"
         "A" +
             jj,
         54},
        {"FM kanji, FS C", PRINTER_FM,
         "\x1bK\x1c"
         "C" +
             jj,
         60},
        {"FM kanji, FS D", PRINTER_FM,
         "\x1bK\x1c"
         "D" +
             jj,
         48},
        {"FM kanji, FS F", PRINTER_FM,
         "\x1bK\x1c"
         "F" +
             jj,
         36},
        {"FM ANK in kanji mode, FS D", PRINTER_FM,
         std::string("\x1bK\x1c"
                     "D\0A\0B",
                     8),
         24},
        {"FM kanji, FS A, ESC e 1 2", PRINTER_FM,
         "\x1b"
         "e12\x1bK\x1c"
         "A" +
             jj,
         108},
    };
    for (const Case& c : cases) {
        VirtualPrinter vp(c.type);
        vp.feed(c.bytes + "\r\n");
        auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 1u) << c.what;
        ASSERT_EQ(pages[0].glyphs.size(), 2u) << c.what;
        EXPECT_EQ(pages[0].glyphs[1].x - pages[0].glyphs[0].x, c.advance) << c.what;
    }
}

TEST(VirtualPrinter, DoubleWidthPitchRulesAndFormFeed) {
    struct Case {
        const char* what;
        int type;
        std::string setup;  // raw bytes before "A" on the first line
        int a_width;
        int second_line_y;
    };
    const Case cases[] = {
        {"ESC/P ESC W 1", PRINTER_ESCP, "\x1bW\x01", 48, VP_TOP_OFFSET + 60},
        {"FM ESC e 1 2", PRINTER_FM,
         "\x1b"
         "e12",
         54, VP_TOP_OFFSET + 60},
        {"ESC/P ESC 3 n/180", PRINTER_ESCP,
         "\x1b"
         "3\x13",
         24, VP_TOP_OFFSET + 38},
        {"ESC/P ESC 3 0", PRINTER_ESCP,
         std::string("\x1b"
                     "3\0",
                     3),
         24, VP_TOP_OFFSET},
        {"FM ESC T nn/120", PRINTER_FM, "\x1bT13", 27, VP_TOP_OFFSET + 39},
        {"ESC/P unknown ESC $ with parameters", PRINTER_ESCP, std::string("\x1b$\x10\x00", 4), 24, VP_TOP_OFFSET + 60},
    };
    for (const Case& c : cases) {
        VirtualPrinter vp(c.type);
        vp.feed(c.setup);
        vp.feed(line(c.type, "", "A"));
        vp.feed(line(c.type, "", "B"));
        auto pages = vp.pages();
        ASSERT_EQ(pages.size(), 1u) << c.what;
        ASSERT_GE(pages[0].glyphs.size(), 2u) << c.what;
        EXPECT_EQ(pages[0].glyphs[0].x, 0) << c.what;
        EXPECT_EQ(pages[0].glyphs[0].width, c.a_width) << c.what;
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
        // The margin in mode 1, the rule at 12 cpi (ESC M, ESC E).
        const int margin = type == PRINTER_ESCP ? 2 * 28 : 2 * 27;
        ASSERT_EQ(pages[0].rules.size(), 78u);
        EXPECT_EQ(pages[0].rules[0].x, margin);
        EXPECT_EQ(pages[0].rules[77].x, margin + 77 * 30);
        ASSERT_EQ(pages[1].glyphs.size(), 1u);
        EXPECT_EQ(pages[1].glyphs[0].ank, 'Y');
        EXPECT_EQ(pages[1].glyphs[0].y, VP_TOP_OFFSET);
        EXPECT_EQ(pages[1].glyphs[0].x, 0);
    }
}

TEST(VirtualPrinter, ContinuousPaperRunsOntoTheNextSheet) {
    VirtualPrinter vp(PRINTER_ESCP);
    // i % 10 keeps each line to one digit, so the number of glyphs on a page equals its number of
    // lines. No form feed is sent: the page break has to come from the paper length.
    for (int i = 0; i < 70; ++i) vp.feed(line(PRINTER_ESCP, "", std::to_string(i % 10)));
    auto pages = vp.pages();
    ASSERT_EQ(pages.size(), 2u);
    // 11 inches of 1/6-inch lines below a one-line top offset: 65 lines on the first sheet.
    EXPECT_EQ(row_of(pages[0], VP_TOP_OFFSET).size(), 1u);
    EXPECT_EQ(pages[0].glyphs.size(), 65u);
    EXPECT_EQ(pages[1].glyphs.size(), 5u);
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
    // give the exact places: the line starts 36 points from the sheet's edge, and each
    // character of mode 1 takes 14/180 inch (FS T 0 2), 5.6 points.
    std::size_t second = text.find("JH2XYZ", next);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NEAR(static_cast<double>(second - next), static_cast<double>(first - line_start + 10), 1.0) << text;
    const struct {
        const char* word;
        double x0, y0;
    } want[] = {{"JA1ABC", 36, 11.9},
                {"599", 92, 11.9},
                {"JH2XYZ", 92, 23.9},
                {reinterpret_cast<const char*>(u8"東京都"), 114.4, 11.9}};
    const std::vector<Word> words = sheets_of(dir.file("list.pdf"))[0].words;
    for (const auto& w : want) {
        auto it = std::find_if(words.begin(), words.end(), [&](const Word& b) { return b.text == w.word; });
        ASSERT_NE(it, words.end()) << w.word;
        EXPECT_NEAR(it->x0, w.x0, 0.01) << w.word;
        EXPECT_NEAR(it->y0, w.y0, 0.05) << w.word;
    }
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
    // Columns from the first to the last that hold ink between y0 and y1 (points).
    int ink_width(double y0_pt, double y1_pt) const {
        int left = -1, right = -1;
        for (int y = static_cast<int>(y0_pt * 2); y < static_cast<int>(y1_pt * 2) && y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (ink(x, y)) {
                    if (left < 0 || x < left) left = x;
                    right = std::max(right, x);
                }
        return left < 0 ? 0 : right - left + 1;
    }
    int ink_rows(double y0_pt, double y1_pt) const {
        int top = -1, bottom = -1;
        for (int y = static_cast<int>(y0_pt * 2); y < static_cast<int>(y1_pt * 2) && y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (ink(x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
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
            const int normal = type == PRINTER_ESCP ? 48 : 54;  // 24 dots at 180 or 160 an inch
            EXPECT_EQ(row[0].width, n * normal) << type;
            EXPECT_EQ(row[0].y_scale, n) << type;
            EXPECT_GE(row[1].x - row[0].x, n * normal) << type;
            EXPECT_GE(row[2].x - row[0].x, 2 * n * normal) << type;
            EXPECT_EQ(row[2].width, normal) << type;
            EXPECT_EQ(row[2].y_scale, 1) << type;
        }
        TempDir dir;
        PdfSink sink(dir.file("card.pdf"), type);
        ASSERT_TRUE(sink.deliver(printer_text_bytes(type, 1, call) + printer_text_bytes(type, 20, call) + "\r\n").ok);
        const Picture pic = first_page(dir.file("card.pdf"));
        ASSERT_GT(pic.width, 0) << "pdftoppm gave no picture";
        // The line starts 36 points from the left: the ordinary pair takes 20.8 (ESC/P, 26/180
        // inch a kanji) or 21.6 points (FM, 3/20 inch), the enlarged one twice that after it.
        const int normal = pic.ink_height(36, 36 + 20);
        const int enlarged = pic.ink_height(36 + 22.5, 36 + 60);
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
        EXPECT_EQ(top[2].x, 2 * VP_COLUMN) << type;  // pica, the default of both
        const auto middle = row_of(pages[0], VP_TOP_OFFSET + VP_LINE_DEFAULT);
        ASSERT_EQ(middle.size(), 2u) << type;
        EXPECT_EQ(middle[1].x, 2 * VP_COLUMN) << type;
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

// The tack label pair of the label tests' byte files (the call line at 15 cpi with its
// margin, then "To Radio" in mode 1 and the call sign double width; the grid at 12 cpi): each
// "To" stands as far from its own box's left corner, both families, in the PDF.
TEST(VirtualPrinter, EachLabelsToRadioSitsInItsBox) {
    struct Case {
        const char* file;
        int type;
    };
    for (const Case& c : {Case{"label_pair_escp_m0.bin", PRINTER_ESCP}, Case{"label_pair_fm_m0.bin", PRINTER_FM}}) {
        const std::string bytes = read_whole_file(std::string(TARNIK_SOURCE_DIR) + "/tests/qsl/golden/" + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        TempDir dir;
        PdfSink sink(dir.file("pair.pdf"), c.type);
        ASSERT_TRUE(sink.deliver(bytes).ok);
        std::vector<const Word*> to, corner;
        const std::vector<Sheet> sheets = sheets_of(dir.file("pair.pdf"));
        ASSERT_EQ(sheets.size(), 1u) << c.file;
        for (const Word& b : sheets[0].words) {
            if (b.text == "To") to.push_back(&b);
            if (b.text.rfind(reinterpret_cast<const char*>(u8"┌"), 0) == 0) corner.push_back(&b);
        }
        ASSERT_EQ(to.size(), 2u) << c.file;
        ASSERT_EQ(corner.size(), 2u) << c.file;
        const double left = to[0]->x0 - corner[0]->x0, right = to[1]->x0 - corner[1]->x0;
        EXPECT_GT(left, 0) << c.file;
        // Within one and a half columns of the frame (10.8 points); it was 6 (ESC/P) and 5
        // (FM) columns.
        EXPECT_NEAR(right, left, 10.8) << c.file << ": " << left << " " << right;
        std::printf("%s: To %.1f and %.1f points from the corners\n", c.file, left, right);
    }
}

// The FM family's style letters are kanji pitches (the glyph's 24 dots at 160, 180 or 240 dots
// an inch, the height unchanged): mode 1 ("A", 3/20 inch) draws a call sign half as wide again
// as mode 9 ("F", 1/10 inch); mode 0 ("D", 2/15 inch) lies between, mode 2 ("C", 2/15 inch and
// 1/30 of space) is the widest.
TEST(VirtualPrinter, FmStyleLettersSetTheKanjiPitch) {
    const std::string call = sjis(u8"ＪＡ１");
    TempDir dir;
    PdfSink sink(dir.file("styles.pdf"), PRINTER_FM);
    std::string job;
    for (int mode : {9, 1, 2, 0}) job += printer_text_bytes(PRINTER_FM, mode, call) + "\r\n";
    ASSERT_TRUE(sink.deliver(job).ok);
    const Picture pic = first_page(dir.file("styles.pdf"));
    ASSERT_GT(pic.width, 0) << "pdftoppm gave no picture";
    // The lines' tops at 12, 24, 36 and 48 points.
    auto width_of = [&](int line) { return pic.ink_width(12 + 12.0 * line, 24 + 12.0 * line); };
    auto height_of = [&](int line) { return pic.ink_rows(12 + 12.0 * line, 24 + 12.0 * line); };
    const int f = width_of(0), a = width_of(1), c = width_of(2), d = width_of(3);
    EXPECT_NEAR(static_cast<double>(a) / f, 1.5, 0.12) << f << " " << a;
    EXPECT_GT(d, f) << f << " " << d;
    EXPECT_LT(d, a) << d << " " << a;
    EXPECT_GT(c, a) << a << " " << c;
    EXPECT_NEAR(static_cast<double>(height_of(1)) / height_of(0), 1.0, 0.1);
}

// ESC/P's FS ! n: bit 2 double width, bit 3 double height, bit 7 underline of kanji, as a
// definition file's "&H1C!<" (12) sends it; FS ! 0 ends them.
TEST(VirtualPrinter, EscpKanjiPrintModeDoublesAndUnderlines) {
    const std::string call = sjis(u8"ＪＡ");
    const std::string text = "\x1c!<" + call + "\x1c!0" + call;
    VirtualPrinter vp(PRINTER_ESCP);
    vp.feed(printer_text_bytes(PRINTER_ESCP, 1, text) + "\r\n");
    // Bit 7 comes only as a raw byte (a definition's parameter stops at 127): the kanji's whole
    // pitch is underlined.
    vp.feed(std::string("\x1c&\x1c!\x80\x34\x41\x1c!\x00\x34\x41\x1c.\r\n", 16));
    const auto pages = vp.pages();
    ASSERT_EQ(pages.size(), 1u);
    const auto first = row_of(pages[0], VP_TOP_OFFSET);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].width, 96);
    EXPECT_EQ(first[0].y_scale, 2);
    EXPECT_EQ(first[1].x - first[0].x, 104);  // 24 + 2 dots, twice
    EXPECT_EQ(first[2].width, 48);
    EXPECT_EQ(first[2].y_scale, 1);
    ASSERT_EQ(pages[0].underlines.size(), 1u);
    EXPECT_EQ(pages[0].underlines[0].x, 0);
    EXPECT_EQ(pages[0].underlines[0].width, 52);  // 24 dots and the 2 that FS S 0 2 set before
    EXPECT_EQ(pages[0].underlines[0].y, VP_TOP_OFFSET + VP_LINE_DEFAULT);

    TempDir dir;
    PdfSink sink(dir.file("fs.pdf"), PRINTER_ESCP);
    ASSERT_TRUE(sink.deliver(printer_text_bytes(PRINTER_ESCP, 1, text) + "\r\n").ok);
    const Picture pic = first_page(dir.file("fs.pdf"));
    ASSERT_GT(pic.width, 0) << "pdftoppm gave no picture";
    // The doubled pair takes 41.6 points from 36, the ordinary one 20.8 after it.
    const int doubled = pic.ink_height(36, 36 + 41);
    const int normal = pic.ink_height(36 + 42, 36 + 62);
    EXPECT_GT(normal, 8);
    EXPECT_NEAR(static_cast<double>(doubled) / normal, 2.0, 0.3) << normal << " " << doubled;
}

}  // namespace
}  // namespace tarnik
