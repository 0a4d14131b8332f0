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
#include "db/ndx_file.h"
#include "support/temp_dir.h"

using namespace tarnik;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

struct RunResult {
    int exit_code = -1;
    std::string out;
};

// Runs a shell command and collects its standard output.
RunResult run(const std::string& command) {
    RunResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

RunResult run_tarnik(const TempDir& t, const std::string& args) {
    return run("TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " " + args +
               " </dev/null 2>" + quoted(t.file("stderr")));
}

// Polls until pred holds or the time is up (no fixed long sleeps).
long monotonic_ms() {
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

bool wait_until(const std::function<bool()>& pred, int timeout_ms = 10000) {
    const long end = monotonic_ms() + timeout_ms;
    while (monotonic_ms() < end) {
        if (pred()) return true;
        timespec pause{0, 50 * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    return pred();
}

// Today in JST as the header of a new table has it: YY-MM-DD.
std::string jst_today() {
    const time_t now = ::time(nullptr) + 9 * 3600;
    tm d {};
    ::gmtime_r(&now, &d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", d.tm_year % 100, d.tm_mon + 1, d.tm_mday);
    return buf;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    return lines;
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
    EXPECT_EQ(sjis_to_utf8_text(lines[0]).rfind(s8(u8"\t[例]"), 0), 0u);
    EXPECT_EQ(sjis_to_utf8_text(lines[6]), s8(u8"\t-z ･･･ QSLｶｰﾄﾞの０をφと印字しない"));
    EXPECT_EQ(lines[9], "\t");
    EXPECT_EQ(sjis_to_utf8_text(lines[15]), s8(u8"\t-sK ･･ K3ﾌｫｰﾏｯﾄ → TARNIK.DBS追加"));
    EXPECT_EQ(sjis_to_utf8_text(lines[17]), s8(u8"\t-x ･･･ ﾃﾞｰﾀﾌｧｲﾙを空に"));
}

TEST(TerminalText, ControlBytesNeverReachTheTerminal) {
    EXPECT_EQ(sjis_to_utf8_text("a\x1b[2Jb\x07\x9b\r\n"), "a[2Jb\a?\r\n");
    EXPECT_EQ(sjis_to_utf8_text("\x82\xa0"), s8(u8"あ"));
    EXPECT_EQ(sjis_to_utf8_text("\x82"), "?");  // a lone lead byte
}

TEST(Program, UsageTextForHelpUnknownOptionsAndBareArgumentsExitOne) {
    TempDir t;
    for (const char* args : {"-?", "-b", "-m LOG.DBS", "/y"}) {
        RunResult r = run_tarnik(t, args);
        EXPECT_EQ(r.exit_code, 1) << args;
        EXPECT_NE(r.out.find(s8(u8"\t-z ･･･ QSLｶｰﾄﾞの０をφと印字しない\n")), std::string::npos) << args;
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << args;
        EXPECT_EQ(r.out.back(), '\a') << args;
    }
    EXPECT_FALSE(exists(t.file("home")));  // asking for help creates no folder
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

// The program in a tmux pane of 80x25. The pane's shell notes the terminal modes before and
// after the run, the program's pid and its exit code.
class TmuxSession {
public:
    // `tag` tells apart several runs of one test (their tmux servers and their notes).
    explicit TmuxSession(const TempDir& t, const std::string& tag = "")
        : t_(t), tag_(tag),
          tmux_("tmux -L tarnik-test-" + std::to_string(::getpid()) + tag + " -f /dev/null ") {
        ::mkdir(t.file("home").c_str(), 0700);
        const std::string script =
            "stty -g > " + quoted(note("before")) + "; env TARNIK_HOME=" + quoted(t.file("home")) +
            " LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " +
            quoted("echo $$ > " + quoted(note("pid")) + "; exec " + quoted(TARNIK_BINARY)) +
            "; echo EXIT=$? > " + quoted(note("rc")) + "; stty -g > " + quoted(note("after")) +
            "; sleep 60";
        started_ = run(tmux_ + "new-session -d -x 80 -y 25 " + quoted(script)).exit_code == 0;
    }
    ~TmuxSession() { run(tmux_ + "kill-server >/dev/null 2>&1"); }

    bool started() const { return started_; }
    std::vector<std::string> screen() const { return lines_of(run(tmux_ + "capture-pane -p").out); }
    std::vector<std::string> screen_with_attrs() const {
        return lines_of(run(tmux_ + "capture-pane -p -e").out);
    }
    bool row_has(int row, const std::string& text) const {
        auto lines = screen();
        return static_cast<int>(lines.size()) >= row && lines[row - 1].find(text) != std::string::npos;
    }
    void send(const std::string& key) const { run(tmux_ + "send-keys " + key); }
    bool wait_for_exit() const { return wait_until([&] { return exists(note("after")); }); }
    std::string exit_line() const { return read_file(note("rc")); }
    bool modes_restored() const { return read_file(note("after")) == read_file(note("before")); }
    int pid() const { return std::atoi(read_file(note("pid")).c_str()); }
    bool screen_has(const std::string& text) const {
        for (const std::string& line : screen())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The pane's text with wrapped lines joined.
    std::string joined_text() const { return run(tmux_ + "capture-pane -p -J").out; }
    // A fresh home folder: the system offers the settings and master files, then the QSO
    // table; both answered yes.
    bool answer_fresh_start() const {
        if (!wait_until([&] { return screen_has(s8(u8"がありません！ 新規作成しますか？ y/n")); })) return false;
        send("y");
        if (!wait_until([&] { return screen_has(s8(u8"TARNIK.DBSがオープンできません！ 新規作成しますか？")); }))
            return false;
        send("y");
        return true;
    }

private:
    std::string note(const std::string& name) const { return t_.file(name + tag_); }

    const TempDir& t_;
    std::string tag_;
    std::string tmux_;
    bool started_ = false;
};

bool have_tmux() { return run("command -v tmux >/dev/null 2>&1").exit_code == 0; }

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

    ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }));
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

    tm.send("Escape");
    ASSERT_TRUE(wait_until([&] { return tm.row_has(20, s8(u8"終了しますか？  y/n")); }));
    tm.send("y");
    ASSERT_TRUE(tm.wait_for_exit());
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
    ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }));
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
        ASSERT_TRUE(wait_until([&] { return first.row_has(17, s8(u8"A･ データの入力")); }));
        first.send("Escape");
        ASSERT_TRUE(wait_until([&] { return first.row_has(20, s8(u8"終了しますか？  y/n")); }));
        first.send("y");
        ASSERT_TRUE(first.wait_for_exit());
        EXPECT_EQ(first.exit_line(), "EXIT=0\n");
    }
    for (const char* name : {"TARNIK.SET", "TARNIK.MST", "TARNIK.DBS", "TARNIK.DBR", "TARNIK.DX0", "TARNIK.DX1",
                             "TARNIK.DX2", "TARNIK.DX3", "TARNIK.DX4"})
        EXPECT_TRUE(exists(t.file("home/") + name)) << name;

    TmuxSession again(t, "-again");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(wait_until([&] { return again.row_has(17, s8(u8"A･ データの入力")); }));
    EXPECT_FALSE(again.screen_has(s8(u8"新規作成しますか")));

    TmuxSession second(t, "-second");
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.wait_for_exit());
    EXPECT_EQ(second.exit_line(), "EXIT=1\n");
    EXPECT_TRUE(second.modes_restored());
    EXPECT_NE(second.joined_text().find("is in use by another Kolvo TARNIK"), std::string::npos);

    again.send("Escape");
    ASSERT_TRUE(wait_until([&] { return again.row_has(20, s8(u8"終了しますか？  y/n")); }));
    again.send("y");
    ASSERT_TRUE(again.wait_for_exit());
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
        ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }));
        const std::string tmux = "tmux -L tarnik-test-" + std::to_string(::getpid()) + "-entry -f /dev/null ";
        // Each editor starts by putting the cursor on its field (and may drop type-ahead), so
        // a field is typed only once the cursor stands on it.
        auto at = [&](int col, int row) {
            const std::string want = std::to_string(col - 1) + " " + std::to_string(row - 1) + "\n";
            return wait_until([&] { return run(tmux + "display -p '#{cursor_x} #{cursor_y}'").out == want; });
        };
        auto type = [&](int col, int row, const std::string& keys) {
            ASSERT_TRUE(at(col, row)) << "field at " << col << "," << row;
            tm.send(keys);
        };
        tm.send("a");
        type(4, 8, "JA1ABC Enter");
        type(12, 8, "Enter");   // suffix
        type(17, 8, "Enter");   // DATE from the clock
        type(27, 8, "Enter");   // TIME
        type(36, 8, "57 Enter");
        type(42, 8, "55 Enter");
        type(47, 8, "7.025 Enter");
        type(60, 8, "'FM '");   // three characters end the field
        type(65, 8, "Enter");   // CODE blank
        type(73, 8, "Enter");   // G·L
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
        tm.send("Escape");            // leave the window without taking the QSO over
        type(12, 8, "F1");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(16, s8(u8"データを登録します")); }));
        tm.send("Enter");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 2件")); }));
        EXPECT_TRUE(tm.row_has(18, "JA1ABC"));  // the box of recent QSOs
        EXPECT_TRUE(tm.row_has(19, "Minato-ku"));

        ASSERT_TRUE(at(4, 8));
        tm.send("Escape");  // leave the entry screen
        ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }));
        tm.send("Escape");
        ASSERT_TRUE(wait_until([&] { return tm.row_has(20, s8(u8"終了しますか？  y/n")); }));
        tm.send("y");
        ASSERT_TRUE(tm.wait_for_exit());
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
