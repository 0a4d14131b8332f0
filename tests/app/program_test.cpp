// The built program, started as an operator starts it: the usage text on the plain terminal,
// refusals, and one end-to-end run in tmux at 80x25.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/terminal_text.h"
#include "platform/plain_terminal.h"
#include "db/ndx_file.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

RunResult run_tarnik(const TempDir& t, const std::string& args) {
    return run("TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " " + args + " </dev/null 2>" +
               quoted(t.file("stderr")));
}

// Today in JST as the header of a new table has it: YY-MM-DD.
std::string jst_today() {
    const time_t now = ::time(nullptr) + 9 * 3600;
    tm d{};
    ::gmtime_r(&now, &d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", d.tm_year % 100, d.tm_mon + 1, d.tm_mday);
    return buf;
}

}  // namespace

TEST(UsageText, LinesInOrderEachWithTabAndCrLfEndingWithABell) {
    std::string text = usage_text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\a');
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size() - 1) {
        std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 18u);
    for (const std::string& l : lines) EXPECT_EQ(l[0], '\t');
    EXPECT_EQ(platform::terminal_utf8(lines[0]).rfind(s8(u8"\t[例]"), 0), 0u);
    EXPECT_EQ(platform::terminal_utf8(lines[6]), s8(u8"\t-z ･･･ QSLｶｰﾄﾞの０をφと印字しない"));
    EXPECT_EQ(lines[9], "\t");
    EXPECT_EQ(platform::terminal_utf8(lines[15]), s8(u8"\t-sK ･･ K3ﾌｫｰﾏｯﾄ → TARNIK.DBS追加"));
    EXPECT_EQ(platform::terminal_utf8(lines[17]), s8(u8"\t-x ･･･ ﾃﾞｰﾀﾌｧｲﾙを空に"));
}

TEST(Program, UsageTextForHelpUnknownOptionsAndBareArgumentsExitOne) {
    TempDir t;
    for (const char* args : {"-?", "-b", "-m LOG.DBS", "/u"}) {
        RunResult r = run_tarnik(t, args);
        EXPECT_EQ(r.exit_code, 1) << args;
        EXPECT_NE(r.out.find(s8(u8"\t-z ･･･ QSLｶｰﾄﾞの０をφと印字しない\n")), std::string::npos) << args;
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << args;
        EXPECT_EQ(r.out.back(), '\a') << args;
    }
    EXPECT_FALSE(file_exists(t.file("home")));  // asking for help creates no folder
}

TEST(Program, RefusesATooLongNameAndRunsOnlyOnATerminal) {
    TempDir t;
    RunResult long_name = run_tarnik(t, "-d" + std::string(90, 'x'));
    EXPECT_EQ(long_name.exit_code, 1);
    EXPECT_NE(read_file(t.file("stderr")).find("79"), std::string::npos);

    RunResult no_tty = run_tarnik(t, "-m");
    EXPECT_EQ(no_tty.exit_code, 1);
    EXPECT_NE(read_file(t.file("stderr")).find("terminal"), std::string::npos);
}

namespace {

// The attribute sequences written right in front of a label (empty: same as the cells before).
std::string attrs_before(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& line : lines) {
        std::size_t at = line.find(label);
        if (at == std::string::npos) continue;
        std::size_t start = at;
        while (start > 0) {
            std::size_t esc = line.rfind("\x1b[", start - 1);
            if (esc == std::string::npos || line.find('m', esc) + 1 != start) break;
            start = esc;
        }
        return line.substr(start, at - start);
    }
    ADD_FAILURE() << "label not on the screen";
    return "missing";
}

}  // namespace

