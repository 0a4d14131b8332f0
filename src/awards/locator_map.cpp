/*
 * Draws the worked squares as a coloured grid with coastlines, field letters and a legend, as a
 * PDF or PNG. The range of squares first gives a layout in the map's own units; this is then
 * fitted to the paper as a scale and an offset, so the drawing code works in map units alone.
 * Cairo's output is streamed into an output file that is committed only when drawing and writing
 * have both succeeded. The totals are counted while the cells are filled, which must therefore
 * come before the legend.
 */
#include "awards/locator_map.h"

#include "awards/coastline.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include "platform/output_file.h"
#include "platform/text.h"

namespace tarnik {

const MapColour MAP_CONFIRMED{0.13, 0.55, 0.13};   // green
const MapColour MAP_WORKED{1.00, 0.80, 0.00};      // amber
const MapColour MAP_NOT_WORKED{0.92, 0.92, 0.92};  // light grey
const MapColour MAP_COAST{0.05, 0.25, 0.65};       // dark blue

namespace {

constexpr double MAX_GRID = 1600;  // the longest side of the grid, before the cells shrink
// Room under the grid: the field letters are centred 10 below it, and the legend boxes reach down
// to 44.
constexpr double LEGEND_HEIGHT = 70;
// A Japanese Gothic for the title and the legend (the virtual printer's font).
constexpr const char* MAP_FONT = "IPAGothic";

void set(cairo_t* cr, const MapColour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// x and y give the start of the baseline, not the top left corner of the text.
void text_at(cairo_t* cr, double x, double y, double size, const char* s, bool bold = false) {
    cairo_select_font_face(cr, MAP_FONT, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s);
}

void centred(cairo_t* cr, double cx, double cy, double size, const char* s, bool bold = false) {
    cairo_select_font_face(cr, MAP_FONT, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    // Centres the inked area rather than the text origin. With width 20, bearing 1 and cx 100 the
    // origin is 89, so the ink runs from 90 to 110.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, s);
}

// The coast drawn over the squares' colours and under their outlines and labels, on the map's
// own projection (a square is 2 degrees of longitude by 1 of latitude).
void draw_coastlines(cairo_t* cr, const MapLayout& L) {
    // Western and southern edges of the grid in degrees. A field spans 20 by 10 degrees counted
    // from 180 west and 90 south: 'O' gives 14 * 20 - 180 = 100, 'L' gives 11 * 10 - 90 = 20.
    const double lon0 = (L.first_lon_field - 'A') * 20.0 - 180.0;
    const double lat0 = (L.first_lat_field - 'A') * 10.0 - 90.0;
    const double grid_height = L.rows() * L.cell;
    cairo_save(cr);
    cairo_rectangle(cr, L.left, L.top, L.columns() * L.cell, grid_height);
    // Coast points beyond the chosen fields would otherwise run into the margins and the legend;
    // cairo_restore lifts the clip again.
    cairo_clip(cr);
    set(cr, MAP_COAST);
    // Scales with the cell but never below 1: a cell of 24 gives 1.44, a cell of 4 gives 1.
    cairo_set_line_width(cr, std::max(1.0, L.cell * 0.06));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t i = 0; i < COASTLINE_COUNT; ++i) {
        // Line i ends where line i + 1 starts, so the table of starts needs one entry more than
        // there are lines.
        for (std::uint32_t k = COASTLINE_STARTS[i]; k < COASTLINE_STARTS[i + 1]; ++k) {
            // Points are pairs of longitude and latitude in hundredths of a degree. 13975 is
            // 139.75; with lon0 = 100 and a cell of 24 it lies 39.75 / 2 * 24 = 477 right of the
            // grid's left edge.
            const double lon = COASTLINE_POINTS[2 * k] / 100.0, lat = COASTLINE_POINTS[2 * k + 1] / 100.0;
            const double x = L.left + (lon - lon0) / 2.0 * L.cell;
            // Cairo's y grows downwards, so latitude is measured up from the bottom edge.
            const double y = L.top + grid_height - (lat - lat0) * L.cell;
            if (k == COASTLINE_STARTS[i]) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Works in layers: cell colours, coast, outlines with labels, field lines, letters, legend. The
// cells are visited twice so that the coast covers the colours but not the labels.
void draw(cairo_t* cr, const MapLayout& L, const WorkedSquares& squares, const std::string& title, MapSummary& sum) {
    set(cr, {1, 1, 1});
    cairo_paint(cr);
    set(cr, {0, 0, 0});
    text_at(cr, L.left, 30, 18, title.c_str(), true);

    const int cols = L.columns(), rows = L.rows();
    // The four-character square of column c and row r of the grid.
    const auto square_at = [&L](int c, int r) {
        // Ten columns or rows make a field, and the remainder is the digit. With the first fields
        // 'O' and 'L', column 25 and row 17 give "QM57".
        return std::string{static_cast<char>(L.first_lon_field + c / 10), static_cast<char>(L.first_lat_field + r / 10),
                           static_cast<char>('0' + c % 10), static_cast<char>('0' + r % 10)};
    };
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            const std::string sq = square_at(c, r);
            const double x = L.left + c * L.cell;
            // Row 0 is the southernmost and is drawn at the bottom.
            const double y = L.top + (rows - 1 - r) * L.cell;
            const auto it = squares.find(sq);
            const MapColour& fill = it == squares.end()                    ? MAP_NOT_WORKED
                                    : it->second == SquareState::Confirmed ? MAP_CONFIRMED
                                                                           : MAP_WORKED;
            // sum.worked takes only the unconfirmed squares; the legend adds the two figures for
            // its Wkd total.
            if (it != squares.end()) ++(it->second == SquareState::Confirmed ? sum.confirmed : sum.worked);
            set(cr, fill);
            cairo_rectangle(cr, x, y, L.cell, L.cell);
            cairo_fill(cr);
        }
    }
    draw_coastlines(cr, L);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            const std::string sq = square_at(c, r);
            const double x = L.left + c * L.cell;
            const double y = L.top + (rows - 1 - r) * L.cell;
            const auto it = squares.find(sq);
            set(cr, {0.6, 0.6, 0.6});
            cairo_set_line_width(cr, 0.5);
            cairo_rectangle(cr, x, y, L.cell, L.cell);
            cairo_stroke(cr);
            // At 28 percent of the cell, lettering in cells under 18 would be about 5 units high
            // or less, so it is left out.
            if (L.cell >= 18) {
                set(cr, it != squares.end() && it->second == SquareState::Confirmed ? MapColour{1, 1, 1}
                                                                                    : MapColour{0.2, 0.2, 0.2});
                centred(cr, x + L.cell / 2, y + L.cell / 2, L.cell * 0.28, sq.c_str());
            }
        }
    }
    // Field boundaries and labels.
    set(cr, {0, 0, 0});
    cairo_set_line_width(cr, 1.5);
    // The bound is inclusive so that the far edge of the last field gets its line too; the same
    // holds for the rows.
    for (int c = 0; c <= cols; c += 10) {
        cairo_move_to(cr, L.left + c * L.cell, L.top);
        cairo_line_to(cr, L.left + c * L.cell, L.top + rows * L.cell);
    }
    for (int r = 0; r <= rows; r += 10) {
        cairo_move_to(cr, L.left, L.top + r * L.cell);
        cairo_line_to(cr, L.left + cols * L.cell, L.top + r * L.cell);
    }
    cairo_stroke(cr);
    // Field letters along the axes: longitude under the grid, latitude left of it.
    set(cr, {0, 0, 0.5});
    for (int fc = 0; fc < cols / 10; ++fc) {
        const char name[2] = {static_cast<char>(L.first_lon_field + fc), 0};
        centred(cr, L.left + (fc * 10 + 5) * L.cell, L.top + rows * L.cell + 10, 12, name, true);
    }
    for (int fr = 0; fr < rows / 10; ++fr) {
        const char name[2] = {static_cast<char>(L.first_lat_field + fr), 0};
        // Counted from the bottom: with 40 rows, field 0 is placed 35 cells down, the middle of
        // the lowest ten rows.
        centred(cr, L.left - 14, L.top + (rows - fr * 10 - 5) * L.cell, 12, name, true);
    }
    // The legend.
    const double ly = L.top + rows * L.cell + 40;
    const struct {
        const MapColour* colour;
        const char* label;
        // -1 means that no figure is shown after the label.
        int count;
    } items[3] = {{&MAP_CONFIRMED, reinterpret_cast<const char*>(u8"確認済 Cfm"), sum.confirmed},
                  // Worked counts the confirmed squares too, as the screen's "Wkd" does.
                  {&MAP_WORKED, reinterpret_cast<const char*>(u8"交信済 Wkd"), sum.worked + sum.confirmed},
                  {&MAP_NOT_WORKED, reinterpret_cast<const char*>(u8"未交信"), -1}};
    double x = L.left;
    for (const auto& item : items) {
        set(cr, *item.colour);
        cairo_rectangle(cr, x, ly - 12, 16, 16);
        // Keeps the path, so the stroke below outlines the same box.
        cairo_fill_preserve(cr);
        set(cr, {0, 0, 0});
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        char label[64];
        if (item.count >= 0) std::snprintf(label, sizeof label, "%s (%d)", item.label, item.count);
        else std::snprintf(label, sizeof label, "%s", item.label);
        text_at(cr, x + 22, ly + 1, 13, label);
        x += 170;
    }
}

}  // namespace

// Only an ending of .png in either case selects PNG; every other path, even one too short for an
// extension, becomes a PDF.
MapFormat map_format_of(const std::string& path) {
    if (path.size() >= 4) {
        std::string ext = path.substr(path.size() - 4);
        for (char& c : ext) c = platform::upper(c);
        if (ext == ".PNG") return MapFormat::Png;
    }
    return MapFormat::Pdf;
}

// The inverse of the numbering used for drawing. With first fields 'O' and 'L', "PM95" is column
// 19 and row 15; with 40 rows and a cell of 24 its corner is at left + 456, top + 576. When it
// returns false, x and y are untouched.
bool MapLayout::square_origin(const std::string& sq, double& x, double& y) const {
    if (sq.size() < 4) return false;
    const int c = (sq[0] - first_lon_field) * 10 + (sq[2] - '0');
    const int r = (sq[1] - first_lat_field) * 10 + (sq[3] - '0');
    if (c < 0 || c >= columns() || r < 0 || r >= rows()) return false;
    x = left + c * cell;
    y = top + (rows() - 1 - r) * cell;
    return true;
}

// Starts from the default fields and only ever widens them, so an empty set still gives a full
// map. Keys need at least their two field letters.
MapLayout locator_map_layout(const WorkedSquares& squares) {
    MapLayout L;
    // Japan and its neighbours at least: fields O-R by L-O hold PM, QM, QN, PN and those around.
    for (const auto& [sq, state] : squares) {
        L.first_lon_field = std::min(L.first_lon_field, sq[0]);
        L.last_lon_field = std::max(L.last_lon_field, sq[0]);
        L.first_lat_field = std::min(L.first_lat_field, sq[1]);
        L.last_lat_field = std::max(L.last_lat_field, sq[1]);
    }
    const double longest = std::max(L.columns(), L.rows());
    // Up to 66 columns or rows the cell stays at 24; 100 give 16, which also drops the square
    // labels; 4 is the lower limit.
    L.cell = std::min(24.0, std::max(4.0, MAX_GRID / longest));
    L.width = L.left * 2 + L.columns() * L.cell;
    L.height = L.top + L.rows() * L.cell + LEGEND_HEIGHT;
    // Keeps the three legend items, set 170 apart, on the page even when the grid is narrow.
    L.width = std::max(L.width, 600.0);
    return L;
}

namespace {

// Cairo's write callback. An error returned here stays in the surface's status, where
// write_map_file finds it, while the errno is fetched from the file object.
cairo_status_t to_output(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<platform::OutputFile*>(closure);
    return out->write(std::string_view(reinterpret_cast<const char*>(data), length)) == 0 ? CAIRO_STATUS_SUCCESS
                                                                                          : CAIRO_STATUS_WRITE_ERROR;
}

// The map's file: cairo renders into a fresh file beside the target, which takes the target's
// name only when the whole picture is in it. 0 or errno (the old file is then as it was).
int write_map_file(const std::string& path, MapFormat format, double width, double height,
                   const std::function<bool(cairo_t*)>& draw_page) {
    platform::OutputFile out;
    if (const int e = out.open(path)) return e;
    // A PDF is streamed out as cairo produces it; a PNG is drawn in memory first and written after
    // the page is complete.
    cairo_surface_t* surface =
        format == MapFormat::Pdf
            ? cairo_pdf_surface_create_for_stream(to_output, &out, width, height)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_t* cr = cairo_create(surface);
        ok = draw_page(cr);
        cairo_destroy(cr);
        if (format == MapFormat::Png)
            ok = ok && cairo_surface_write_to_png_stream(surface, to_output, &out) == CAIRO_STATUS_SUCCESS;
        // Finishing writes out the rest of a PDF, so a full disk may show only now; the status has
        // to be checked after this call.
        cairo_surface_finish(surface);
        ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    }
    // Also right after a failed creation, since cairo then returns an error object rather than
    // null.
    cairo_surface_destroy(surface);
    if (!ok) {
        // Fetched before the file is discarded. When cairo failed without a write error there is
        // no errno, and EIO is returned instead.
        const int e = out.error();
        out.discard();
        return e != 0 ? e : EIO;
    }
    return out.commit();
}

}  // namespace

