/*
 * Drives a program in a detached tmux pane through shell commands. The constructor starts a
 * private tmux server whose pane runs a script; that script leaves small notes in the test's
 * folder. Screen queries capture the pane afresh each time, while the exit, mode and pid queries
 * read the notes. Waiting is done by polling, so a key should be sent only after the text it
 * answers has been seen.
 */
#include "tmux_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace tarnik::testing {

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

long monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

// A single quote can't be escaped inside single quotes, so each one closes the text, adds an
// escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// The exit code stays -1 if the pipe can't be opened, and is also -1 if the shell was ended by a
// signal. Output is read to its end before pclose, so a command that writes a lot can't block on a
// full pipe.
RunResult run(const std::string& command) {
    RunResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that can't be opened reads as empty text, which the polling of notes relies on.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    return lines;
}

// The predicate is tried once more after the deadline, so it runs at least once even with a
// timeout of 0.
bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
    const long end = monotonic_ms() + timeout_ms;
    while (monotonic_ms() < end) {
        if (pred()) return true;
        timespec pause{0, 50 * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    return pred();
}

bool have_tmux() { return run("command -v tmux >/dev/null 2>&1").exit_code == 0; }

// The process id and tag in the server name keep parallel runs apart. The inner shell writes its
// own pid and then execs the program, which therefore keeps that pid. The closing sleep holds the
// pane open so the last screen can still be captured. The folder is kept by reference and must
// outlive the session.
TmuxSession::TmuxSession(const TempDir& t, const std::string& tag)
    : t_(t), tag_(tag), tmux_("tmux -L tarnik-test-" + std::to_string(::getpid()) + tag + " -f /dev/null ") {
    ::mkdir(t.file("home").c_str(), 0700);
    // The modes after the run are written aside and renamed in, so that a test that waits for
    // the note never reads it half written.
    const std::string script = "stty -g > " + quoted(note("before")) + "; env TARNIK_HOME=" + quoted(t.file("home")) +
                               " LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " +
                               quoted("echo $$ > " + quoted(note("pid")) + "; exec " + quoted(TARNIK_BINARY)) +
                               "; echo EXIT=$? > " + quoted(note("rc")) + "; stty -g > " +
                               quoted(note("after") + ".part") + "; mv " + quoted(note("after") + ".part") + " " +
                               quoted(note("after")) + "; sleep 60";
    // Success means that tmux created the session, not that the program has drawn anything yet.
    started_ = run(tmux_ + "new-session -d -x 80 -y 25 " + quoted(script)).exit_code == 0;
}

TmuxSession::~TmuxSession() { run(tmux_ + "kill-server >/dev/null 2>&1"); }

std::vector<std::string> TmuxSession::screen() const { return lines_of(run(tmux_ + "capture-pane -p").out); }

std::vector<std::string> TmuxSession::screen_with_attrs() const {
    return lines_of(run(tmux_ + "capture-pane -p -e").out);
}

std::string TmuxSession::joined_text() const { return run(tmux_ + "capture-pane -p -J").out; }

// Rows count from 1, so row 17 is lines[16]; a shorter capture gives false.
bool TmuxSession::row_has(int row, const std::string& text) const {
    const auto lines = screen();
    return static_cast<int>(lines.size()) >= row && lines[row - 1].find(text) != std::string::npos;
}

bool TmuxSession::screen_has(const std::string& text) const {
    for (const std::string& line : screen())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

bool TmuxSession::wait_row(int row, const std::string& text) const {
    return wait_until([&] { return row_has(row, text); });
}

// The keys reach the shell unquoted, so several key names can be passed at once, and text with
// shell characters must come already quoted.
void TmuxSession::send(const std::string& keys) const { run(tmux_ + "send-keys " + keys); }

void TmuxSession::resize(int cols, int rows) const {
    run(tmux_ + "resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

// tmux counts from 0: column 1, row 1 waits for "0 0" and a line end.
bool TmuxSession::cursor_at(int col, int row) const {
    const std::string want = std::to_string(col - 1) + " " + std::to_string(row - 1) + "\n";
    return wait_until([&] { return run(tmux_ + "display -p '#{cursor_x} #{cursor_y}'").out == want; });
}

bool TmuxSession::answer_fresh_start() const {
    if (!wait_until([&] { return screen_has(s8(u8"がありません！ 新規作成しますか？ y/n")); })) return false;
    send("y");
    if (!wait_until([&] { return screen_has(s8(u8"TARNIK.DBSがオープンできません！ 新規作成しますか？")); }))
        return false;
    send("y");
    return true;
}

bool TmuxSession::wait_main_menu() const { return wait_row(17, s8(u8"A･ データの入力")); }

bool TmuxSession::quit_from_main_menu() const {
    send("Escape");
    if (!wait_row(20, s8(u8"終了しますか？  y/n"))) return false;
    send("y");
    return wait_for_exit();
}

// The shell creates the note before stty has written it: the run is over once it holds the modes.
bool TmuxSession::wait_for_exit() const {
    return wait_until([&] { return !read_file(note("after")).empty(); });
}

// The text keeps its line end, as in "EXIT=0\n". It is written before the "after" note, so it is
// there once wait_for_exit succeeds.
std::string TmuxSession::exit_line() const { return read_file(note("rc")); }

// Meaningful only after wait_for_exit has returned true, since a missing note reads as empty.
bool TmuxSession::modes_restored() const { return read_file(note("after")) == read_file(note("before")); }

// Gives 0 until the pid note has been written, so check it before signalling the process.
int TmuxSession::pid() const { return std::atoi(read_file(note("pid")).c_str()); }

}  // namespace tarnik::testing