// The whole program in a real terminal: main screen, highlight, quit box, exit code 0 and the
// terminal as it was before.
TEST(Program, EndToEndInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    TmuxSession tm(t);
    ASSERT_TRUE(tm.started());
    ASSERT_TRUE(tm.answer_fresh_start());

    ASSERT_TRUE(tm.wait_main_menu());
    EXPECT_TRUE(tm.row_has(1, " Kolvo TARNIK Version 3.41i"));
    EXPECT_TRUE(tm.row_has(4, s8(u8"《   Ｋｏｌｖｏ    ＴＡＲＮＩＫ   》")));
    EXPECT_TRUE(tm.row_has(6, " CALLSIGN"));
    EXPECT_TRUE(tm.row_has(15, s8(u8"レコード件数 0件")));
    EXPECT_TRUE(tm.row_has(17, s8(u8"H･ Wkd/Cfm 件数表示")));
    EXPECT_TRUE(tm.row_has(22, s8(u8"I･ JCCﾏｽﾀｰ 一覧表示")));
    EXPECT_TRUE(tm.row_has(23, s8(u8"ログ最終更新日･･ ") + jst_today()));  // the new table's date
    EXPECT_TRUE(tm.row_has(25, s8(u8"f･10終了")));

    // The clock on row 23 ticks while the menu waits.
    const std::string first_time = tm.screen()[22];
    EXPECT_TRUE(wait_until([&] { return tm.screen()[22] != first_time; }, 3000));

    // The highlight moves from A to H.
    EXPECT_FALSE(attrs_before(tm.screen_with_attrs(), s8(u8"A･ データ")).empty());
    tm.send("Right");
    ASSERT_TRUE(wait_until([&] { return !attrs_before(tm.screen_with_attrs(), s8(u8"H･ Wkd")).empty(); }));
    EXPECT_TRUE(attrs_before(tm.screen_with_attrs(), s8(u8"A･ データ")).empty());

    ASSERT_TRUE(tm.quit_from_main_menu());
    EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
    EXPECT_TRUE(tm.modes_restored());
    // Back on the shell's normal screen.
    for (const std::string& line : tm.screen()) EXPECT_EQ(line.find("Kolvo TARNIK Version"), std::string::npos);
}

TEST(Program, SigtermLeavesThroughTheExitPath) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    TmuxSession tm(t);
    ASSERT_TRUE(tm.started());
    ASSERT_TRUE(tm.answer_fresh_start());
    ASSERT_TRUE(tm.wait_main_menu());
    ASSERT_GT(tm.pid(), 0);
    ::kill(tm.pid(), SIGTERM);
    ASSERT_TRUE(tm.wait_for_exit());
    EXPECT_EQ(tm.exit_line(), "EXIT=" + std::to_string(128 + SIGTERM) + "\n");
    EXPECT_TRUE(tm.modes_restored());
}

// The data made on a fresh start are found by the next start, which asks nothing; a second
// copy started on the same data while the first runs is refused and touches nothing.
TEST(Program, SecondStartAsksNothingAndASecondCopyIsRefused) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession first(t, "-first");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.answer_fresh_start());
        ASSERT_TRUE(first.wait_main_menu());
        ASSERT_TRUE(first.quit_from_main_menu());
        EXPECT_EQ(first.exit_line(), "EXIT=0\n");
    }
    for (const char* name : {"TARNIK.SET", "TARNIK.MST", "TARNIK.DBS", "TARNIK.DBR", "TARNIK.DX0", "TARNIK.DX1",
                             "TARNIK.DX2", "TARNIK.DX3", "TARNIK.DX4"})
        EXPECT_TRUE(file_exists(t.file("home/") + name)) << name;

    TmuxSession again(t, "-again");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_main_menu());
    EXPECT_FALSE(again.screen_has(s8(u8"新規作成しますか")));

    TmuxSession second(t, "-second");
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.wait_for_exit());
    EXPECT_EQ(second.exit_line(), "EXIT=1\n");
    EXPECT_TRUE(second.modes_restored());
    EXPECT_NE(second.joined_text().find(s8(u8"はほかの Kolvo TARNIK が使用中です")), std::string::npos);

    ASSERT_TRUE(again.quit_from_main_menu());
    EXPECT_EQ(again.exit_line(), "EXIT=0\n");
}

