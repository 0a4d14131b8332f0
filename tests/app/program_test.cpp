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
    explicit TmuxSession(const TempDir& t)
        : t_(t), tmux_("tmux -L tarnik-test-" + std::to_string(::getpid()) + " -f /dev/null ") {
        ::mkdir(t.file("home").c_str(), 0700);
        const std::string script =
            "stty -g > " + quoted(t.file("before")) + "; env TARNIK_HOME=" + quoted(t.file("home")) +
            " LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " +
            quoted("echo $$ > " + quoted(t.file("pid")) + "; exec " + quoted(TARNIK_BINARY)) +
            "; echo EXIT=$? > " + quoted(t.file("rc")) + "; stty -g > " + quoted(t.file("after")) +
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
    bool wait_for_exit() const { return wait_until([&] { return exists(t_.file("after")); }); }
    std::string exit_line() const { return read_file(t_.file("rc")); }
    bool modes_restored() const { return read_file(t_.file("after")) == read_file(t_.file("before")); }
    int pid() const { return std::atoi(read_file(t_.file("pid")).c_str()); }

private:
    const TempDir& t_;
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

    ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }));
    EXPECT_TRUE(tm.row_has(1, " Kolvo TARNIK Version 3.41i"));
    EXPECT_TRUE(tm.row_has(4, s8(u8"《   Ｋｏｌｖｏ    ＴＡＲＮＩＫ   》")));
    EXPECT_TRUE(tm.row_has(6, " CALLSIGN"));
    EXPECT_TRUE(tm.row_has(15, s8(u8"レコード件数 0件")));
    EXPECT_TRUE(tm.row_has(17, s8(u8"H･ Wkd/Cfm 件数表示")));
    EXPECT_TRUE(tm.row_has(22, s8(u8"I･ JCCﾏｽﾀｰ 一覧表示")));
    EXPECT_TRUE(tm.row_has(23, s8(u8"ログ最終更新日･･ 00-00-00")));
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
    ASSERT_TRUE(wait_until([&] { return tm.row_has(17, s8(u8"A･ データの入力")); }));
    ASSERT_GT(tm.pid(), 0);
    ::kill(tm.pid(), SIGTERM);
    ASSERT_TRUE(tm.wait_for_exit());
    EXPECT_EQ(tm.exit_line(), "EXIT=" + std::to_string(128 + SIGTERM) + "\n");
    EXPECT_TRUE(tm.modes_restored());
}
