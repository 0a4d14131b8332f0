// Where the virtual printer's pages go on the chosen paper.
#include <algorithm>

#include "print/paper.h"

namespace tarnik {

namespace {

constexpr double POINTS_PER_INCH = 72.0;

// How far a part reaches: its width in whole columns and its height below its top line
// (1/360 inch).
struct Extent {
    int columns = 0;
    // INT_MAX means nothing was taken yet; extent_of turns it into 0 for an empty part.
    int top = INT_MAX;
    int bottom = 0;
};

Extent extent_of(const PrintedPage& page, int first, int end) {
    Extent e;
    int width = 0;
    auto take = [&](int x, int w, int y, int height) {
        // An item belongs to the part its left edge lies in and counts with its whole width, even
        // past end.
        if (x < first || x >= end) return;
        width = std::max(width, x - first + w);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y + height);
    };
    for (const PrintedGlyph& g : page.glyphs) take(g.x, g.width, g.y, VP_LINE_DEFAULT * g.y_scale);
    for (const PrintedRule& r : page.rules) take(r.x, r.width, r.y, VP_LINE_DEFAULT);
    for (const PrintedRule& r : page.underlines) take(r.x, r.width, r.y, VP_LINE_DEFAULT);
    if (e.top == INT_MAX) e.top = 0;
    // Rounds up to whole columns: with 36 units to a column, a width of 37 gives 2.
    e.columns = (width + VP_COLUMN - 1) / VP_COLUMN;
    return e;
}

int widest(const std::vector<PrintedPage>& pages) {
    int w = 0;
    for (const PrintedPage& p : pages) w = std::max(w, extent_of(p, 0, INT_MAX).columns);
    // At least 1, since print_on_paper divides by the width made from it.
    return std::max(w, 1);
}

VirtualPrinter fed(int type, std::string_view job, int page_length, const std::vector<platform::JobPiece>* pieces) {
    VirtualPrinter vp(type, page_length);
    std::size_t at = 0;
    if (pieces) {
        for (const platform::JobPiece& piece : *pieces) {
            // Skipping ends that run backwards or past the job keeps the substr below in range.
            // With ends 100, 90 and 250 in a job of 300 bytes, 90 is passed over and the last 50
            // bytes are fed after the loop.
            if (piece.end < at || piece.end > job.size()) continue;
            vp.feed(job.substr(at, piece.end - at));
            vp.end_piece(piece.split_column);
            at = piece.end;
        }
    }
    vp.feed(job.substr(at));
    return vp;
}

}  // namespace