// Two QSOs typed on the entry screen in a real terminal, the second with the same call sign;
// after the run the export and the engine find both exactly as typed.
TEST(Program, EntryScreenRegistersTwoQsosInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession tm(t, "-entry");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.answer_fresh_start());
        ASSERT_TRUE(tm.wait_main_menu());
        // Each editor starts by putting the cursor on its field (and may drop type-ahead), so
        // a field is typed only once the cursor stands on it.
        auto type = [&](int col, int row, const std::string& keys) {
            ASSERT_TRUE(tm.cursor_at(col, row)) << "field at " << col << "," << row;
            tm.send(keys);
        };
        tm.send("a");
        type(4, 8, "JA1ABC Enter");
        type(12, 8, "Enter");  // suffix
        type(17, 8, "Enter");  // DATE from the clock
        type(27, 8, "Enter");  // TIME
        type(36, 8, "57 Enter");
        type(42, 8, "55 Enter");
        type(47, 8, "7.025 Enter");
        type(60, 8, "'FM '");  // three characters end the field
        type(65, 8, "Enter");  // CODE blank
        type(73, 8, "Enter");  // G·L
        type(17, 10, "TARO Enter");
        type(43, 10, "Minato-ku Enter");
        type(78, 10, "Enter");  // QSL
        type(17, 12, "'first remark' Enter");
        type(17, 13, "'second remark' Enter");
        type(78, 12, "Enter");  // SEND
        type(78, 13, "Enter");  // RCV
        ASSERT_TRUE(wait_until([&] { return tm.row_has(16, s8(u8"データを登録します")); }));
        tm.send("Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 1件")); }));

        type(4, 8, "JA1ABC Enter");  // the station is in the log now: its earlier QSO is listed
        ASSERT_TRUE(wait_until([&] { return tm.row_has(14, s8(u8"局とのＱＳＯデータです")); }));
        ASSERT_TRUE(wait_until([&] { return tm.row_has(24, s8(u8"[ﾘﾀｰﾝ]でデータ取り込み")); }));
        tm.send("Escape");  // leave the window without taking the QSO over
        type(12, 8, "F1");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(16, s8(u8"データを登録します")); }));
        tm.send("Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 2件")); }));
        EXPECT_TRUE(tm.row_has(18, "JA1ABC"));  // the box of recent QSOs
        EXPECT_TRUE(tm.row_has(19, "Minato-ku"));

        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Escape");  // leave the entry screen
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
        EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
    }

    const std::string table = t.file("home/TARNIK.DBS");
    RunResult exp = run_tarnik(t, "-t " + quoted(table) + " " + quoted(t.file("out.txt")));
    ASSERT_EQ(exp.exit_code, 0) << read_file(t.file("stderr"));
    std::vector<std::string> lines = lines_of(read_file(t.file("out.txt")));
    ASSERT_EQ(lines.size(), 2u);
    const std::string today = jst_today();
    const std::string date = today.substr(0, 2) + today.substr(3, 2) + today.substr(6, 2);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.substr(0, 7), "JA1ABC ");
        EXPECT_NE(line.find("7.025  FM "), std::string::npos) << line;
        EXPECT_NE(line.find(date), std::string::npos) << line;
    }
    EXPECT_NE(lines[0].find("FM TARO        "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("J57 55 Minato-ku"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("first remark"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("second remark"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("J59 59 "), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("Minato-ku"), std::string::npos) << lines[1];

    IndexFile calls;
    ASSERT_EQ(ndx_open(t.file("home/TARNIK.DX0"), calls), err::OK);
    EXPECT_EQ(ndx_seek(calls, "JA1ABC", 6), 1u);
    EXPECT_EQ(ndx_next(calls), 2u);
    EXPECT_EQ(ndx_next(calls), 0u);
}

// What a new operator meets first, in a real terminal: the shipped documents, the QSL mark of
// the record browser (Alt+letter; a capital alone marks nothing) and the keys its guide names,
// the master list from the call-sign step, P's range question, Q confirming two QSOs, a fatal
// error told on the terminal afterwards, and a long path in a start-up question.
TEST(Program, FirstTenMinutesInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        TmuxSession tm(t, "-docs");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.answer_fresh_start());
        ASSERT_TRUE(tm.wait_main_menu());
        tm.send("PageDown");  // Roll Down: TARNIK.TXT, written to the home folder on first use
        ASSERT_TRUE(tm.wait_row(2, s8(u8"はじめての交信を記録する")));
        EXPECT_TRUE(file_exists(t.file("home/TARNIK.TXT")));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
    }
    const std::string table = t.file("home/TARNIK.DBS");
    {
        std::ofstream(t.file("one.k3"))
            << "\"JA1ABC\",\"\",\"\",\"\",\"7.050\",\"CW\",\"\",\"\",\"\",\"\",\"240101\",\"1200J\"\n";
        ASSERT_EQ(run_tarnik(t, "-sK " + quoted(t.file("one.k3")) + " " + quoted(table)).exit_code, 0)
            << read_file(t.file("stderr"));
    }
    {
        TmuxSession tm(t, "-browse");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.wait_main_menu());
        tm.send("a");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Up");  // the record browser on the newest QSO
        ASSERT_TRUE(tm.wait_row(20, s8(u8"QSL受領ﾏｰｸ")));
        // The guide names keys a terminal has: Insert and Alt with a letter.
        EXPECT_TRUE(tm.row_has(20, s8(u8"[INS]or[Alt]+key でQSL受領ﾏｰｸ"))) << tm.screen()[19];
        tm.send("M-j");
        ASSERT_TRUE(wait_until(
            [&] { return tm.screen()[12].size() >= 78 && tm.screen()[12].find('J', 70) != std::string::npos; }));
        tm.send("Q");       // CapsLock or a stray capital: no mark
        tm.send("Escape");  // leave the browser, then the entry screen
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
    }
    ASSERT_EQ(run_tarnik(t, "-t " + quoted(table) + " " + quoted(t.file("out.txt"))).exit_code, 0);
    const std::vector<std::string> lines = lines_of(read_file(t.file("out.txt")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(46, 1), "J");  // QSL received

    {
        // A log of two QSOs of its own (the log above is broken on purpose below).
        TempDir two;
        {
            TmuxSession tm(two, "-two");
            ASSERT_TRUE(tm.started());
            ASSERT_TRUE(tm.answer_fresh_start());
            ASSERT_TRUE(tm.wait_main_menu());
            ASSERT_TRUE(tm.quit_from_main_menu());
        }
        std::ofstream(two.file("two.k3"))
            << "\"JA1ABC\",\"\",\"\",\"\",\"7.050\",\"CW\",\"\",\"\",\"\",\"\",\"240101\",\"1200J\"\n"
            << "\"7L1PY\",\"\",\"\",\"\",\"14.050\",\"CW\",\"\",\"\",\"\",\"\",\"240102\",\"1300J\"\n";
        ASSERT_EQ(
            run_tarnik(two, "-sK " + quoted(two.file("two.k3")) + " " + quoted(two.file("home/TARNIK.DBS"))).exit_code,
            0)
            << read_file(two.file("stderr"));
        TmuxSession tm(two, "-screens");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.wait_main_menu());
        tm.send("a");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Home");  // the master list over the form, and back
        ASSERT_TRUE(tm.wait_row(1, s8(u8"マスターデータ一覧表示")));
        tm.send("Escape");
        ASSERT_TRUE(tm.cursor_at(4, 8));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());

        // P: the question of the range replaces the guide on row 21 whole.
        tm.send("p");
        ASSERT_TRUE(tm.wait_row(5, s8(u8"出 力 先")));
        tm.send("Enter");  // the printer
        ASSERT_TRUE(tm.cursor_at(28, 16));
        tm.send("Enter");
        ASSERT_TRUE(tm.cursor_at(48, 16));
        tm.send("Enter");
        ASSERT_TRUE(tm.wait_row(21, s8(u8"よろしいですか？")));
        EXPECT_EQ(tm.screen()[20].find(s8(u8"終了")), std::string::npos) << tm.screen()[20];
        tm.send("n");
        ASSERT_TRUE(tm.cursor_at(28, 16));
        tm.send("Escape");  // ESC in the range leaves P
        ASSERT_TRUE(tm.wait_main_menu());

        // Q confirming each QSO: the form shows the call sign of the QSO being confirmed, and
        // row 1 no longer holds the settings screen's guide.
        tm.send("q");
        ASSERT_TRUE(tm.wait_row(1, "[TAB]"));
        tm.send("Tab");
        ASSERT_TRUE(tm.wait_row(20, s8(u8"ナンバーを入力してください")));
        EXPECT_EQ(tm.screen()[0].find("[TAB]"), std::string::npos) << tm.screen()[0];
        ASSERT_TRUE(tm.cursor_at(29, 17));
        tm.send("C-a 1 Enter");  // from the first QSO: the browser opens on it
        ASSERT_TRUE(tm.wait_row(20, s8(u8"QSL受領ﾏｰｸ")));
        tm.send("Enter");
        ASSERT_TRUE(tm.cursor_at(45, 17));
        tm.send("Enter");
        ASSERT_TRUE(tm.cursor_at(65, 19));
        tm.send("A");  // all, numbered, confirmed
        ASSERT_TRUE(tm.cursor_at(65, 20));
        tm.send("N");
        ASSERT_TRUE(tm.cursor_at(65, 21));
        tm.send("K");
        ASSERT_TRUE(tm.wait_row(24, s8(u8"リターンで印字")));
        EXPECT_TRUE(tm.row_has(8, "JA1ABC")) << tm.screen()[7];
        tm.send("Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(8, "7L1PY "); })) << tm.screen()[7];
        EXPECT_TRUE(tm.row_has(24, s8(u8"リターンで印字")));
        tm.send("Enter");
        ASSERT_TRUE(tm.wait_row(25, s8(u8"印刷しました")));
        ASSERT_TRUE(tm.cursor_at(29, 17));
        tm.send("Escape");
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
    }
    {
        // A table that is no QSO table: the box, then the terminal names the error and the file.
        std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(10);
        f.put(59);
    }
    {
        TmuxSession tm(t, "-fatal");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(wait_until([&] { return tm.screen_has(s8(u8"どれかキーを押してください")); }));
        tm.send("Enter");
        ASSERT_TRUE(tm.wait_for_exit());
        EXPECT_TRUE(tm.modes_restored());
        const std::string text = tm.joined_text();
        EXPECT_NE(text.find("tarnik: ended by error 2: " + s8(u8"データファイルではありません")), std::string::npos)
            << text;
        EXPECT_NE(text.find("TARNIK.DBS)"), std::string::npos) << text;
    }
    {
        // A log in a deep folder: the create question keeps to its row, the path shortened.
        const std::string deep = t.file("home/logbooks/portable/2024");
        ASSERT_EQ(run("mkdir -p " + quoted(deep)).exit_code, 0);
        std::ofstream(t.file("home/TARNIK.DEF")) << "d=" << deep << "/MYLOG\r\n";
        ASSERT_LE(deep.size() + 10, 79u);  // a name on the command line or here holds 79 at most
        TmuxSession tm(t, "-deep");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(wait_until([&] { return tm.screen_has(s8(u8"がありません！ 新規作成しますか？ y/n")); }, 5000))
            << tm.joined_text();
        tm.send("y");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(14, s8(u8"MYLOG.DBSがオープンできません！")); }, 10000))
            << tm.screen()[13] << "|" << tm.screen()[12];
        const std::string row14 = tm.screen()[13];
        EXPECT_NE(row14.find(s8(u8"…")), std::string::npos) << row14;
        EXPECT_NE(row14.find(s8(u8"MYLOG.DBSがオープンできません！ 新規作成しますか？ y/n")), std::string::npos)
            << row14;
        tm.send("n");
        ASSERT_TRUE(tm.wait_for_exit());
    }
}

