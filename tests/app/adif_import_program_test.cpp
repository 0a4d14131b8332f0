// tarnik_adif import of a damaged file from another program, on the command line: what is
// refused goes to the rejects file beside the input with its reasons, the messages of a big
// file are summarised, and bytes that are not UTF-8 are named as such. A long call imported
// is shown whole by the running program (G's locator list, handed the run's whole calls).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/error_code.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}
}  // namespace

TEST(AdifImportProgram, RefusedRecordsGoBesideTheInputAndTheMessagesAreSummarised) {
    TempDir t;
    const std::string adif = quoted(TARNIK_ADIF_BINARY), tarnik = quoted(TARNIK_BINARY);
    ASSERT_EQ(run("mkdir " + quoted(t.file("log"))).exit_code, 0);
    ASSERT_EQ(run(tarnik + " -c " + quoted(t.file("log/TARNIK.DBS")) + " </dev/null").exit_code, 0);

    std::string in = "made elsewhere <EOH>\n";
    for (int i = 0; i < 40; ++i)  // longer than even the extension table holds
        in += field("CALL", "8J" + std::to_string(i % 10) + "OLYMPIC/TOKYO/2020") + field("QSO_DATE", "20200724") +
              field("TIME_ON", "01" + std::to_string(10 + i)) + field("BAND", "20M") + "<EOR>\n";
    for (int i = 0; i < 10; ++i) in += field("CALL", "W1AW") + field("BAND", "20M") + "<EOR>\n";  // no date
    for (int i = 0; i < 5; ++i)
        in += field("CALL", "BV" + std::to_string(i) + "AA") + field("QSO_DATE", "20240101") +
              field("TIME_ON", "02" + std::to_string(10 + i)) + field("BAND", "20M") + field("MODE", "FT8") +
              field("COMMENT", "\xD6\xD0\xCE\xC4") + "<EOR>\n";  // GBK, not UTF-8
    write_file(t.file("contest.adi"), in);

    RunResult r = run(adif + " import " + quoted(t.file("contest.adi")) + " " + quoted(t.file("log")) + " 2>" +
                      quoted(t.file("err")));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find(s8(u8"読込み 55 件, 取込み 5 件, 重複 0 件, 不可 50 件")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(s8(u8"UTF-8 でないバイト 20 個")), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(s8(u8"シフト JIS にない文字")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(t.file("contest.rejected.adi")), std::string::npos) << "the summary names the file";

    // The first five refusals one by one, then a count per reason.
    const std::string err = read_file(t.file("err"));
    EXPECT_EQ(count(err, s8(u8"tarnik_adif: 記録 ")), 5u) << err;
    EXPECT_NE(err.find(s8(u8"CALL が長すぎます (20 字まで): 40 件")), std::string::npos) << err;
    EXPECT_NE(err.find(s8(u8"QSO_DATE がありません: 10 件")), std::string::npos) << err;

    // Every refused record is in the rejects file, after its number and reason, and the file
    // imports as ADIF again (still refused, nothing taken twice).
    const std::string rejected = read_file(t.file("contest.rejected.adi"));
    EXPECT_EQ(count(rejected, "<EOR>"), 50u);
    EXPECT_NE(rejected.find("# 1: " + s8(u8"CALL が長すぎます")), std::string::npos) << rejected.substr(0, 400);
    EXPECT_NE(rejected.find("# 41: " + s8(u8"QSO_DATE がありません")), std::string::npos);
    EXPECT_NE(rejected.find(field("CALL", "8J9OLYMPIC/TOKYO/2020")), std::string::npos);
    RunResult again =
        run(adif + " import " + quoted(t.file("contest.rejected.adi")) + " " + quoted(t.file("log")) + " 2>/dev/null");
    EXPECT_NE(again.out.find(s8(u8"読込み 50 件, 取込み 0 件, 重複 0 件, 不可 50 件")), std::string::npos) << again.out;
}

TEST(AdifImportProgram, TheLocatorListOfGGivesTheWholeCallOfAnImportedQso) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession p(t, "-fresh");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.answer_fresh_start());
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    const std::string home = t.file("home");
    write_file(t.file("mine.adi"), "<EOH>\n" + field("CALL", "8J3OLYMPIC") + field("QSO_DATE", "20240101") +
                                       field("TIME_ON", "1200") + field("BAND", "20M") + field("MODE", "SSB") +
                                       field("GRIDSQUARE", "PM95") + "<EOR>\n" + field("CALL", "JA1ABC") +
                                       field("QSO_DATE", "20240102") + field("TIME_ON", "1200") + field("BAND", "40M") +
                                       field("MODE", "CW") + field("GRIDSQUARE", "QM05") + "<EOR>\n");
    RunResult im = run(quoted(TARNIK_ADIF_BINARY) + " import " + quoted(t.file("mine.adi")) + " " + quoted(home));
    ASSERT_EQ(im.exit_code, 0) << im.out;
    ASSERT_EQ(tarnik::settings_store(
                  home + "/TARNIK.SET",
                  {{tarnik::SETTINGS_MAIN_RECORD, tarnik::settings_field::LOG_LIST_DEFINITION.offset, "GLIST   ", 8}}),
              tarnik::err::OK);
    write_file(home + "/GLIST.CFG", "1\r\nHDR\r\nB\r\n!g|!c\r\nE\r\nFTR\r\n");
    {
        TmuxSession p(t, "-g");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());
        p.send("g");
        ASSERT_TRUE(p.wait_row(3, s8(u8"グリッドロケーター管理")));
        ASSERT_TRUE(p.cursor_at(40, 17));
        p.send("4");
        ASSERT_TRUE(p.wait_row(19, "LOGLST.TXT")) << p.joined_text();
        p.send("Enter");
        ASSERT_TRUE(p.cursor_at(40, 17)) << p.joined_text();
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }
    const std::string list = read_file(home + "/LOGLST.TXT");
    EXPECT_NE(list.find("PM95  |8J3OLYMPIC\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("QM05  |JA1ABC\r\n"), std::string::npos) << list;
}
