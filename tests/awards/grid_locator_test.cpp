/*
 * Tests the grid-locator code: turning a position into a locator, counting worked and confirmed
 * squares, sharing an index slot with the master file, and drawing the squares as a map. The
 * counting tests build a small log with AwardsLog, open a LocatorIndex over it, and only then hand
 * its index to count_locators or collect_squares. The screen tests queue their keys before the
 * call and read the screen from an idle hook. The map tests work back from the finished file,
 * through cairo pixels or the pdftotext and pdfinfo programs, to colours, words and page sizes.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>

#include <cstdio>
#include <set>

#include "awards/grid_locator.h"
#include "awards/grid_locator_screen.h"
#include "awards/locator_map.h"
#include "awards_fixture.h"
#include "console/key_codes.h"
#include "support/file_text.h"
#include "support/headless_console.h"
#include "support/synthetic_log.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::master_entry;
using testing::Qso;

// For 135 E 35 N, longitude 135 + 180 = 315 gives 15 fields of 20 degrees (P), 7 squares of 2
// degrees, and 60 minutes left, or 12 steps of 5 (M). Latitude 35 + 90 = 125 gives 12 fields of 10
// degrees (M), 5 squares and no rest (A), hence PM75MA.
TEST(LocatorOfPosition, KnownPlaces) {
    struct Case {
        // Degrees, minutes and seconds of longitude come first, then those of latitude. At the
        // upper limits 360 / 20 and 180 / 10 both give 18, the letter S, one past the usual last
        // field R.
        Position p;
        const char* gl;
    } cases[] = {
        {{135, 0, 0, 35, 0, 0}, "PM75MA"},    {{139, 45, 0, 35, 40, 0}, "PM95VQ"},
        {{139, 46, 0, 35, 40, 53}, "PM95VQ"},                                  // 139.7667 E 35.6814 N
        {{140, 0, 0, 36, 0, 0}, "QM06AA"},    {{0, 0, 0, 0, 0, 0}, "JJ00AA"},  // all six fields blank
        {{180, 0, 0, 90, 0, 0}, "SS00AA"},  // the edge of the ranges is still a position
    };
    // A refused position compares as "none", so it fails with a readable message instead of
    // reading an empty optional.
    for (const Case& c : cases) EXPECT_EQ(locator_of_position(c.p).value_or("none"), c.gl) << c.gl;
    EXPECT_EQ(testing::as_u8(testing::sjis_to_utf8(full_width_locator("PM95VQ"))), u8"ＰＭ９５ＶＱ");
}

// Each row breaks one limit, some by the smallest step, such as one second past 180 degrees. Sixty
// minutes are refused and not carried into the next degree.
TEST(LocatorOfPosition, OutOfRangeIsRefused) {
    const Position refused[] = {{181, 0, 0, 35, 0, 0},  {180, 0, 1, 35, 0, 0},  {139, 0, 0, 91, 0, 0},
                                {139, 0, 0, 90, 1, 0},  {139, 60, 0, 35, 0, 0}, {139, 0, 60, 35, 0, 0},
                                {139, 0, 0, 35, 60, 0}, {139, 0, 0, 35, 0, 75}};
    for (const Position& p : refused) EXPECT_FALSE(locator_of_position(p)) << p.lon_deg << " " << p.lat_deg;
}

TEST(LocatorOfPosition, ScreenShowsTheLocatorAndRefusesMinutesOf60) {
    testing::HeadlessConsole hc;
    std::u8string refused;
    // 139 fills its field; the others end with Return.
    hc.push_text("139");
    hc.push_text("45\r0\r35\r40\r0\r");
    // Lets the hook read the finished locator before the next keys change the screen.
    hc.push_idle();
    // The first Return passes over the degrees, 60 goes into the longitude minutes, and the last
    // four Returns pass over the remaining fields.
    hc.push_text("\r60\r\r\r\r\r");  // longitude minutes of 60
    hc.push_idle();
    hc.push_keys({KEY_ESC});
    std::u8string first, beside_refusal;
    // The counter lives in the lambda, so the first call alone fills the good result. The other
    // two texts are overwritten by each call and end up showing the refusal.
    hc.console.idle_hook = [&, n = 0]() mutable {
        if (n++ == 0) first = hc.text_at(20, 50, 18);
        refused = hc.text_at(22, 12, 8);
        beside_refusal = hc.text_at(20, 50, 18);
    };
    locator_from_position();
    EXPECT_EQ(first, u8"ＧＬ：ＰＭ９５ＶＱ");
    EXPECT_EQ(refused, u8"エラー！");
    EXPECT_EQ(beside_refusal, std::u8string(18, u8' '));  // the refused position has no locator
}

// AwardsLog needs a master table beside the QSOs. One entry is enough, because the locator checks
// depend on nothing in it.
std::vector<MasterRecord> one_master() { return {master_entry("1001", '4')}; }

TEST(CountLocators, SquaresAndSubSquares) {
    AwardsLog log(one_master(), std::vector<Qso>{
                                    {.freq = "7.050", .gl = "PM95AB"},
                                    {.freq = "7.050", .gl = "PM95CD"},
                                    {.freq = "7.050", .gl = "PM96"},  // square only
                                    {.freq = "7.050", .gl = "QM05AA"},
                                    {.freq = "7.050", .rcv = '*', .gl = "QM05AB"},                // confirms QM05
                                    {.freq = "7.050", .route = 'N', .rcv = '*', .gl = "QN01AA"},  // left out
                                    {.freq = "135", .gl = "PN10AA"},  // no band: only with ALL
                                    {.freq = "14.050", .mode = "CW", .gl = "PM74AA"},
                                });
    LocatorIndex gl(log.files, log.settings);
    // Built means that the index had to be made from the table, as expected for a new log.
    ASSERT_EQ(gl.open(), LocatorIndex::Open::Built);
    struct Case {
        // The number of locator characters compared: 4 counts squares, 6 counts sub-squares.
        int k;
        // NO_BAND and a blank mode switch off their filters. The QSO on 135 has no band, so its
        // PN10 counts in the first two rows but in no row that names a band.
        BandIndex band;
        const char* mode;
        std::uint32_t wkd, cfm;
    } cases[] = {
        {4, NO_BAND, "   ", 5, 1},  // PM95 PM96 QM05 PN10 PM74
        {6, NO_BAND, "   ", 6, 1},  // PM95AB PM95CD QM05AA QM05AB PN10AA PM74AA
        {4, 2, "   ", 3, 1},       {4, NO_BAND, "CW ", 1, 0}, {6, 2, "SSB", 4, 1},
    };
    // On band 2 the squares are PM95, PM96 and QM05, so 3. With six characters and SSB they are
    // PM95AB, PM95CD, QM05AA and QM05AB, so 4, because PM96 has no sub-square to count.
    for (const Case& c : cases) {
        const LocatorCounts r = count_locators(gl.index(), log.qso, c.k, {c.band, c.mode});
        EXPECT_EQ(r.result, LocatorWalk::Done);
        EXPECT_EQ(r.wkd, c.wkd) << c.k << " " << c.band << " " << c.mode;
        EXPECT_EQ(r.cfm, c.cfm) << c.k << " " << c.band << " " << c.mode;
    }
}

TEST(CountLocators, SyntheticLogAgainstASetOfSquares) {
    std::vector<QsoRecord> records;
    for (const auto& s : synthetic::generate_qsos(2000, 5)) records.push_back(s.record);
    AwardsLog log(one_master(), records);
    // Plain sets, filled from the records without the index, give an independent result to compare
    // with.
    std::set<std::string> worked, confirmed;
    for (const QsoRecord& r : records) {
        const std::string g(r.gl.data(), 4);
        // Repeats the rules the count must follow: a blank square is skipped, and N or P in the
        // first QSL character leaves the QSO out even if it is confirmed.
        if (g == "    " || r.qsl[0] == 'N' || r.qsl[0] == 'P') continue;
        worked.insert(g);
        if (r.qsl[2] != ' ') confirmed.insert(g);
    }
    LocatorIndex gl(log.files, log.settings);
    ASSERT_EQ(gl.open(), LocatorIndex::Open::Built);
    // The empty filter must take in every band and mode, as the loop above does.
    const LocatorCounts c = count_locators(gl.index(), log.qso, 4, {});
    // Guards against a generated log so small that equal counts would prove little.
    EXPECT_GT(worked.size(), 100u);
    EXPECT_EQ(c.wkd, worked.size());
    EXPECT_EQ(c.cfm, confirmed.size());
    WorkedSquares squares;
    ASSERT_EQ(collect_squares(gl.index(), log.qso, {}, squares), LocatorWalk::Done);
    EXPECT_EQ(squares.size(), worked.size());
}

// The count screen's running figures on row 1 and its result line give the same figures, also
// when a later QSO of a square confirms it; the map's figures are those of the same count.
TEST(GridLocatorScreen, RowOneAndTheResultLineAgree) {
    AwardsLog log(one_master(), std::vector<Qso>{
                                    {.gl = "QM05AA"},
                                    {.rcv = '*', .gl = "PM95AA"},  // confirms PM95 and PM95AA, walked last
                                    {.gl = "PM95AB"},
                                    {.gl = "PM95AA"},
                                });
    grid_band_selection() = 15;  // ALL
    // Option 1 counts squares, PM95 and QM05, giving 2/1. Option 2 counts sub-squares, QM05AA,
    // PM95AA and PM95AB, giving 3/1. PM95AA occurs twice, with one QSO confirmed and one not, and
    // must still count once in each figure.
    for (const char* option : {"1", "2"}) {
        testing::HeadlessConsole hc;
        testing::type_text(hc, option);
        testing::type(hc, {KEY_RETURN, KEY_RETURN});
        for (int i = 0; i < 8; ++i) hc.push_idle();  // the walk polls the keyboard for ESC
        hc.push_keys({KEY_ESC});
        std::u8string row1, result;
        hc.console.idle_hook = [&] {
            if (!row1.empty()) return;
            // The result line sits on row 5 or 7 depending on the option. Until it contains a
            // slash the count has not finished, and row 1 may still show a running figure.
            const std::u8string r = hc.text_at(*option == '1' ? 5 : 7, 52, 18);
            if (r.find(u8"/") == std::u8string::npos) return;
            row1 = hc.text_at(1, 66, 13);
            result = r;
        };
        grid_locator_screen(log.files, log.settings);
        EXPECT_EQ(row1, *option == '1' ? u8"     2/1     " : u8"     3/1     ") << option;
        EXPECT_EQ(result, *option == '1' ? u8"･････     2/1     " : u8"･････     3/1     ") << option;
    }
    WorkedSquares squares;
    {
        LocatorIndex gl(log.files, log.settings);
        // Opened, not Built: the screen runs above left an index that still matches the table.
        ASSERT_EQ(gl.open(), LocatorIndex::Open::Opened);
        ASSERT_EQ(collect_squares(gl.index(), log.qso, {}, squares), LocatorWalk::Done);
    }
    // Derived from the collected map squares, so the map and the count screen cannot drift apart
    // unnoticed.
    const LocatorCounts c = square_counts(squares);
    EXPECT_EQ(c.wkd, 2u);
    EXPECT_EQ(c.cfm, 1u);
}

// Slot 4 is shared, and its key expression tells which index is in it: GL for the locators,
// FLG+HED+ERIA for the master file.
std::string slot_expression(AwardsLog& log) { return log.slots.slot[4].header.expression; }

TEST(LocatorIndexSlot, CheckedAgainstTheTableAndTheMasterIndexAlwaysReopened) {
    AwardsLog log(one_master(), std::vector<Qso>{{.gl = "PM95AA"}});
    {
        LocatorIndex gl(log.files, log.settings);
        EXPECT_EQ(gl.open(), LocatorIndex::Open::Built);
        EXPECT_EQ(slot_expression(log), "GL");
        // An explicit close must put the master index back while the object still exists.
        gl.close();
        EXPECT_EQ(slot_expression(log), "FLG+HED+ERIA");
    }
    // A QSO logged since the index was built: the index is built again and counts it.
    log.append({.gl = "QM05AA"});
    {
        LocatorIndex gl(log.files, log.settings);
        // The appended QSO makes the index on disk out of date, so it must be rebuilt, not reused.
        // The count then finds PM95 and QM05.
        EXPECT_EQ(gl.open(), LocatorIndex::Open::Built);
        EXPECT_EQ(count_locators(gl.index(), log.qso, 4, {}).wkd, 2u);
        gl.close();
    }
    {
        LocatorIndex gl(log.files, log.settings);
        EXPECT_EQ(gl.open(), LocatorIndex::Open::Opened);
    }
    EXPECT_EQ(slot_expression(log), "FLG+HED+ERIA");  // the way out without close()
    // A fatal error while the locator index is in the slot.
    try {
        // The exception unwinds this scope, so the destructor has put the master index back before
        // the handler runs.
        LocatorIndex gl(log.files, log.settings);
        gl.open();
        raise_fatal(err::DB_READ);
    } catch (const FatalError&) {}
    EXPECT_EQ(slot_expression(log), "FLG+HED+ERIA");
    // The header text alone could be left over from a closed index, so the slot is also checked to
    // be open.
    EXPECT_TRUE(log.slots.slot[4].is_open());
}

TEST(LocatorIndexSlot, AKeyOutOfStepWithItsRecordStopsTheCount) {
    AwardsLog log(one_master(), std::vector<Qso>{{.gl = "PM95AA"}, {.gl = "QM05AA"}});
    LocatorIndex gl(log.files, log.settings);
    ASSERT_EQ(gl.open(), LocatorIndex::Open::Built);
    // Changes record 2 from QM05AA to QN05AA while its index key stays as it was. The added 1
    // skips the deletion flag in front of the fields.
    ASSERT_EQ(dbf_write_bytes(log.qso, 2, "QN", 1 + qso_ofs::GL, 2), err::OK);  // changed behind the index
    EXPECT_EQ(count_locators(gl.index(), log.qso, 4, {}).result, LocatorWalk::OutOfStep);
}

// The width and height of a PNG file's header (IHDR, big-endian, at bytes 16-23).
bool png_size(const std::string& path, int& width, int& height) {
    const std::string b = read_whole_file(path);
    // The height ends at byte 23, so 24 bytes are needed. On failure width and height are left
    // untouched.
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0 || b.compare(12, 4, "IHDR") != 0) return false;
    auto be32 = [&](std::size_t at) {
        int v = 0;
        // The cast keeps bytes above 127 from turning negative. For example, the bytes 00 00 06 DA
        // give 6 * 256 + 218 = 1754.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    width = be32(16);
    height = be32(20);
    return true;
}

TEST(LocatorMap, PngColoursEverySquareByItsState) {
    TempDir dir;
    const WorkedSquares squares = {{"PM95", SquareState::Confirmed},
                                   {"QM05", SquareState::Worked},
                                   {"PM74", SquareState::Worked},
                                   {"FN31", SquareState::Confirmed}};
    const std::string path = dir.file("MAP.PNG");
    MapSummary sum;
    ASSERT_TRUE(write_locator_map(squares, path, map_format_of(path), "Worked grid squares", &sum));
    EXPECT_EQ(sum.confirmed, 2);
    EXPECT_EQ(sum.worked, 2);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // Computed from the same squares as the file, so its coordinates can be used directly as pixel
    // positions in the PNG.
    const MapLayout L = locator_map_layout(squares);
    EXPECT_EQ(L.first_lon_field, 'F');  // FN31 widens the map westwards
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    // Map colours run from 0 to 1 and pixels from 0 to 255. The tolerance of less than 3 absorbs
    // rounding.
    const auto near = [](std::array<int, 3> c, const MapColour& m) {
        return std::abs(c[0] - m.r * 255) < 3 && std::abs(c[1] - m.g * 255) < 3 && std::abs(c[2] - m.b * 255) < 3;
    };
    // A square's colour: the state's colour that most of its pixels show (the coastline and the
    // label cover a few of them).
    const auto colour_at = [&](const std::string& sq) {
        double x = 0, y = 0;
        EXPECT_TRUE(L.square_origin(sq, x, y)) << sq;
        int votes[3] = {0, 0, 0};
        const MapColour* states[3] = {&MAP_CONFIRMED, &MAP_WORKED, &MAP_NOT_WORKED};
        // Leaves out the outermost pixels of the cell, where neighbouring squares meet.
        for (int b = 1; b < static_cast<int>(L.cell) - 1; ++b)
            for (int a = 1; a < static_cast<int>(L.cell) - 1; ++a) {
                // Rows are stride bytes apart and pixels 4 bytes. On a little-endian machine cairo
                // stores blue first, so red is p[2].
                const unsigned char* p = data + static_cast<int>(y + b) * stride + static_cast<int>(x + a) * 4;
                for (int i = 0; i < 3; ++i) votes[i] += near({p[2], p[1], p[0]}, *states[i]);
            }
        // On a tie the first state wins, in the order confirmed, worked, not worked.
        const int best = static_cast<int>(std::max_element(votes, votes + 3) - votes);
        const MapColour& m = *states[best];
        // No pixel matched a state's colour, so -1 is returned instead of a winner chosen from
        // three zeros.
        if (votes[best] == 0) return std::array<int, 3>{-1, -1, -1};
        return std::array<int, 3>{static_cast<int>(m.r * 255 + 0.5), static_cast<int>(m.g * 255 + 0.5),
                                  static_cast<int>(m.b * 255 + 0.5)};
    };
    int confirmed = 0, worked = 0, other = 0;
    // Visits all 100 squares of every field on the map, so a stray coloured square shows up as
    // well as a missing one.
    for (char f0 = L.first_lon_field; f0 <= L.last_lon_field; ++f0)
        for (char f1 = L.first_lat_field; f1 <= L.last_lat_field; ++f1)
            for (char d0 = '0'; d0 <= '9'; ++d0)
                for (char d1 = '0'; d1 <= '9'; ++d1) {
                    const auto c = colour_at({f0, f1, d0, d1});
                    if (near(c, MAP_CONFIRMED)) ++confirmed;
                    else if (near(c, MAP_WORKED)) ++worked;
                    else if (!near(c, MAP_NOT_WORKED)) ++other;
                }
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(worked, 2);
    EXPECT_EQ(other, 0);
    // The totals would also be right with the colours in the wrong places, so two squares are
    // checked by name.
    EXPECT_TRUE(near(colour_at("PM95"), MAP_CONFIRMED));
    EXPECT_TRUE(near(colour_at("QM05"), MAP_WORKED));

    // The coast runs through the squares it crosses (Osaka Bay in PM74) and not through the
    // open Pacific (QM50).
    const auto coast_pixels = [&](const std::string& sq) {
        double x = 0, y = 0;
        L.square_origin(sq, x, y);
        int n = 0;
        for (int b = 1; b < static_cast<int>(L.cell) - 1; ++b)
            for (int a = 1; a < static_cast<int>(L.cell) - 1; ++a) {
                const unsigned char* p = data + static_cast<int>(y + b) * stride + static_cast<int>(x + a) * 4;
                n += p[0] > p[2] + 30 && p[0] > p[1] + 20;  // blue above red and green
            }
        return n;
    };
    EXPECT_GT(coast_pixels("PM74"), 10);
    EXPECT_EQ(coast_pixels("QM50"), 0);

    // The PDF's legend in Japanese: the worked figure counts the confirmed squares too.
    const std::string pdf = dir.file("MAP.PDF");
    ASSERT_TRUE(write_locator_map(squares, pdf, MapFormat::Pdf, "map", nullptr));
    std::string text;
    if (FILE* p = ::popen(("pdftotext '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        // fread returns 0 at the end of the output, which ends the loop. Each block is appended
        // with its length, so the buffer needs no terminator.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"確認済 Cfm (2)")), std::string::npos) << text;
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"交信済 Wkd (4)")), std::string::npos) << text;
    // Released only now, because the pixel pointer used by the lambdas belongs to this surface.
    cairo_surface_destroy(png);
    EXPECT_EQ(map_format_of("x.pdf"), MapFormat::Pdf);
}

// pdftotext -bbox of a PDF: the first page's size and every word's box.
struct PdfWord {
    // Corners in points, measured from the top left of the page, so y grows downwards.
    double x0, y0, x1, y1;
    std::string text;
};
std::vector<PdfWord> pdf_words(const std::string& pdf, double& width, double& height) {
    std::string xml;
    if (FILE* p = ::popen(("pdftotext -bbox '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) xml.append(buf, n);
        ::pclose(p);
    }
    // A PDF that cannot be read gives a zero page size and no words, which the size checks of the
    // caller then report.
    width = height = 0;
    std::vector<PdfWord> words;
    const std::size_t page = xml.find("<page ");
    if (page == std::string::npos) return words;
    // The pattern relies on width standing before height, exactly as pdftotext writes the tag.
    std::sscanf(xml.c_str() + page, "<page width=\"%lf\" height=\"%lf\"", &width, &height);
    for (std::size_t w = xml.find("<word ", page); w != std::string::npos; w = xml.find("<word ", w + 1)) {
        PdfWord word{};
        std::sscanf(xml.c_str() + w, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &word.x0, &word.y0,
                    &word.x1, &word.y1);
        // The text runs from just after the tag's closing bracket to the end tag.
        const std::size_t open = xml.find('>', w) + 1;
        word.text = xml.substr(open, xml.find("</word>", open) - open);
        words.push_back(word);
    }
    return words;
}

TEST(LocatorMap, APdfOnACutSheetHasTheSheetsSizeAndTheWholeMapInside) {
    TempDir dir;
    const WorkedSquares japan = {{"PM95", SquareState::Confirmed}, {"QM05", SquareState::Worked}};
    // A log reaching Australia: a map far taller than wide, which only fits upright.
    const WorkedSquares tall = {{"PM95", SquareState::Confirmed}, {"QF56", SquareState::Worked}};
    // Sizes are in points, 72 to the inch: letter is 11 * 72 = 792 by 8.5 * 72 = 612. A zero size
    // stands for the map's own layout size.
    const struct {
        const char* paper;
        const WorkedSquares* squares;
        double width, height;
        const char* pdfinfo;  // as pdfinfo names the page, empty for the map's own size
    } cases[] = {
        {"a4", &japan, 841.89, 595.276, "841.89 x 595.276 pts (A4)"},
        {"letter", &japan, 792, 612, "792 x 612 pts (letter)"},
        {"a4", &tall, 595.276, 841.89, "595.276 x 841.89 pts (A4)"},
        {"continuous", &japan, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + (c.squares == &tall ? ", tall map" : ""));
        Paper paper;
        ASSERT_TRUE(parse_paper(c.paper, paper));
        const std::string pdf = dir.file("GLMAP.PDF");
        ASSERT_TRUE(write_locator_map(*c.squares, pdf, MapFormat::Pdf, "map", nullptr, nullptr, paper));
        const MapLayout L = locator_map_layout(*c.squares);
        const double want_w = c.width > 0 ? c.width : L.width, want_h = c.height > 0 ? c.height : L.height;
        std::string info;
        if (FILE* p = ::popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) info.append(buf, n);
            ::pclose(p);
        }
        // Skipped for continuous paper, where the page has no standard name to look for.
        if (*c.pdfinfo) {
            EXPECT_NE(info.find(std::string("Page size:       ") + c.pdfinfo), std::string::npos) << info;
        }
        double w = 0, h = 0;
        const std::vector<PdfWord> words = pdf_words(pdf, w, h);
        EXPECT_NEAR(w, want_w, 0.5);
        EXPECT_NEAR(h, want_h, 0.5);
        // Nothing of the map is cut: the title, the field letters on both edges and the legend's
        // last word lie inside the printable area.
        const double m = paper.margin_in * 72 - 0.5;
        std::set<std::string> seen;
        // The margin is given in inches and converted to points, less half a point of slack for
        // rounding.
        for (const PdfWord& word : words) {
            seen.insert(word.text);
            EXPECT_GE(word.x0, m) << word.text;
            EXPECT_GE(word.y0, m) << word.text;
            EXPECT_LE(word.x1, w - m) << word.text;
            EXPECT_LE(word.y1, h - m) << word.text;
        }
        // Single letters need a closing zero to be compared as strings.
        const char first_lon[2] = {L.first_lon_field, 0}, last_lat[2] = {L.last_lat_field, 0};
        // The box checks cover only words that were found, so a label missing altogether would
        // pass them. These must be present by name.
        for (const char* want : {"map", first_lon, last_lat, reinterpret_cast<const char*>(u8"未交信")})
            EXPECT_TRUE(seen.count(want)) << want;
    }
    // A PNG is a picture of the sheet at 150 dots an inch, landscape; on continuous paper it
    // keeps the map's own pixels. The sizes are those of the PNG header.
    const struct {
        const char* paper;
        int width, height;
    } pngs[] = {{"a4", 1754, 1240},
                {"letter", 1650, 1275},
                {"continuous", static_cast<int>(locator_map_layout(japan).width),
                 static_cast<int>(locator_map_layout(japan).height)}};
    for (const auto& c : pngs) {
        Paper paper;
        ASSERT_TRUE(parse_paper(c.paper, paper));
        const std::string png = dir.file("GLMAP.PNG");
        ASSERT_TRUE(write_locator_map(japan, png, MapFormat::Png, "map", nullptr, nullptr, paper));
        int w = 0, h = 0;
        ASSERT_TRUE(png_size(png, w, h)) << c.paper;
        EXPECT_EQ(w, c.width) << c.paper;
        EXPECT_EQ(h, c.height) << c.paper;
    }
}

}  // namespace
}  // namespace tarnik
