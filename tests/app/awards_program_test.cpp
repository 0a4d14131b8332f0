// The award screens of the built program in a tmux pane, on a log of 5,000 QSOs imported
// through the text conversion: the check and the counts (H), the area counts (E), the worked
// list to a text file (W), the square count and the map of the worked squares (G), which is
// turned into a picture with pdftoppm and read back.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "awards/locator_map.h"
#include "awards/prefecture_map.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string tarnik_cmd(const TempDir& t, const std::string& args) {
    return "cd " + quoted(t.path()) + " && TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " " +
           args + " </dev/null >/dev/null 2>&1";
}

}  // namespace

TEST(Program, AwardScreensOnAnImportedLogInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (run("command -v pdftoppm && command -v pdftotext").exit_code != 0) GTEST_SKIP() << "poppler-utils missing";
    TempDir t;
    {
        TmuxSession p(t, "-fresh");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.answer_fresh_start());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    constexpr std::size_t QSOS = 5000;
    constexpr std::uint64_t SEED = 3;
    ASSERT_EQ(synthetic::write_log(t.path(), QSOS, SEED, "SRC"), err::OK);
    ASSERT_EQ(run(tarnik_cmd(t, "-t SRC.DBS SRC.TXT")).exit_code, 0);
    ASSERT_EQ(run(tarnik_cmd(t, "-s SRC.TXT " + quoted(t.file("home/TARNIK.DBS")))).exit_code, 0);

    {
        TmuxSession p(t, "-awards");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());

        // H: the check from record 1, then all six kinds.
        p.send("h");
        ASSERT_TRUE(p.cursor_at(50, 10));
        p.send("Enter");
        ASSERT_TRUE(p.wait_row(21, s8(u8"番号を指定してください")));
        ASSERT_TRUE(p.cursor_at(34, 21));
        p.send("0");
        // Every kind with a QSO on 7 MHz fills its column of row 7.
        ASSERT_TRUE(wait_until([&] {
            const std::vector<std::string> rows = p.screen();
            return rows.size() > 6 && std::count(rows[6].begin(), rows[6].end(), '/') >= 3;
        }));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());

        // E: the area table and the number of stations.
        p.send("e");
        ASSERT_TRUE(p.wait_row(22, "y/n"));
        p.send("y");
        ASSERT_TRUE(p.wait_row(2, s8(u8"交信局数の合計は")));
        p.send("Space");
        ASSERT_TRUE(p.wait_main_menu());

        // W: worked cities, all bands and modes, to C:LOGLST.TXT.
        p.send("w");
        ASSERT_TRUE(p.cursor_at(63, 5));
        p.send("f");
        ASSERT_TRUE(p.cursor_at(42, 7));
        p.send("Enter");
        ASSERT_TRUE(p.cursor_at(29, 21));
        p.send("P Enter");
        ASSERT_TRUE(p.cursor_at(56, 21));
        p.send("Space Space Space");
        ASSERT_TRUE(p.cursor_at(29, 22));
        p.send("2");
        ASSERT_TRUE(p.cursor_at(29, 23));
        p.send("Enter");
        ASSERT_TRUE(p.cursor_at(43, 23));
        p.send("Enter");
        ASSERT_TRUE(p.wait_row(24, s8(u8"処理を選択")));
        p.send("y");
        ASSERT_TRUE(p.cursor_at(29, 21));  // the list is written, the selection again
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());

        // G: the squares on all bands and modes, then the map.
        p.send("g");
        ASSERT_TRUE(p.wait_row(3, s8(u8"グリッドロケーター管理")));
        ASSERT_TRUE(p.cursor_at(40, 17));
        p.send("1");
        ASSERT_TRUE(p.wait_row(20, "MODE"));
        p.send("Left Left Left");  // from 7 MHz over 3.5 and 1.9 to ALL
        p.send("Enter");
        ASSERT_TRUE(p.cursor_at(22, 20));
        p.send("Space Space Space");
        ASSERT_TRUE(p.wait_row(5, s8(u8"･････")));
        ASSERT_TRUE(p.cursor_at(40, 17));
        p.send("7");
        ASSERT_TRUE(p.cursor_at(39, 19));
        p.send("Enter");
        ASSERT_TRUE(p.wait_row(1, "GLMAP.PDF"));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }

    // The worked list: a line per worked city, each with its first station.
    const std::vector<std::string> list = lines_of(read_file(t.file("home/LOGLST.TXT")));
    int worked_lines = 0;
    for (const std::string& l : list) worked_lines += l.rfind(" Wkd  ", 0) == 0 || l.rfind(" Cfm  ", 0) == 0;
    EXPECT_GT(worked_lines, 10);

    // The squares the log holds, worked out here from the generated QSOs.
    std::set<std::string> worked, confirmed;
    for (const auto& s : synthetic::generate_qsos(QSOS, SEED)) {
        const QsoRecord& r = s.record;
        const std::string g(r.gl.data(), 4);
        if (g == "    " || r.qsl[0] == 'N' || r.qsl[0] == 'P') continue;
        worked.insert(g);
        if (r.qsl[2] != ' ') confirmed.insert(g);
    }
    // Beside it the prefecture map, its worked figure the prefectures of the QSOs' codes.
    std::set<int> prefectures, prefectures_confirmed;
    for (const auto& s : synthetic::generate_qsos(QSOS, SEED)) {
        const QsoRecord& r = s.record;
        const int p = prefecture_of_code(r.code.data());
        if (p == 0 || r.qsl[0] == 'N' || r.qsl[0] == 'P') continue;
        prefectures.insert(p);
        if (r.qsl[2] != ' ') prefectures_confirmed.insert(p);
    }
    ASSERT_FALSE(prefectures.empty());
    const std::string pref_text = run("pdftotext " + quoted(t.file("home/PREFMAP.PDF")) + " -").out;
    const std::u8string wkd = u8"交信済 Wkd (", cfm = u8"確認済 Cfm (";
    EXPECT_NE(pref_text.find(std::string(wkd.begin(), wkd.end()) + std::to_string(prefectures.size()) + "/47)"),
              std::string::npos)
        << pref_text;
    EXPECT_NE(
        pref_text.find(std::string(cfm.begin(), cfm.end()) + std::to_string(prefectures_confirmed.size()) + "/47)"),
        std::string::npos)
        << pref_text;

    const std::string pdf = t.file("home/GLMAP.PDF");
    const std::string text = run("pdftotext " + quoted(pdf) + " -").out;
    // The legend in Japanese, worked counting the confirmed squares too (as the screen's Wkd).
    const auto u8s = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    EXPECT_NE(text.find(u8s(u8"交信したグリッドスクエア")), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find(u8s(u8"確認済 Cfm (") + std::to_string(confirmed.size()) + ")"), std::string::npos)
        << text.substr(0, 200);
    EXPECT_NE(text.find(u8s(u8"交信済 Wkd (") + std::to_string(worked.size()) + ")"), std::string::npos);
    EXPECT_NE(text.find(u8s(u8"未交信")), std::string::npos);

    // At 72 dpi a point of the PDF is a pixel: the squares lie where the layout puts them.
    ASSERT_EQ(run("pdftoppm -r 72 -png -singlefile " + quoted(pdf) + " " + quoted(t.file("map"))).exit_code, 0);
    cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("map.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    WorkedSquares squares;
    for (const std::string& g : worked) squares[g] = confirmed.count(g) ? SquareState::Confirmed : SquareState::Worked;
    const MapLayout L = locator_map_layout(squares);
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    int coloured = 0;
    for (char f0 = L.first_lon_field; f0 <= L.last_lon_field; ++f0)
        for (char f1 = L.first_lat_field; f1 <= L.last_lat_field; ++f1)
            for (char d0 = '0'; d0 <= '9'; ++d0)
                for (char d1 = '0'; d1 <= '9'; ++d1) {
                    double x = 0, y = 0;
                    L.square_origin({f0, f1, d0, d1}, x, y);
                    // Some of the square's pixels show a worked state (the coastline, blue, may
                    // cover most of a small square; no blend of it with the grey of a square not
                    // worked comes near amber or green).
                    int votes = 0, all = 0;
                    for (int b = 1; b < static_cast<int>(L.cell) - 1; ++b)
                        for (int a = 1; a < static_cast<int>(L.cell) - 1; ++a) {
                            const unsigned char* px =
                                data + static_cast<int>(y + b) * stride + static_cast<int>(x + a) * 4;
                            const auto near = [&](const MapColour& m) {
                                return std::abs(px[2] / 255.0 - m.r) < 0.05 && std::abs(px[1] / 255.0 - m.g) < 0.05 &&
                                       std::abs(px[0] / 255.0 - m.b) < 0.05;
                            };
                            votes += near(MAP_CONFIRMED) || near(MAP_WORKED);
                            ++all;
                        }
                    coloured += votes >= 2 && all > 0;
                }
    cairo_surface_destroy(png);
    EXPECT_EQ(coloured, static_cast<int>(worked.size()));
}
