// The prefecture map of menu G: which prefectures a log reaches, and the picture of them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "awards/prefecture_map.h"
#include "awards_fixture.h"
#include "db/band_marks.h"
#include "platform/fault_vfs.h"
#include "support/file_text.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::Qso;

TEST(PrefectureMap, TheCodesFirstTwoDigitsNameThePrefecture) {
    const struct {
        const char* code;
        int prefecture;
    } cases[] = {{"0101  ", 1}, {"1001  ", 10}, {"10001 ", 10}, {"100105", 10}, {"47001A", 47},
                 {"4801  ", 0}, {"0001  ", 0},  {"5001  ", 0},  {"      ", 0},  {"K1    ", 0}};
    for (const auto& c : cases) EXPECT_EQ(prefecture_of_code(c.code), c.prefecture) << c.code;
}

TEST(PrefectureMap, ThePrefecturesOfTheBandAndModeAndTheirCards) {
    std::vector<Qso> qsos(6);
    qsos[0].code = "0101  ";  // Hokkaido, worked
    qsos[1].code = "0102  ";  // and confirmed by another QSO
    qsos[1].rcv = '*';
    qsos[2].code = "1001  ";  // Tokyo, on 14 MHz only
    qsos[2].freq = "14.050";
    qsos[3].code = "4701  ";  // Okinawa, CW
    qsos[3].mode = "CW ";
    qsos[4].code = "2501  ";  // Osaka, route N: never counted
    qsos[4].route = 'N';
    qsos[5].code = "5101  ";  // a DX code
    AwardsLog log{{}, qsos};
    WorkedPrefectures all;
    ASSERT_TRUE(collect_prefectures(log.qso, {}, all));
    EXPECT_EQ(all,
              (WorkedPrefectures{{1, SquareState::Confirmed}, {10, SquareState::Worked}, {47, SquareState::Worked}}));
    WorkedPrefectures seven_ssb;
    ASSERT_TRUE(collect_prefectures(log.qso, {BandIndex{2}, "SSB"}, seven_ssb));
    EXPECT_EQ(seven_ssb, (WorkedPrefectures{{1, SquareState::Confirmed}}));
}

// The picture: Hokkaido green, Okinawa amber, the others grey, and the legend's figures (worked
// counting the confirmed too) in the PDF; a full disk keeps the old file.
TEST(PrefectureMap, ColoursAndCountsInThePictures) {
    TempDir dir;
    const WorkedPrefectures prefs = {{1, SquareState::Confirmed}, {47, SquareState::Worked}};
    const std::string png = dir.file("PREF.PNG");
    MapSummary sum;
    ASSERT_EQ(write_prefecture_map(prefs, png, MapFormat::Png, "map", &sum), 0);
    EXPECT_EQ(sum.confirmed, 1);
    EXPECT_EQ(sum.worked, 1);
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    int green = 0, amber = 0;
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(image); ++x) {
            const unsigned char* p = data + y * stride + x * 4;
            const auto near = [&](const MapColour& m) {
                return std::abs(p[2] - m.r * 255) < 3 && std::abs(p[1] - m.g * 255) < 3 &&
                       std::abs(p[0] - m.b * 255) < 3;
            };
            green += near(MAP_CONFIRMED);
            amber += near(MAP_WORKED);
        }
    cairo_surface_destroy(image);
    // Hokkaido is the largest prefecture, Okinawa a chain of small islands; each legend box
    // takes 15 x 15 pixels of its colour.
    EXPECT_GT(green, 20 * amber) << green << " " << amber;
    EXPECT_GT(amber, 225 + 20);

    const std::string pdf = dir.file("PREF.PDF");
    ASSERT_EQ(write_prefecture_map(prefs, pdf, MapFormat::Pdf, "map"), 0);
    std::string text;
    if (FILE* p = ::popen(("pdftotext '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    for (const char8_t* want : {u8"確認済 Cfm (1/47)", u8"交信済 Wkd (2/47)", u8"未交信 (45/47)"})
        EXPECT_NE(text.find(reinterpret_cast<const char*>(want)), std::string::npos) << text;

    // On A4 the page is the sheet, the map inside its printable area.
    Paper a4;
    ASSERT_TRUE(parse_paper("a4", a4));
    ASSERT_EQ(write_prefecture_map(prefs, pdf, MapFormat::Pdf, "map", nullptr, a4), 0);
    std::string info;
    if (FILE* p = ::popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) info.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // Its PNG is the same sheet at 150 dots an inch (it was the map's own 72-dpi points).
    ASSERT_EQ(write_prefecture_map(prefs, png, MapFormat::Png, "map", nullptr, a4), 0);
    const std::string header = read_whole_file(png);
    ASSERT_GE(header.size(), 24u);
    auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(header[at + i]);
        return v;
    };
    EXPECT_EQ(header.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 1240);
    EXPECT_EQ(be32(20), 1754);

    platform::FaultVfs fs;
    fs.put("/out/PREF.PDF", {'o', 'l', 'd'});
    platform::ScopedVfs use(fs);
    fs.fail(platform::FaultOp::Write, 1, ENOSPC, true);
    EXPECT_EQ(write_prefecture_map(prefs, "/out/PREF.PDF", MapFormat::Pdf, "map"), ENOSPC);
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(fs.get("/out/PREF.PDF", kept));
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(fs.names().size(), 1u);
}

}  // namespace
}  // namespace tarnik
