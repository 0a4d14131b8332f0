// The paper the virtual printer lays its pages on. The operator names it in TARNIK_PAPER or
// on a line "paper:NAME" of the home folder's printer file:
//
//   continuous      15 x 11 inch fanfold sheets (the default)
//   a4, letter      cut sheets; the page is scaled down to the printable area, never cut
//   postcard        100 x 148 mm, the Japanese QSL card: one card per sheet
//   labels:CxR      a sheet of C x R labels or cards (A4; "labels:2x5:letter" on Letter):
//                   each label or card in its own cell
//
// The page keeps its frame of 1/10 inch columns on every paper: a cut sheet shows the whole
// width of the widest line (in whole columns) at one scale, and a new sheet starts at a form
// feed or when the page's last line is full.
#pragma once

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_sink.h"
#include "print/virtual_printer.h"

namespace tarnik {

struct Paper {
    std::string name = "continuous";
    double width_in = 15.0;
    double height_in = 11.0;
    double margin_in = 0.0;  // the printable area's distance from each edge (cut sheets)
    int across = 1;          // a label or card sheet: cells side by side
    int down = 1;            // and one above the other
    bool continuous() const { return name == "continuous"; }
    bool cells() const { return across * down > 1; }
};

constexpr const char* PAPER_ENV = "TARNIK_PAPER";

// False for a name that is none of the forms above.
bool parse_paper(std::string_view text, Paper& out);

// TARNIK_PAPER when set and valid, else a "paper:" line of the home folder's printer file,
// else continuous paper. error gets a note when a name was given but not understood.
Paper choose_paper(const std::string& home, std::string* error = nullptr);

// One page, or one side of a page of labels, placed on a sheet.
struct PlacedPart {
    std::size_t page = 0;
    int first_x = 0;            // what begins from here (1/360 inch)
    int end_x = INT_MAX;        // to before here
    int top = 0;                // and this line height (1/360 inch) of the page
    double x_pt = 0, y_pt = 0;  // go here, in points from the sheet's top left corner
};

struct SheetLayout {
    double width_pt = 0, height_pt = 0;  // every sheet
    double scale = 1;                    // every part, the same
    std::vector<std::vector<PlacedPart>> sheets;
};

// What a job prints on the paper: the printer's pages and where they go.
struct PaperJob {
    std::vector<PrintedPage> pages;
    SheetLayout layout;
};
// pieces: where labels end in the job (only a label or card sheet uses them).
// Renders the sheets as a PDF of the paper's size (as render_pdf of the virtual printer).
int render_pdf(const std::vector<PrintedPage>& pages, const SheetLayout& layout, const PdfWriter& write);

PaperJob print_on_paper(int printer_type, std::string_view job, const std::vector<platform::JobPiece>& pieces,
                        const Paper& paper);

}  // namespace tarnik
