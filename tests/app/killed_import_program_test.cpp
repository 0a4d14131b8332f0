// The built program: `tarnik -s` killed at a random moment, then the system started in a
// terminal, every question answered "y" (any key where it waits for one), round after round
// (each on the log as it was before the import); each start-up must reach the main menu
// within 30 s. Long: it runs only with
// TARNIK_LONG_CRASH_LOOPS set (its value, when a number, is the number of rounds; 200 else).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "db/qso_text_line.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

double now_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// tarnik -s TEXT TABLE in a child of its own; the child's pid.
pid_t start_import(const std::string& text, const std::string& table) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(TARNIK_BINARY, "tarnik", "-s", text.c_str(), table.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

}  // namespace

TEST(KilledImportProgram, StartUpAfterAKilledDashSReachesTheMenu) {
    const char* env = std::getenv("TARNIK_LONG_CRASH_LOOPS");
    if (!env) GTEST_SKIP() << "long: set TARNIK_LONG_CRASH_LOOPS to run it";
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const int rounds = std::atoi(env) > 0 ? std::atoi(env) : 200;
    TempDir t;
    {
        TmuxSession tm(t, "-fresh");
        ASSERT_TRUE(tm.started());
        ASSERT_TRUE(tm.answer_fresh_start());
        ASSERT_TRUE(tm.wait_main_menu());
        ASSERT_TRUE(tm.quit_from_main_menu());
    }
    const std::string table = t.file("home/TARNIK.DBS"), text = t.file("IMPORT.TXT");
    const auto pool = tarnik::synthetic::generate_qsos(20000, 61);
    {
        std::string lines;
        for (const auto& q : pool) lines += tarnik::qso_text_line(q.record, &q.entry) + "\r\n";
        std::ofstream(text, std::ios::binary) << lines;
    }
    // Each round starts from the log as it is now (a fresh log of its own first import killed).
    ASSERT_EQ(run("cp -a " + quoted(t.file("home")) + " " + quoted(t.file("snap"))).exit_code, 0);
    auto put_back = [&] {
        return run("rm -rf " + quoted(t.file("home")) + " && cp -a " + quoted(t.file("snap")) + " " +
                   quoted(t.file("home")))
                   .exit_code == 0;
    };
    // How long a whole import takes: the kills fall within it.
    double whole = now_seconds();
    {
        const pid_t pid = start_import(text, table);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    whole = now_seconds() - whole;
    ASSERT_TRUE(put_back());
    std::mt19937 rng(606);
    int killed = 0, questions = 0;
    double slowest = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = start_import(text, table);
        ::usleep(static_cast<useconds_t>(std::uniform_real_distribution<double>(0, whole)(rng) * 1e6));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        killed += WIFSIGNALED(status) ? 1 : 0;

        TmuxSession tm(t, "-" + std::to_string(round));
        ASSERT_TRUE(tm.started());
        const double start = now_seconds();
        bool menu = false;
        std::string answered;  // the screen of the last answer: a question is answered once
        while (now_seconds() - start < 30) {
            if (tm.row_has(17, s8(u8"A･ データの入力"))) {
                menu = true;
                break;
            }
            const std::string screen = tm.joined_text();
            const bool asks = screen.find("y/n") != std::string::npos;
            const bool waits = screen.find(s8(u8"何かキーを押してください")) != std::string::npos;
            if ((asks || waits) && screen != answered) {
                tm.send(asks ? "y" : "Space");
                answered = screen;
                questions += asks ? 1 : 0;
            }
            ::usleep(30000);
        }
        const double took = now_seconds() - start;
        slowest = std::max(slowest, took);
        ASSERT_TRUE(menu) << "round " << round << ": no main menu after " << took << " s\n" << tm.joined_text();
        ASSERT_TRUE(tm.quit_from_main_menu()) << "round " << round;
        ASSERT_TRUE(put_back());
    }
    std::printf(
        "[ crash    ] tarnik -s: %d of %d rounds killed (a whole import %.2f s), %d questions answered, "
        "the slowest start-up %.2f s\n",
        killed, rounds, whole, questions, slowest);
}
