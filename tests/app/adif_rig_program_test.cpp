// The radio and ADIF end to end: three QSOs logged in a real terminal with the frequency and
// mode of rigctld's dummy rig, the log exported as ADI and ADX, the ADI imported into a new log,
// and the two logs' text exports compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/rigctld.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
}  // namespace

TEST(AdifProgram, QsosFromTheRadioTravelThroughAdiAndAdx) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!have_rigctld()) GTEST_SKIP() << "hamlib's rigctld is not installed";
    TempDir t;
    Rigctld rig;
    ASSERT_TRUE(rig.started());
    ASSERT_TRUE(rig.set("7025000", "CW"));
    ::setenv("TARNIK_RIG", rig.address().c_str(), 1);  // the tmux server started below takes it
    {
        TmuxSession tm(t, "-rig");
        ::unsetenv("TARNIK_RIG");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.answer_fresh_start());
        ASSERT_TRUE(tm.wait_main_menu());
        tm.send("a");
        auto log_qso = [&](const std::string& call, const std::string& freq) {
            ASSERT_TRUE(tm.cursor_at(4, 8));
            ASSERT_TRUE(wait_until([&] { return tm.row_has(8, freq + " "); }, 5000))
                << "FREQ from the radio: " << tm.screen()[7];
            tm.send(call + " Enter");
            ASSERT_TRUE(tm.cursor_at(12, 8));
            tm.send("F1");  // straight to the confirmation
            ASSERT_TRUE(wait_until([&] { return tm.row_has(16, s8(u8"データを登録します")); }));
        };
        log_qso("JA1ABC", "7.025");
        tm.send("Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 1件")); }));
        ASSERT_TRUE(rig.set("14074000", "PKTUSB"));
        log_qso("W1AW", "7.025");  // the reading was taken when this QSO began
        tm.send("Enter");          // the next QSO begins: the radio is on 14.074 now
        ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 2件")); }));
        log_qso("DL1XYZ", "14.074");
        EXPECT_TRUE(tm.row_has(8, "SSB")) << tm.screen()[7];
        tm.send("Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 3件")); }));
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
        EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
    }

    const std::string adif = quoted(TARNIK_ADIF_BINARY), tarnik = quoted(TARNIK_BINARY);
    const std::string home = quoted(t.file("home"));
    RunResult adi = run(adif + " export " + home + " " + quoted(t.file("log.adi")));
    ASSERT_EQ(adi.exit_code, 0) << adi.out;
    EXPECT_NE(adi.out.find(s8(u8"書き出し 3 件")), std::string::npos) << adi.out;
    RunResult adx = run(adif + " export " + home + " " + quoted(t.file("log.adx")));
    ASSERT_EQ(adx.exit_code, 0) << adx.out;
    const std::string adi_text = read_file(t.file("log.adi"));
    EXPECT_NE(adi_text.find("<CALL:6>JA1ABC <QSO_DATE:8>"), std::string::npos);
    EXPECT_NE(adi_text.find("<FREQ:5>7.025 <MODE:2>CW"), std::string::npos);
    EXPECT_NE(adi_text.find("<FREQ:6>14.074 <MODE:3>SSB"), std::string::npos);
    EXPECT_NE(read_file(t.file("log.adx")).find("<CALL>DL1XYZ</CALL>"), std::string::npos);

    // A new, empty log (its indexes are made by the import), then the ADI file into it.
    ASSERT_EQ(run("mkdir " + quoted(t.file("fresh"))).exit_code, 0);
    ASSERT_EQ(run(tarnik + " -c " + quoted(t.file("fresh/TARNIK.DBS")) + " </dev/null").exit_code, 0);
    RunResult im = run(adif + " import " + quoted(t.file("log.adi")) + " " + quoted(t.file("fresh")));
    ASSERT_EQ(im.exit_code, 0) << im.out;
    EXPECT_NE(im.out.find(s8(u8"読込み 3 件, 取込み 3 件, 重複 0 件, 不可 0 件")), std::string::npos) << im.out;
    ASSERT_EQ(run(tarnik + " -t " + home + "/TARNIK.DBS " + quoted(t.file("a.txt")) + " </dev/null").exit_code, 0);
    ASSERT_EQ(run(tarnik + " -t " + quoted(t.file("fresh/TARNIK.DBS")) + " " + quoted(t.file("b.txt")) + " </dev/null")
                  .exit_code,
              0);
    EXPECT_EQ(read_file(t.file("a.txt")), read_file(t.file("b.txt")));
    EXPECT_EQ(lines_of(read_file(t.file("b.txt"))).size(), 3u);
}
