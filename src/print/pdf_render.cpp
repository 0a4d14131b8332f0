// The virtual printer's pages as a PDF file, drawn with cairo in a Japanese Gothic font.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/sjis_unicode.h"
#include "print/paper.h"
#include "print/virtual_printer.h"

namespace tarnik {

namespace {

constexpr double POINTS_PER_INCH = 72.0;
constexpr double POINTS_PER_UNIT = POINTS_PER_INCH / VP_UNITS_PER_INCH;
// A glyph is drawn as wide as the printer draws it (its width in the page) and 11 points high
// times its scale; the font's full-width em is 0.2 inch at scale 1 (an ANK glyph 0.1 inch),
// so each glyph's advance is its width and text tools read the places back as printed.
constexpr double FONT_WIDTH_POINTS = 2 * VP_COLUMN * POINTS_PER_UNIT;
constexpr double FONT_HEIGHT_POINTS = 11.0;
constexpr double BASELINE_POINTS = 9.6;
constexpr double RULE_POINTS = 6.0;        // the rule's height within its line
constexpr double UNDERLINE_POINTS = 11.0;  // an underline's, below the line's top

// The IPA fonts of the Debian archive (fonts-ipafont-gothic, fonts-ipaexfont-gothic), found
// through fontconfig by family name; IPAGothic has the fixed-pitch ANK forms.
constexpr const char* FONT_FAMILY = "IPAGothic";

// The printers' single-byte line codes (the QSL label grid) as box-drawing characters.
char32_t line_code_of(std::uint8_t b) {
    switch (b) {
        case 0x8F: return U'\u253C';  // cross
        case 0x90: return U'\u2534';  // bottom tee
        case 0x91: return U'\u252C';  // top tee
        case 0x92: return U'\u2524';  // right tee
        case 0x93: return U'\u251C';  // left tee
        case 0x95: return U'\u2500';  // horizontal
        case 0x96: return U'\u2502';  // vertical
        case 0x9C: return U'\u250C';  // top-left corner
        case 0x9D: return U'\u2510';  // top-right corner
        case 0x9E: return U'\u2514';  // bottom-left corner
        case 0x9F: return U'\u2518';  // bottom-right corner
        default: return 0;
    }
}

std::string utf8_of(const PrintedGlyph& g) {
    char32_t cp = g.jis != 0 ? platform::unicode_of_jis(g.jis) : line_code_of(g.ank);
    if (cp == 0 && g.jis == 0) cp = platform::unicode_of_single_byte(g.ank);
    if (cp == 0) cp = g.jis != 0 ? platform::WIDE_PLACEHOLDER : U'?';
    std::string out;
    platform::append_utf8(out, cp);
    return out;
}

// cairo and fontconfig keep their font caches for the life of the process; they are given
// back when it ends, after the last page was drawn (so that leak checkers see a clean exit).
struct FontCachesRelease {
    ~FontCachesRelease() {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

}  // namespace

namespace {

// cairo hands the PDF over in pieces; the first failure of the writer is kept (cairo only
// knows that writing failed, not why).
struct StreamTarget {
    const PdfWriter* write;
    int err = 0;
};

cairo_status_t write_piece(void* closure, const unsigned char* data, unsigned int length) {
    auto* target = static_cast<StreamTarget*>(closure);
    if (target->err == 0) target->err = (*target->write)(std::string_view(reinterpret_cast<const char*>(data), length));
    return target->err == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

int render_pdf(const std::vector<PrintedPage>& pages, const SheetLayout& layout, const PdfWriter& write) {
    static FontCachesRelease release_at_exit;
    StreamTarget target{&write};
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(write_piece, &target, layout.width_pt, layout.height_pt);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t font_matrix;
    cairo_matrix_init_scale(&font_matrix, FONT_WIDTH_POINTS, FONT_HEIGHT_POINTS);
    cairo_set_font_matrix(cr, &font_matrix);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Glyph indexes by character, looked up once (they do not depend on the size); the glyphs
    // of one size go out in one call per part.
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    std::unordered_map<std::string, unsigned long> index_of;
    auto glyph_index = [&](const std::string& utf8) {
        auto it = index_of.find(utf8);
        if (it == index_of.end()) {
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            unsigned long index = 0;
            if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs,
                                                 &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
                count == 1) {
                index = glyphs[0].index;
            }
            cairo_glyph_free(glyphs);
            it = index_of.emplace(utf8, index).first;
        }
        return it->second;
    };
    // Runs by size: the width of the font's em in 1/360 inch and the height scale.
    std::map<std::pair<int, int>, std::vector<cairo_glyph_t>> runs;
    for (const std::vector<PlacedPart>& sheet : layout.sheets) {
        for (const PlacedPart& part : sheet) {
            if (part.page >= pages.size()) continue;
            const PrintedPage& page = pages[part.page];
            const double top = part.top * POINTS_PER_UNIT;
            const double left = part.first_x * POINTS_PER_UNIT;
            auto inside = [&](int x) { return x >= part.first_x && x < part.end_x; };
            cairo_save(cr);
            cairo_translate(cr, part.x_pt, part.y_pt);
            cairo_scale(cr, layout.scale, layout.scale);
            for (auto& [size, run] : runs) run.clear();
            for (const PrintedGlyph& g : page.glyphs) {
                if (!inside(g.x)) continue;
                const int em = g.jis != 0 ? g.width : 2 * g.width;
                const double x = g.x * POINTS_PER_UNIT - left;
                const double y = g.y * POINTS_PER_UNIT - top + BASELINE_POINTS * g.y_scale;
                const unsigned long index = glyph_index(utf8_of(g));
                runs[{em, g.y_scale}].push_back({index, x, y});
            }
            for (auto& [size, run] : runs) {
                if (run.empty()) continue;
                cairo_matrix_t m;
                cairo_matrix_init_scale(&m, size.first * POINTS_PER_UNIT, FONT_HEIGHT_POINTS * size.second);
                cairo_set_font_matrix(cr, &m);
                cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
            }
            cairo_set_line_width(cr, 0.6);
            auto stroke = [&](const std::vector<PrintedRule>& lines, double below) {
                for (const PrintedRule& r : lines) {
                    if (!inside(r.x)) continue;
                    const double y = r.y * POINTS_PER_UNIT - top + below;
                    cairo_move_to(cr, r.x * POINTS_PER_UNIT - left, y);
                    cairo_line_to(cr, (r.x + r.width) * POINTS_PER_UNIT - left, y);
                    cairo_stroke(cr);
                }
            };
            stroke(page.rules, RULE_POINTS);
            stroke(page.underlines, UNDERLINE_POINTS);
            cairo_restore(cr);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (target.err != 0) return target.err;
    return status == CAIRO_STATUS_SUCCESS ? 0 : EIO;
}

int render_pdf(const std::vector<PrintedPage>& pages, const PdfWriter& write) {
    SheetLayout layout;
    layout.width_pt = VP_PAPER_WIDTH_IN * POINTS_PER_INCH;
    layout.height_pt = VP_PAPER_HEIGHT_IN * POINTS_PER_INCH;
    for (std::size_t i = 0; i < std::max<std::size_t>(pages.size(), 1); ++i) {
        layout.sheets.emplace_back();
        if (i < pages.size())
            layout.sheets.back().push_back({i, 0, INT_MAX, 0, VP_LEFT_OFFSET_IN * POINTS_PER_INCH, 0});
    }
    return render_pdf(pages, layout, write);
}

}  // namespace tarnik
