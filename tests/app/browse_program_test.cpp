// The built program in a tmux pane of 80x25: a QSO logged, then corrected through ↑ in the
// call-sign step (name and call sign) and its card marked received; after the run the export,
// the call-sign index and the backup start number show the correction.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "entry/backup_mark.h"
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

long monotonic_ms() {
    timespec ts{};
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

// The program in its own tmux server; the pane's shell notes the exit code.
class Pane {
public:
    explicit Pane(const TempDir& t)
        : t_(t), tmux_("tmux -L tarnik-browse-" + std::to_string(::getpid()) + " -f /dev/null ") {
        ::mkdir(t.file("home").c_str(), 0700);
        const std::string script = "env TARNIK_HOME=" + quoted(t.file("home")) + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                                   quoted(TARNIK_BINARY) + "; echo EXIT=$? > " + quoted(t.file("rc")) + "; sleep 60";
        started_ = run(tmux_ + "new-session -d -x 80 -y 25 " + quoted(script)).exit_code == 0;
    }
    ~Pane() { run(tmux_ + "kill-server >/dev/null 2>&1"); }

    bool started() const { return started_; }
    bool row_has(int row, const std::string& text) const {
        const auto lines = lines_of(run(tmux_ + "capture-pane -p").out);
        return static_cast<int>(lines.size()) >= row && lines[row - 1].find(text) != std::string::npos;
    }
    bool screen_has(const std::string& text) const {
        return run(tmux_ + "capture-pane -p").out.find(text) != std::string::npos;
    }
    bool wait_row(int row, const std::string& text) const {
        return wait_until([&] { return row_has(row, text); });
    }
    void send(const std::string& keys) const { run(tmux_ + "send-keys " + keys); }
    // Editors may drop type-ahead as they start: type only once the cursor is on the field.
    bool cursor_at(int col, int row) const {
        const std::string want = std::to_string(col - 1) + " " + std::to_string(row - 1) + "\n";
        return wait_until([&] { return run(tmux_ + "display -p '#{cursor_x} #{cursor_y}'").out == want; });
    }
    bool wait_for_exit() const { return wait_until([&] { return exists(t_.file("rc")); }); }
    std::string exit_line() const { return read_file(t_.file("rc")); }

private:
    const TempDir& t_;
    std::string tmux_;
    bool started_ = false;
};

bool have_tmux() { return run("command -v tmux >/dev/null 2>&1").exit_code == 0; }

}  // namespace

TEST(Program, CorrectionThroughArrowUpAndTheQslMarkInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    {
        Pane p(t);
        ASSERT_TRUE(p.started());
        // A fresh home folder: the settings and master files, then the QSO table, are made.
        ASSERT_TRUE(wait_until([&] { return p.screen_has(s8(u8"新規作成しますか？ y/n")); }));
        p.send("y");
        ASSERT_TRUE(wait_until([&] { return p.screen_has(s8(u8"TARNIK.DBSがオープンできません！")); }));
        p.send("y");
        ASSERT_TRUE(p.wait_row(17, s8(u8"A･ データの入力")));

        // A QSO: the call sign, then straight to the confirmation.
        p.send("a");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("JA1ABC Enter");
        ASSERT_TRUE(p.cursor_at(12, 8));
        p.send("F1");
        ASSERT_TRUE(p.wait_row(16, s8(u8"データを登録します")));
        p.send("Enter");
        ASSERT_TRUE(p.wait_row(15, s8(u8"レコード件数 1件")));

        // ↑: the newest QSO in the browser.
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("Up");
        ASSERT_TRUE(p.wait_row(18, s8(u8"キーで前後")));
        EXPECT_TRUE(p.row_has(4, s8(u8"修 正")));
        EXPECT_TRUE(p.row_has(8, "JA1ABC"));

        // f･8: the name; f･2 from there: the call sign; f･1: the question.
        p.send("F8");
        ASSERT_TRUE(p.cursor_at(17, 10));
        p.send("TARO F2");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("JA1XYZ F1");
        ASSERT_TRUE(p.wait_row(18, s8(u8"登録してよろしいですか？")));
        p.send("y");
        ASSERT_TRUE(p.wait_row(18, s8(u8"キーで前後")));
        EXPECT_TRUE(p.row_has(8, "JA1XYZ"));
        EXPECT_TRUE(p.row_has(10, "TARO"));

        // INS ([f11]): the card received.
        p.send("IC");
        ASSERT_TRUE(p.wait_row(13, "RCV .*"));

        p.send("Escape");  // out of the browser, back in the call-sign step
        ASSERT_TRUE(p.wait_row(15, s8(u8"レコード件数 1件")));
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("Escape");  // leave the entry screen
        ASSERT_TRUE(p.wait_row(17, s8(u8"A･ データの入力")));
        p.send("Escape");
        ASSERT_TRUE(p.wait_row(20, s8(u8"終了しますか？  y/n")));
        p.send("y");
        ASSERT_TRUE(p.wait_for_exit());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }

    const std::string table = t.file("home/TARNIK.DBS");
    RunResult exp = run("TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) + " -t " +
                        quoted(table) + " " + quoted(t.file("out.txt")) + " </dev/null 2>/dev/null");
    ASSERT_EQ(exp.exit_code, 0);
    const std::vector<std::string> lines = lines_of(read_file(t.file("out.txt")));
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_GE(lines[0].size(), 64u);
    EXPECT_EQ(lines[0].substr(0, 7), "JA1XYZ ");
    EXPECT_EQ(lines[0].substr(32, 12), "TARO        ");
    EXPECT_EQ(lines[0][46], '*');  // RCV

    IndexFile calls;
    ASSERT_EQ(ndx_open(t.file("home/TARNIK.DX0"), calls), err::OK);
    EXPECT_EQ(ndx_first(calls), 1u);
    EXPECT_EQ(ndx_current_key(calls), "JA1XYZ");
    EXPECT_EQ(ndx_next(calls), 0u);  // the old key is gone
    EXPECT_EQ(ndx_close(calls), err::OK);

    // The changed QSO lowered the backup start number in settings record 4 to 1.
    DbfTable set;
    ASSERT_EQ(dbf_open(t.file("home/TARNIK.SET"), set, DbfAccess::ReadOnly), err::OK);
    std::vector<char> record(set.data_length());
    ASSERT_EQ(dbf_read(set, BACKUP_STATE_RECORD, record.data()), err::OK);
    EXPECT_EQ(backup_start_of(record.data()), 1u);
    dbf_close(set);
}
