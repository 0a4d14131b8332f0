// The virtual printer: reads the byte stream of a printer family as the printer would, lays
// the characters out on continuous paper, and renders the pages to PDF.
//
// Paper model: positions are counted in 1/360 inch both ways. A character takes its real
// width, as the printer moves its head: ANK characters at the chosen pitch (10, 12 or 15 cpi,
// condensed, double width), kanji at their own pitch (the kanji spacing commands, half and
// full width, the enlargements). Lines are 1/6 inch apart unless a pitch command says
// otherwise; the sheet is 15 x 11 inches (continuous fanfold paper, the wide form both
// families print lists on), and FF goes to the top of the next one. docs/PRINTING.md lists
// the command meanings the printer follows and the readings chosen where the published
// descriptions leave a size open.
//
// Understood, FM / PC-PR series: ESC K kanji mode, ESC H and ESC N pica (10 cpi), ESC E elite
// (12 cpi), ESC Q condensed (17 cpi), each back to ANK; in kanji mode FS and a letter the
// kanji pitch (A 3/20, C 1/6, D 2/15, F 1/10 inch; B as A), 0x00 and a byte an ANK character
// of half the kanji pitch, ESC and a byte 1-8 the next kanji enlarged that many times;
// ESC A 1/6 inch and ESC B 1/8 inch lines, ESC T nn lines of nn/120 inch, ESC e v h character
// scale. ESC/P series: ESC P / ESC M / ESC g 10, 12 and 15 cpi, SI, ESC SI and DC2 condensed
// on and off, ESC W and ESC ! double width (ESC ! also 12 cpi, condensed and underline),
// ESC w double height, ESC - underline; FS & and FS . kanji mode on and off, FS S and FS T the
// full- and half-width kanji spacing (1/180 inch), FS S N 3 the kanji enlarged N times (what
// this system sends for an enlargement), FS SI and FS DC2 half-width kanji, FS W four times
// the size, FS ! double width, double height and underline of kanji, FS - kanji underline;
// ESC 2 / ESC 0 / ESC 3 n / ESC A n line pitch, ESC J n a single advance. Both: CR, LF, FF,
// the rule byte 0xE0 and margins made of blanks. Other sequences are skipped with their
// parameters where the command sets give a count.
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
constexpr double VP_LEFT_OFFSET_IN = 0.5;  // the line's start from the sheet's left edge
constexpr int VP_COLUMN = 36;              // 1/10 inch: a pica character, and the paper's frame

struct PrintedGlyph {
    int x = 0;              // the glyph's left edge from the line's start, 1/360 inch
    int width = VP_COLUMN;  // and its width (an ANK glyph fills its pitch, a kanji its dots)
    int y = 0;              // top of the line within the page, 1/360 inch
    std::uint16_t jis = 0;  // JIS X 0208 code of a kanji, or 0
    std::uint8_t ank = 0;   // the single byte of an ANK character (jis 0)
    int y_scale = 1;
    int index = 0;  // the character's place on its line, counted from the carriage return
};

// A rule byte's line, or an underline.
struct PrintedRule {
    int x = 0;
    int width = VP_COLUMN;
    int y = 0;
    int index = 0;  // a rule byte's place on its line, as a glyph's
};

struct PrintedPage {
    std::vector<PrintedGlyph> glyphs;
    std::vector<PrintedRule> rules;
    std::vector<PrintedRule> underlines;  // y: the line's top, as the glyphs
    // A page that holds labels side by side: where the right-hand one begins (0: one piece).
    int split_x = 0;
};

class VirtualPrinter {
public:
    // page_length: the sheet's length in 1/360 inch (a line that would pass it goes on the
    // next sheet).
    explicit VirtualPrinter(int printer_type, int page_length = VP_PAGE_LENGTH);
    void feed(std::string_view bytes);
    // The bytes so far were one piece of paper of their own (a pair of labels: the right one
    // begins at the character split_index of its grid lines, the line codes); what follows
    // starts on a new page.
    void end_piece(int split_index);
    // The pages printed so far; a page that was begun but holds nothing at the end is dropped.
    std::vector<PrintedPage> pages() const;

private:
    void feed_fm(std::uint8_t b);
    void feed_escp(std::uint8_t b);
    void fm_command(std::uint8_t cmd);
    void escp_command();
    void escp_fs_command();
    bool control(std::uint8_t b);
    int ank_advance() const;
    void put(std::uint8_t ank, std::uint16_t jis, int left, int width, int advance, int y_scale, bool underline);
    void print_ank(std::uint8_t b);
    void ank_byte(std::uint8_t b);
    void flush_lead();
    void print_kanji(std::uint16_t jis);
    void print_fm_half(std::uint8_t b);
    void line_feed(int units);
    void form_feed();
    PrintedPage& page();

    int type_;
    int page_length_;
    std::vector<PrintedPage> pages_;
    int page_ = 0;
    int x_ = 0;      // the head's place on the line, 1/360 inch
    int index_ = 0;  // characters since the carriage return
    int y_ = VP_TOP_OFFSET;
    int pitch_ = VP_LINE_DEFAULT;
    bool kanji_ = false;
    // ANK characters: the pitch's width (1/360 inch), condensed (ESC/P), scale.
    int ank_width_ = VP_COLUMN;
    bool condensed_ = false;
    int x_scale_ = 1;
    int y_scale_ = 1;
    bool underline_ = false;
    // ESC/P kanji: spacing left and right of full- and half-width kanji (1/180 inch), half
    // width, double width and height, underline, the enlargement "~N" (FS S N 3).
    int full_left_ = 0, full_right_ = 6;
    int half_left_ = 0, half_right_ = 3;
    bool half_kanji_ = false;
    bool kanji_wide_ = false, kanji_tall_ = false, kanji_underline_ = false;
    int kanji_enlarge_ = 1;
    // FM kanji: the pitch and the glyph's width of the FS letter (1/360 inch), ESC N before a
    // kanji.
    int fm_kanji_pitch_ = 54, fm_kanji_width_ = 54;
    int fm_next_enlarge_ = 0;
    // Sequence state: the bytes of an escape sequence collected so far.
    std::string seq_;
    int seq_need_ = 0;
    // Kanji mode: a first code byte waiting for its second (-1 none).
    int pending_ = -1;
    bool ank_next_ = false;  // FM: 0x00 came, the next byte is an ANK character
    int ank_lead_ = -1;      // ANK mode: a Shift-JIS lead byte waiting for its trail byte
};

// Takes the PDF's bytes piece by piece; 0 or the errno of a failed write.
using PdfWriter = std::function<int(std::string_view)>;
// Renders the pages as a PDF handed to write. 0, the writer's errno, or EIO when cairo
// failed otherwise.
int render_pdf(const std::vector<PrintedPage>& pages, const PdfWriter& write);

}  // namespace tarnik
