// The conversions on a terminal: ESC and stop signals between records, the terminal modes put
// back, and texts that cannot steer the terminal.
#include "app/convert_terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <utility>
#include <termios.h>
#include <time.h>
#include <unistd.h>

using namespace tarnik;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A pseudo-terminal: the program's side (slave) and the keyboard's side (master).
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    void type(const std::string& s) const {
        ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
};

// Asks until the answer is true or `tries` times 10 ms have passed (the bytes cross the pty
// meanwhile).
bool stops_soon(TerminalConvertConsole& c, int tries = 100) {
    for (int i = 0; i < tries; ++i) {
        if (c.stop_requested()) return true;
        const timespec ten_ms{0, 10 * 1000 * 1000};
        ::nanosleep(&ten_ms, nullptr);
    }
    return false;
}

TEST(ConvertTerminal, EscOnTheTerminalStopsAndTheModesComeBack) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    std::FILE* sink = std::tmpfile();
    {
        TerminalConvertConsole c(pty.slave, sink, sink);
        termios during{};
        ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
        pty.type("a\x1b[A");  // keys, and a cursor key that begins with ESC
        EXPECT_FALSE(stops_soon(c, 10));
        pty.type("\x1b");
        EXPECT_TRUE(stops_soon(c));
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    std::fclose(sink);
}

TEST(ConvertTerminal, SignalsStopBetweenRecordsAndHandlersComeBack) {
    struct sigaction previous {};
    ::sigaction(SIGTERM, nullptr, &previous);
    std::FILE* sink = std::tmpfile();
    {
        TerminalConvertConsole c(-1, sink, sink);  // no terminal: no ESC, signals still stop
        EXPECT_FALSE(c.stop_requested());
        ::raise(SIGTERM);
        EXPECT_TRUE(c.stop_requested());
    }
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, previous.sa_handler);
    std::fclose(sink);
}

// Replacing an existing output: -y allows it beforehand, the terminal asks, and without a
// terminal the answer is no.
TEST(ConvertTerminal, ReplacingAnOutputIsAskedOnTheTerminalOnly) {
    std::FILE* sink = std::tmpfile();
    {
        TerminalConvertConsole none(-1, sink, sink);
        EXPECT_FALSE(none.replace_allowed("/log/OUT.TXT"));
        none.allow_replace(true);
        EXPECT_TRUE(none.replace_allowed("/log/OUT.TXT"));
    }
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    for (const auto& [key, yes] : {std::pair<const char*, bool>{"y", true}, {"n", false}, {"\r", false}}) {
        std::FILE* err = std::tmpfile();
        TerminalConvertConsole c(pty.slave, sink, err);
        pty.type(key);
        EXPECT_EQ(c.replace_allowed("/log/OUT\x1b[2J.TXT"), yes) << key;
        std::rewind(err);
        char buf[256] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, err);
        const std::string asked(buf, n);
        EXPECT_NE(asked.find(s8(u8"置き換えますか")), std::string::npos);
        EXPECT_EQ(asked.find('\x1b'), std::string::npos);  // the name cannot steer the terminal
        std::fclose(err);
    }
    std::fclose(sink);
}

TEST(ConvertTerminal, TextsAndNamesCannotSteerTheTerminal) {
    EXPECT_EQ(convert_terminal_text("\r\n\tTARNIK.DBRがオープンできません！\a"),
              s8(u8"\n\tTARNIK.DBRがオープンできません！"));
    EXPECT_EQ(convert_terminal_text(" ﾅﾝﾊﾞｰ 12 "), s8(u8" ﾅﾝﾊﾞｰ 12 "));
    EXPECT_EQ(convert_terminal_text("A\x1b[2JB").find('\x1b'), std::string::npos);
}

}  // namespace
