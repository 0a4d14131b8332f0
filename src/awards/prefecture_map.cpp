/*
 * Finds which prefectures the log has worked or confirmed and draws them as a coloured picture
 * through cairo. collect_prefectures merges the counted QSOs into a map keyed by prefecture
 * number. write_prefecture_map takes that map, measures the outlines, chooses the page and sets a
 * transform, so that draw can work in the layout's own points whatever the page. cairo's bytes
 * reach a DurableReplace through write_piece, and the commit comes last, when neither a write nor
 * the surface shows an error.
 */
#include "awards/prefecture_map.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <vector>

#include "db/band_marks.h"
#include "db/master_lookup.h"
#include "db/qso_record.h"
#include "platform/durable_file.h"

namespace tarnik {

namespace {

constexpr const char* MAP_FONT = "IPAGothic";
constexpr double MAP_SIZE = 720;  // the outlines' longest side, in points
constexpr double MARGIN = 40, TITLE_HEIGHT = 50, LEGEND_HEIGHT = 60;

void set(cairo_t* cr, const MapColour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void text_at(cairo_t* cr, double x, double y, double size, const std::string& s, bool bold = false) {
    cairo_select_font_face(cr, MAP_FONT, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Starts inside out, so the first point taken sets all four sides. Until then x1 - x0 and y1 - y0
// would overflow an int.
struct Bounds {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    void take(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// A ring ends where the next one starts, so the table of starts needs one entry more than there
// are rings.
Bounds bounds_of_ring(std::uint32_t ring) {
    Bounds b;
    for (std::uint32_t k = PREFECTURE_RING_STARTS[ring]; k < PREFECTURE_RING_STARTS[ring + 1]; ++k)
        b.take(PREFECTURE_POINTS[2 * k], PREFECTURE_POINTS[2 * k + 1]);
    return b;
}

struct Layout {
    Bounds all;
    double scale = 1;  // points per data unit
    double width = 0, height = 0;
    double x(int px) const { return MARGIN + (px - all.x0) * scale; }
    double y(int py) const { return MARGIN + TITLE_HEIGHT + (py - all.y0) * scale; }
};

// One scale serves both directions, so the longer side comes out at MAP_SIZE and the shape is
// kept. Outlines 1000 units wide and 800 high give a scale of 0.72, a map of 720 x 576 points and
// a picture of 800 x 766.
Layout layout() {
    Layout L;
    for (const PrefectureShape& p : PREFECTURE_SHAPES)
        for (std::uint32_t r = p.first_ring; r < p.first_ring + p.ring_count; ++r) {
            const Bounds b = bounds_of_ring(r);
            L.all.take(b.x0, b.y0);
            L.all.take(b.x1, b.y1);
        }
    L.scale = MAP_SIZE / std::max(L.all.x1 - L.all.x0, L.all.y1 - L.all.y0);
    L.width = 2 * MARGIN + (L.all.x1 - L.all.x0) * L.scale;
    L.height = 2 * MARGIN + TITLE_HEIGHT + (L.all.y1 - L.all.y0) * L.scale + LEGEND_HEIGHT;
    return L;
}

// Counts while it colours: sum must come in as zero, and the legend reads the finished figures.
void draw(cairo_t* cr, const Layout& L, const WorkedPrefectures& prefs, const std::string& title, MapSummary& sum) {
    set(cr, {1, 1, 1});
    cairo_paint(cr);
    set(cr, {0, 0, 0});
    text_at(cr, MARGIN, MARGIN + 8, 18, title, true);
    for (const PrefectureShape& p : PREFECTURE_SHAPES) {
        const auto it = prefs.find(p.number);
        const MapColour& fill = it == prefs.end()                      ? MAP_NOT_WORKED
                                : it->second == SquareState::Confirmed ? MAP_CONFIRMED
                                                                       : MAP_WORKED;
        if (it != prefs.end()) ++(it->second == SquareState::Confirmed ? sum.confirmed : sum.worked);
        // Showing text leaves a current point behind, so the path is emptied first. The rings of
        // one prefecture then share a path, filled and outlined together.
        cairo_new_path(cr);
        Bounds largest;
        long largest_area = -1;
        for (std::uint32_t r = p.first_ring; r < p.first_ring + p.ring_count; ++r) {
            for (std::uint32_t k = PREFECTURE_RING_STARTS[r]; k < PREFECTURE_RING_STARTS[r + 1]; ++k) {
                const double x = L.x(PREFECTURE_POINTS[2 * k]), y = L.y(PREFECTURE_POINTS[2 * k + 1]);
                if (k == PREFECTURE_RING_STARTS[r]) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
            }
            cairo_close_path(cr);
            const Bounds b = bounds_of_ring(r);
            // The box round the ring stands in for its true area. Starting at -1 lets even a flat
            // ring be taken, and on a tie the earlier ring stays.
            const long area = static_cast<long>(b.x1 - b.x0) * (b.y1 - b.y0);
            if (area > largest_area) {
                largest_area = area;
                largest = b;
            }
        }
        set(cr, fill);
        cairo_fill_preserve(cr);
        set(cr, {0.25, 0.25, 0.25});
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
        // The number in the middle of the prefecture's largest piece.
        char number[4];
        std::snprintf(number, sizeof number, "%02d", p.number);
        cairo_select_font_face(cr, MAP_FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 8);
        cairo_text_extents_t e;
        cairo_text_extents(cr, number, &e);
        set(cr, it != prefs.end() && it->second == SquareState::Confirmed ? MapColour{1, 1, 1} : MapColour{0, 0, 0});
        // Text is placed by its origin, not its ink, so half the ink's size and the bearing both
        // come off. With the middle at x = 200, a width of 8 and a bearing of 1, the origin is 195
        // and the ink runs from 196 to 204.
        cairo_move_to(cr, L.x((largest.x0 + largest.x1) / 2) - e.width / 2 - e.x_bearing,
                      L.y((largest.y0 + largest.y1) / 2) - e.height / 2 - e.y_bearing);
        cairo_show_text(cr, number);
    }
    // The legend, with the figures of menu G: worked counts the confirmed ones too.
    const double ly = L.height - MARGIN - LEGEND_HEIGHT / 2;
    const struct {
        const MapColour* colour;
        std::string label;
        int count;
    } items[3] = {{&MAP_CONFIRMED, utf8(u8"確認済 Cfm"), sum.confirmed},
                  {&MAP_WORKED, utf8(u8"交信済 Wkd"), sum.worked + sum.confirmed},
                  {&MAP_NOT_WORKED, utf8(u8"未交信"), PREFECTURE_COUNT - sum.worked - sum.confirmed}};
    double x = MARGIN;
    for (const auto& item : items) {
        set(cr, *item.colour);
        cairo_rectangle(cr, x, ly - 12, 16, 16);
        cairo_fill_preserve(cr);
        set(cr, {0, 0, 0});
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        char label[80];
        std::snprintf(label, sizeof label, "%s (%d/%d)", item.label.c_str(), item.count, PREFECTURE_COUNT);
        text_at(cr, x + 22, ly + 1, 13, label);
        x += 190;
    }
}

// cairo hands its output over in pieces; they go into the new file, the first failure kept.
struct Target {
    platform::DurableReplace* out;
    std::uint64_t offset = 0;
    int err = 0;
};

// cairo gives no position with a piece, so offset keeps the place of the next one. After a failure
// later pieces are dropped unwritten, which leaves the first errno in err.
cairo_status_t write_piece(void* closure, const unsigned char* data, unsigned int length) {
    auto* t = static_cast<Target*>(closure);
    if (t->err == 0) {
        const platform::IoStatus st = t->out->file().write_at(t->offset, data, length);
        t->offset += length;
        t->err = st.err;
    }
    return t->err == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::string prefecture_map_path(const std::string& grid_map_path) {
    const std::size_t slash = grid_map_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : grid_map_path.substr(0, slash + 1);
    const std::string name = grid_map_path.substr(folder.size());
    // Searched in the name alone, so a dot in a folder is not taken for an extension:
    // "maps.d/GRID" gives "maps.d/PREFMAP.PDF".
    const std::size_t dot = name.find_last_of('.');
    return folder + "PREFMAP" + (dot == std::string::npos ? std::string(".PDF") : name.substr(dot));
}

int prefecture_of_code(const char code[6]) {
    const int kind = code_kind(code);
    if (kind < 4 || code[0] < '0' || code[0] > '9' || code[1] < '0' || code[1] > '9') return 0;
    // A code starting "13" gives 13; "00" and "48" to "99" are out of range and give 0.
    const int n = (code[0] - '0') * 10 + (code[1] - '0');
    return n >= 1 && n <= PREFECTURE_COUNT ? n : 0;
}

// out is added to, not cleared, and keeps what was found so far when a read fails.
bool collect_prefectures(DbfTable& qso, const LocatorFilter& filter, WorkedPrefectures& out) {
    // One byte more than the fields: a DBF record starts with its deletion mark, blank for a live
    // record, so the fields are unpacked from data + 1.
    std::uint8_t data[QSO_DATA_LENGTH + 1];
    QsoRecord q;
    for (std::uint32_t r = 1; r <= qso.record_count(); ++r) {
        if (dbf_read_record(qso, r, data) != err::OK) return false;
        if (data[0] != ' ') continue;
        qso_unpack(data + 1, q);
        if (q.qsl[0] == 'N' || q.qsl[0] == 'P') continue;
        if (filter.band != NO_BAND && band_of_frequency(freq_text(q.freq.data(), 4)) != filter.band) continue;
        if (filter.mode.substr(0, 3) != "   " &&
            std::string_view(q.mode.data(), 3) != std::string_view(filter.mode).substr(0, 3))
            continue;
        const int p = prefecture_of_code(q.code.data());
        if (p == 0) continue;
        // emplace leaves an existing entry as it is, so a prefecture once confirmed stays so when
        // a later QSO has no card.
        SquareState& s = out.emplace(p, SquareState::Worked).first->second;
        if (q.qsl[2] != ' ') s = SquareState::Confirmed;
    }
    return true;
}

int write_prefecture_map(const WorkedPrefectures& prefectures, const std::string& path, MapFormat format,
                         const std::string& title, MapSummary* summary, const Paper& paper) {
    const Layout L = layout();
    // The page: the map's own size, or the cut sheet (turned when that shows the map larger).
    double width = L.width, height = L.height, scale = 1;
    if (!paper.continuous()) {
        width = paper.width_in * 72;
        height = paper.height_in * 72;
        const double m = paper.margin_in * 72;
        // The largest scale at which the map fits between the margins. A map of 800 x 766 on a
        // sheet of 595 x 842 points with margins of 36 gets 0.65 upright and 0.68 turned, so the
        // sheet is turned; on a tie it stays as it came.
        auto fit = [&](double w, double h) { return std::min((w - 2 * m) / L.width, (h - 2 * m) / L.height); };
        if (fit(height, width) > fit(width, height)) std::swap(width, height);
        scale = fit(width, height);
        if (format == MapFormat::Png) {
            // A picture of the sheet at the grid map's dots an inch.
            const double k = MAP_PNG_DPI / 72;
            width = std::round(width * k);
            height = std::round(height * k);
            scale *= k;
        }
    }
    platform::DurableReplace out;
    if (const int err = out.begin(path); err != 0) return err;
    Target target{&out};
    MapSummary sum;
    cairo_surface_t* surface =
        format == MapFormat::Pdf
            ? cairo_pdf_surface_create_for_stream(write_piece, &target, width, height)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    set(cr, {1, 1, 1});
    cairo_paint(cr);
    // Centres the map. The offset is in page units, so it must be set before the scale.
    cairo_translate(cr, (width - L.width * scale) / 2, (height - L.height * scale) / 2);
    cairo_scale(cr, scale, scale);
    draw(cr, L, prefectures, title, sum);
    cairo_destroy(cr);
    if (format == MapFormat::Png) cairo_surface_write_to_png_stream(surface, write_piece, &target);
    // Finishing makes a PDF surface write out the rest of its file, so the status and target.err
    // are read after this.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // The font caches go back, as after the grid map: a map is drawn seldom.
    cairo_debug_reset_static_data();
    FcFini();
    // The file's errno goes before cairo's status, which carries none and becomes EIO. On either
    // error the commit is left out, and the old file is not replaced.
    int err = target.err != 0 ? target.err : status == CAIRO_STATUS_SUCCESS ? 0 : EIO;
    if (err == 0) err = out.commit();
    if (err == 0 && summary) *summary = sum;
    return err;
}

}  // namespace tarnik
