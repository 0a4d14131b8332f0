// tarnik_adif confirm end to end: a QSO imported into a fresh log, counted by H as worked, a
// LoTW download confirming it, and H counting it as confirmed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
std::string f(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// H: the check from the number it offers, then the counts of kind 2 (cities); the 20 m row of
// the city column once the counts are shown.
std::string city_count_on_20m(TmuxSession& p, const std::string& offered) {
    p.send("h");
    EXPECT_TRUE(p.cursor_at(50, 10));
    EXPECT_TRUE(p.row_has(10, "[" + offered)) << p.screen()[9];
    p.send("Enter");
    EXPECT_TRUE(p.wait_row(21, s8(u8"番号を指定してください")));
    p.send("2");
    EXPECT_TRUE(wait_until([&] { return p.screen()[8].find('/') != std::string::npos; }));
    const std::string row = p.screen()[8];
    p.send("Escape");
    EXPECT_TRUE(p.wait_main_menu());
    return row;
}
}  // namespace

TEST(AdifConfirmProgram, ALotwDownloadConfirmsAQsoThatHCountsAgain) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession p(t, "-fresh");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.answer_fresh_start());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    const std::string adif = quoted(TARNIK_ADIF_BINARY), home = quoted(t.file("home"));
    write_file(t.file("mine.adi"), "<EOH>\n" + f("CALL", "JA1ABC") + f("QSO_DATE", "20240101") + f("TIME_ON", "1200") +
                                       f("BAND", "20M") + f("MODE", "FT8") + f("DXCC", "339") + f("CNTY", "1001") +
                                       "<EOR>\n" + f("CALL", "W1AW") + f("QSO_DATE", "20240102") +
                                       f("TIME_ON", "1200") + f("BAND", "40M") + f("MODE", "CW") + "<EOR>\n");
    RunResult im = run(adif + " import " + quoted(t.file("mine.adi")) + " " + home);
    ASSERT_EQ(im.exit_code, 0) << im.out;

    std::string before;
    {
        TmuxSession p(t, "-h1");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        before = city_count_on_20m(p, "1");
        p.send("h");  // the next check would start after both QSOs
        ASSERT_TRUE(p.cursor_at(50, 10));
        EXPECT_TRUE(p.row_has(10, "[2")) << p.screen()[9];
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    EXPECT_NE(before.find("1/0"), std::string::npos) << before;

    write_file(t.file("lotwreport.adi"), "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<eoh>\n" +
                                             f("APP_LoTW_OWNCALL", "JA1XYZ") + f("CALL", "JA1ABC") + f("BAND", "20M") +
                                             f("MODE", "FT8") + f("QSO_DATE", "20240101") + f("TIME_ON", "120015") +
                                             f("QSL_RCVD", "Y") + "<eor>\n");
    RunResult c = run(adif + " confirm " + quoted(t.file("lotwreport.adi")) + " " + home);
    ASSERT_EQ(c.exit_code, 0) << c.out;
    EXPECT_NE(c.out.find(s8(u8"確認 1 件, 確認済み 0 件, 見つからず 0 件")), std::string::npos) << c.out;

    {
        TmuxSession p(t, "-h2");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        // The first check ended after record 2; it starts again at the confirmed record 1.
        const std::string after = city_count_on_20m(p, "1");
        EXPECT_NE(after.find("1/1"), std::string::npos) << after;
        ASSERT_TRUE(p.quit_from_main_menu());
    }
}