// A terminal made smaller than 80x25 shows the size message, which names the way out: other
// keys are dropped, ESC or CTRL+C ends the program through its exit path (as an interrupt
// would), and the terminal is left as it was.
TEST(Program, TooSmallTerminalEndsWithEscOrCtrlCInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    bool fresh = true;
    for (const char* quit : {"Escape", "C-c"}) {
        TmuxSession tm(t, std::string("-small-") + quit);
        ASSERT_TRUE(tm.started());
        if (fresh) {
            ASSERT_TRUE(tm.answer_fresh_start());
        }
        fresh = false;
        ASSERT_TRUE(tm.wait_main_menu());
        tm.resize(70, 20);
        ASSERT_TRUE(wait_until([&] { return tm.screen_has("Terminal too small: need 80x25, have 70x20"); }))
            << tm.joined_text();
        EXPECT_TRUE(tm.screen_has("ESC or Ctrl-C: quit"));
        EXPECT_TRUE(tm.screen_has(s8(u8"ESC か Ctrl-C で終了します")));
        tm.send("q");
        tm.send("F10");
        ASSERT_TRUE(tm.screen_has("Terminal too small"));  // still waiting
        tm.send(quit);
        ASSERT_TRUE(tm.wait_for_exit()) << quit;
        EXPECT_EQ(tm.exit_line(), "EXIT=" + std::to_string(128 + SIGINT) + "\n") << quit;
        EXPECT_TRUE(tm.modes_restored()) << quit;
    }
    // The log was closed as on any other way out: the next start asks nothing.
    TmuxSession tm(t, "-small-after");
    ASSERT_TRUE(tm.started());
    ASSERT_TRUE(tm.wait_main_menu());
    ASSERT_TRUE(tm.quit_from_main_menu());
}