// Runs the job through a virtual printer and places the resulting pages by kind of paper:
// continuous at full size, cut sheets scaled to the widest line, label sheets one part to a cell.
// Pieces count only for the last kind.
PaperJob print_on_paper(int type, std::string_view job, const std::vector<platform::JobPiece>& pieces,
                        const Paper& paper) {
    PaperJob out;
    SheetLayout& l = out.layout;
    if (paper.continuous()) {
        out.pages = fed(type, job, VP_PAGE_LENGTH, nullptr).pages();
        l.width_pt = paper.width_in * POINTS_PER_INCH;
        l.height_pt = paper.height_in * POINTS_PER_INCH;
        // At least one sheet, left blank when there are no pages, so the PDF still has a page.
        for (std::size_t i = 0; i < std::max<std::size_t>(out.pages.size(), 1); ++i) {
            l.sheets.emplace_back();
            if (i < out.pages.size())
                l.sheets.back().push_back({i, 0, INT_MAX, 0, VP_LEFT_OFFSET_IN * POINTS_PER_INCH, 0});
        }
        return out;
    }
    const double margin = paper.margin_in;
    if (!paper.cells()) {
        // One page a sheet, the widest line across the printable area; the sheet turned when
        // that shows the page larger.
        const int columns = widest(fed(type, job, VP_PAGE_LENGTH, nullptr).pages());
        const double need_in = columns * VP_COLUMN / static_cast<double>(VP_UNITS_PER_INCH);
        double w = paper.width_in, h = paper.height_in;
        // Capped at 1, so narrow pages are not enlarged.
        auto scale_of = [&](double width) { return std::min(1.0, (width - 2 * margin) / need_in); };
        // On A4, 80 columns need 8 inches but upright only 7.87 are printable, so the sheet is
        // turned and the scale is 1. At 78 columns both ways give 1 and it stays upright; the
        // small tolerance keeps rounding from turning it.
        if (scale_of(h) > scale_of(w) + 1e-9) std::swap(w, h);
        l.scale = scale_of(w);
        l.width_pt = w * POINTS_PER_INCH;
        l.height_pt = h * POINTS_PER_INCH;
        // The job is run a second time because the page length depends on the scale, which needed
        // the widest line first. Dividing by the scale makes the shrunken page fill the printable
        // height: at 0.5 it holds twice the length.
        const int page_length = static_cast<int>((h - 2 * margin) / l.scale * VP_UNITS_PER_INCH);
        out.pages = fed(type, job, page_length, nullptr).pages();
        for (std::size_t i = 0; i < std::max<std::size_t>(out.pages.size(), 1); ++i) {
            l.sheets.emplace_back();
            if (i < out.pages.size())
                l.sheets.back().push_back({i, 0, INT_MAX, 0, margin * POINTS_PER_INCH, margin * POINTS_PER_INCH});
        }
        return out;
    }
    // A sheet of cells: every label (each side of a pair) and every card in a cell of its own.
    out.pages = fed(type, job, VP_PAGE_LENGTH, &pieces).pages();
    std::vector<PlacedPart> parts;
    for (std::size_t i = 0; i < out.pages.size(); ++i) {
        const int split = out.pages[i].split_x;
        // The two sides share the page and meet at split: an item starting exactly there goes to
        // the right side.
        if (split > 0) {
            parts.push_back({i, 0, split});
            parts.push_back({i, split, INT_MAX});
        } else {
            parts.push_back({i, 0, INT_MAX});
        }
    }
    // For "labels:2x5" on A4 a cell is 100 by 57.4 mm, and the inset below about 2.3 mm.
    const double cell_w = (paper.width_in - 2 * margin) / paper.across;
    const double cell_h = (paper.height_in - 2 * margin) / paper.down;
    // A small inset keeps each label off its cell's cut.
    const double inset = std::min(cell_w, cell_h) * 0.04;
    l.scale = 1;
    for (PlacedPart& p : parts) {
        const Extent e = extent_of(out.pages[p.page], p.first_x, p.end_x);
        // Drawing starts at the part's first printed line, so blank lines above it take no room in
        // the cell.
        p.top = e.top;
        const double w_in = std::max(1, e.columns) * VP_COLUMN / static_cast<double>(VP_UNITS_PER_INCH);
        const double h_in = std::max(1, e.bottom - e.top) / static_cast<double>(VP_UNITS_PER_INCH);
        // The part that needs the most shrinking sets the scale for the whole job, so labels come
        // out alike. The lower bound of 1 in both sizes keeps a blank part from dividing by zero.
        l.scale = std::min({l.scale, (cell_w - 2 * inset) / w_in, (cell_h - 2 * inset) / h_in});
    }
    l.width_pt = paper.width_in * POINTS_PER_INCH;
    l.height_pt = paper.height_in * POINTS_PER_INCH;
    const std::size_t per_sheet = static_cast<std::size_t>(paper.across * paper.down);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k % per_sheet == 0) l.sheets.emplace_back();
        const std::size_t cell = k % per_sheet;
        PlacedPart p = parts[k];
        // Cells fill from left to right, then downwards. With 2 across and 5 down, part 13 is cell
        // 3 of the second sheet: second column, second row.
        p.x_pt = (margin + static_cast<double>(cell % paper.across) * cell_w + inset) * POINTS_PER_INCH;
        p.y_pt = (margin + static_cast<double>(cell / paper.across) * cell_h + inset) * POINTS_PER_INCH;
        l.sheets.back().push_back(p);
    }
    if (l.sheets.empty()) l.sheets.emplace_back();
    return out;
}

}  // namespace tarnik
