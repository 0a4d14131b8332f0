// tarnik_adif export --for a service and --mark, and confirm --no-marks, on the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {
// In C++20 a u8 literal is made of char8_t, which does not convert to std::string; the cast keeps
// the UTF-8 bytes as they are, so they can be searched for in a program's output.
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
// The length is counted in bytes and leaves out the trailing space: field("CALL", "W1AW") gives
// "<CALL:4>W1AW ".
std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}
// Date, band and mode are the same for every QSO, so only call and time tell them apart; `extra`
// must be built with field() and lands before <EOR>.
std::string qso(const std::string& call, const std::string& time, const std::string& extra = "") {
    return field("CALL", call) + field("QSO_DATE", "20240101") + field("TIME_ON", time) + field("BAND", "20M") +
           field("MODE", "CW") + extra + "<EOR>\n";
}
}  // namespace

TEST(AdifUploadProgram, AnExportForLotwMarksWhatItWroteAndTheNextOneLeavesItOut) {
    TempDir t;
    const std::string adif = quoted(TARNIK_ADIF_BINARY), tarnik = quoted(TARNIK_BINARY);
    const std::string log = quoted(t.file("log"));
    ASSERT_EQ(run("mkdir " + log).exit_code, 0);
    ASSERT_EQ(run(tarnik + " -c " + quoted(t.file("log/TARNIK.DBS")) + " </dev/null").exit_code, 0);
    // One record per case, in this order: a call too long for the record, a plain one, one already
    // marked as sent, and one whose call the export for LoTW refuses. The order matters, as the
    // refusal is later expected to name record 4.
    write_file(t.file("in.adi"), "<EOH>\n" + qso("8J3OLYMPIC", "0100") + qso("JA1ABC", "0200") +
                                     qso("W1AW", "0300", field("LOTW_QSL_SENT", "Y")) + qso("/JA1XYZ", "0400"));
    RunResult im = run(adif + " import " + quoted(t.file("in.adi")) + " " + log);
    ASSERT_EQ(im.exit_code, 0) << im.out;
    EXPECT_NE(im.out.find(s8(u8"記録に入りきらないコールサイン 1 件は拡張表 (.DBX) に全体を保存しました")),
              std::string::npos)
        << im.out;

    EXPECT_EQ(run(adif + " export " + log + " " + quoted(t.file("x.adi")) + " --mark").exit_code, 2)
        << "--mark belongs to --for";
    EXPECT_EQ(run(adif + " export " + log + " " + quoted(t.file("x.adi")) + " --for fax").exit_code, 2);

    // Of the four QSOs, record 3 is already sent and record 4 is refused, which leaves 2 to write
    // and mark.
    RunResult first = run(adif + " export " + log + " " + quoted(t.file("lotw.adi")) + " --for lotw --mark");
    EXPECT_EQ(first.exit_code, 0) << first.out;
    EXPECT_NE(first.out.find(s8(u8"書き出し 2 件")), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(s8(u8"LoTW にアップロード済みの QSO 1 件は除外")), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(s8(u8"LoTW が受け付けない QSO 1 件は除外 (記録 4)")), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(s8(u8"2 件を LoTW にアップロード済みとしました")), std::string::npos) << first.out;
    std::ifstream in(t.file("lotw.adi"));
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("<CALL:10>8J3OLYMPIC"), std::string::npos) << written;

    // The 2 just marked join the 1 marked on import, so 3 are left out; an export with nothing to
    // write still exits with 0.
    RunResult second = run(adif + " export " + log + " " + quoted(t.file("lotw2.adi")) + " --for lotw --mark");
    EXPECT_EQ(second.exit_code, 0) << second.out;
    EXPECT_NE(second.out.find(s8(u8"書き出し 0 件")), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(s8(u8"LoTW にアップロード済みの QSO 3 件は除外")), std::string::npos) << second.out;

    // Confirmations with the services' marks turned off: counted, the RCV marks left alone.
    write_file(t.file("report.adi"),
               "<PROGRAMID:4>LoTW<EOH>\n" +
                   qso("8J3OLYMPIC", "0100", field("APP_LoTW_OWNCALL", "JA9ZZZ") + field("QSL_RCVD", "Y")));
    RunResult c = run("TARNIK_CONFIRM_MARKS=off " + adif + " confirm " + quoted(t.file("report.adi")) + " " + log);
    EXPECT_EQ(c.exit_code, 0) << c.out;
    EXPECT_NE(c.out.find(s8(u8"確認 1 件")), std::string::npos) << c.out;
    // Without --for nothing is filtered out, so the QSOs already sent appear here with their
    // marks.
    RunResult all = run(adif + " export " + log + " " + quoted(t.file("all.adi")));
    ASSERT_EQ(all.exit_code, 0) << all.out;
    std::ifstream ain(t.file("all.adi"));
    const std::string exported((std::istreambuf_iterator<char>(ain)), std::istreambuf_iterator<char>());
    const std::size_t olympic = exported.find("<CALL:10>8J3OLYMPIC");
    ASSERT_NE(olympic, std::string::npos);
    // Cut at the record's own <EOR>, so that a mark in another QSO cannot satisfy the checks
    // below.
    const std::string first_qso = exported.substr(olympic, exported.find("<EOR>", olympic) - olympic);
    EXPECT_NE(first_qso.find("<LOTW_QSL_RCVD:1>Y"), std::string::npos) << first_qso;
    // The report itself says QSL_RCVD Y, so N here shows that the setting held the mark back while
    // LoTW's own confirmation was stored.
    EXPECT_NE(first_qso.find("<QSL_RCVD:1>N"), std::string::npos) << "no RCV mark: " << first_qso;
}