MapPage locator_map_page(const MapLayout& L, MapFormat format, const Paper& paper) {
    MapPage page{L.width, L.height};
    // Continuous paper has no sheet to fit, so the page takes the size of the map itself.
    if (paper.continuous()) return page;
    // Inches to points, 72 to the inch.
    const double long_side = std::max(paper.width_in, paper.height_in) * 72;
    const double short_side = std::min(paper.width_in, paper.height_in) * 72;
    const double m = paper.margin_in * 72;
    // The largest scale at which the map fits between the margins both ways.
    auto fit = [&](double w, double h) { return std::min((w - 2 * m) / L.width, (h - 2 * m) / L.height); };
    // Landscape, the way the map is meant to be read; upright only for a map that is much taller
    // than wide (a log reaching far south), where landscape would leave most of the sheet empty.
    page.width = long_side;
    page.height = short_side;
    // Upright must win by more than a tenth. A map of 600 by 1200 on a sheet of 842 by 595 without
    // margins fits at 0.50 in landscape and 0.70 upright, so the sides are swapped.
    if (fit(short_side, long_side) > 1.1 * fit(long_side, short_side)) std::swap(page.width, page.height);
    page.scale = fit(page.width, page.height);
    page.x = (page.width - L.width * page.scale) / 2;
    page.y = (page.height - L.height * page.scale) / 2;
    // Points become pixels. Scale and offsets grow by the same factor, so the picture keeps its
    // proportions; the sides are rounded because an image surface takes whole pixels.
    if (format == MapFormat::Png) {
        const double k = MAP_PNG_DPI / 72;
        page.width = std::round(page.width * k);
        page.height = std::round(page.height * k);
        page.scale *= k;
        page.x *= k;
        page.y *= k;
    }
    return page;
}

bool write_locator_map(const WorkedSquares& squares, const std::string& path, MapFormat format,
                       const std::string& title, MapSummary* summary, int* error, const Paper& paper) {
    const MapLayout L = locator_map_layout(squares);
    const MapPage page = locator_map_page(L, format, paper);
    MapSummary sum;
    const int e = write_map_file(path, format, page.width, page.height, [&](cairo_t* cr) {
        set(cr, {1, 1, 1});
        cairo_paint(cr);
        // Shifted before scaling, because the offsets are in page units and must not be scaled
        // themselves.
        cairo_translate(cr, page.x, page.y);
        cairo_scale(cr, page.scale, page.scale);
        draw(cr, L, squares, title, sum);
        cairo_show_page(cr);
        return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    });
    // The font caches of cairo and fontconfig are given back: a map is drawn seldom, and the
    // rest of the run should not carry them (nor a leak checker report them at exit).
    cairo_debug_reset_static_data();
    // Comes after cairo's reset, since cairo's font caches hold fontconfig objects.
    FcFini();
    // Both pointers may be null. After a failure the summary may hold only part of the count.
    if (summary) *summary = sum;
    if (error) *error = e;
    return e == 0;
}

}  // namespace tarnik
