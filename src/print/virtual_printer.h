// The virtual printer: reads the byte stream of a printer family as the printer would, lays
// the characters out on continuous paper, and renders the pages to PDF.
//
// Paper model: every character stands in its own cell of a grid of 1/10 inch columns (an ANK
// character one column, a kanji two, double width twice that); lines are 1/6 inch apart
// unless a pitch command says otherwise; the sheet is 15 x 11 inches (continuous fanfold
// paper, the wide form both families print lists on), and FF goes to the top of the next one.
// Vertical positions are counted in 1/360 inch.
//
// Understood, FM / PC-PR series: ESC K kanji mode (FS letter there is the character style,
// 0x00 and a byte an ANK character, ESC and a byte 1-8 the next kanji enlarged that many
// times), ESC H and ESC E back to ANK,
// ESC A 1/6 inch and ESC B 1/8 inch lines, ESC T nn lines of nn/120 inch, ESC e v h character
// scale. ESC/P series: FS & and FS . kanji mode on and off, FS S N 3 the kanji enlarged N
// times (what this system sends for an enlargement), FS SI and FS DC2 half-width kanji,
// FS W double-size kanji, ESC W and ESC ! bit 5 double width, ESC 2 / ESC 0 / ESC 3 n / ESC A n
// line pitch, ESC J n a single advance. Both: CR, LF, FF, the rule byte 0xE0 and margins made
// of blanks. Other sequences are skipped with their parameters where the command sets give
// a count; character pitch and spacing commands do not move the grid.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr int VP_UNITS_PER_INCH = 360;
constexpr int VP_LINE_DEFAULT = 60;       // 1/6 inch
constexpr int VP_PAGE_LENGTH = 11 * 360;  // 11 inches
constexpr int VP_TOP_OFFSET = 60;         // the first line's top below the perforation
constexpr double VP_PAPER_WIDTH_IN = 15.0;
constexpr double VP_PAPER_HEIGHT_IN = 11.0;
constexpr double VP_LEFT_OFFSET_IN = 0.5;  // column 0 from the sheet's left edge
constexpr double VP_COLUMN_IN = 0.1;

struct PrintedGlyph {
    int column = 0;         // first cell, 0-based
    int y = 0;              // top of the line within the page, 1/360 inch
    std::uint16_t jis = 0;  // JIS X 0208 code of a kanji, or 0
    std::uint8_t ank = 0;   // the single byte of an ANK character (jis 0)
    int cells = 1;          // columns taken (scale included)
    int x_scale = 1;
    int y_scale = 1;
};

struct PrintedRule {
    int column = 0;
    int cells = 1;
    int y = 0;
};

struct PrintedPage {
    std::vector<PrintedGlyph> glyphs;
    std::vector<PrintedRule> rules;
    // A page that holds labels side by side: the column where the right-hand one begins
    // (0: one piece).
    int split_column = 0;
};

class VirtualPrinter {
public:
    // page_length: the sheet's length in 1/360 inch (a line that would pass it goes on the
    // next sheet).
    explicit VirtualPrinter(int printer_type, int page_length = VP_PAGE_LENGTH);
    void feed(std::string_view bytes);
    // The bytes so far were one piece of paper of their own (a pair of labels: the right one
    // begins at split_column); what follows starts on a new page.
    void end_piece(int split_column);
    // The pages printed so far; a page that was begun but holds nothing at the end is dropped.
    std::vector<PrintedPage> pages() const;

private:
    void feed_fm(std::uint8_t b);
    void feed_escp(std::uint8_t b);
    bool control(std::uint8_t b);
    void print_ank(std::uint8_t b);
    void ank_byte(std::uint8_t b);
    void flush_lead();
    void print_kanji(std::uint16_t jis);
    void line_feed(int units);
    void form_feed();
    PrintedPage& page();

    int type_;
    int page_length_;
    std::vector<PrintedPage> pages_;
    int page_ = 0;
    int column_ = 0;
    int y_ = VP_TOP_OFFSET;
    int pitch_ = VP_LINE_DEFAULT;
    bool kanji_ = false;
    bool half_kanji_ = false;
    int x_scale_ = 1;
    int y_scale_ = 1;
    int kanji_scale_ = 1;      // FS W
    int kanji_enlarge_ = 1;    // ESC/P: FS S N 3, the enlargement "~N"
    int fm_next_enlarge_ = 0;  // FM: ESC N before a kanji
    // Sequence state: the bytes of an escape sequence collected so far.
    std::string seq_;
    int seq_need_ = 0;
    // Kanji mode: a first code byte waiting for its second (-1 none).
    int pending_ = -1;
    bool ank_next_ = false;
    int ank_lead_ =
        -1;  // ANK mode: a Shift-JIS lead byte waiting for its trail byte  // FM: 0x00 came, the next byte is an ANK character
};

// Takes the PDF's bytes piece by piece; 0 or the errno of a failed write.
using PdfWriter = std::function<int(std::string_view)>;
// Renders the pages as a PDF handed to write. 0, the writer's errno, or EIO when cairo
// failed otherwise.
int render_pdf(const std::vector<PrintedPage>& pages, const PdfWriter& write);

}  // namespace tarnik
