// The backend on a pseudo-terminal: what it writes, the terminal modes it sets and puts
// back, keys, resize, and every way out of the process.
#include "platform/curses_terminal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/key_decoder.h"
#include "platform/sjis_unicode.h"
#include "platform/terminal_signals.h"
#include "support/pty.h"

using namespace tarnik::platform;
using tarnik::testing::Pty;

namespace {

// The xterm sequences that switch to the alternate screen and back. The tests search the raw
// output for them, so they depend on the TERM that use_xterm sets.
const std::string ENTER_ALT = "\x1b[?1049h";
const std::string LEAVE_ALT = "\x1b[?1049l";

// Has to run before a CursesTerminal is constructed. The last argument of setenv overwrites what
// the caller's environment holds, so the expected sequences don't depend on where the tests are
// run.
void use_xterm() {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("TARNIK_AMBIGUOUS", "narrow", 1);  // nobody answers a width probe on a bare pty
}

// Compares the four flag words and the control characters field by field. Line speeds and any
// padding in the struct stay out of the comparison.
bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// First fault in terminal output: a control byte outside an escape sequence, an escape
// sequence of an unexpected form, a C1 control or broken UTF-8. Empty when clean.
std::string first_fault(const std::string& s) {
    // The index moves on by a whole sequence or a whole character at a time, so the bytes inside
    // one are not judged a second time as text.
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b == 0x1B) {
            if (i + 1 >= s.size()) return "ESC at the end";
            char n = s[i + 1];
            if (n == '[') {
                std::size_t j = i + 2;
                // Parameter and intermediate bytes lie in 0x20-0x3F, and one final byte in
                // 0x40-0x7E ends the sequence. In ESC [25;1H the scan passes "25;1" and stops on
                // H.
                while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
                       static_cast<unsigned char>(s[j]) <= 0x3F)
                    ++j;
                if (j >= s.size() || static_cast<unsigned char>(s[j]) < 0x40 || static_cast<unsigned char>(s[j]) > 0x7E)
                    return "bad CSI at " + std::to_string(i);
                i = j + 1;
            } else if (n == '(' || n == ')') {
                i += 3;  // character set selection from sgr0
            } else if (n == '=' || n == '>' || n == '7' || n == '8') {
                i += 2;  // keypad modes, cursor save/restore from smcup/rmcup
            } else {
                return "unexpected ESC " + std::string(1, n);
            }
        } else if (b == '\r' || b == '\a') {
            ++i;  // the backend's own carriage return and bell
        } else if (b < 0x20 || b == 0x7F) {
            return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        } else if (b < 0x80) {
            ++i;
        } else {
            // 0xC0 and 0xC1 could only start overlong forms, and 0x80-0xBF are continuation bytes,
            // so as a lead byte they get length 0 and count as broken.
            std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            if (len == 0 || i + len > s.size()) return "broken UTF-8 at " + std::to_string(i);
            // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. E6 BC A2 starts as 0x6, becomes 0x1BC and ends as U+6F22.
            char32_t cp = b & (0x3F >> (len - 1));
            for (std::size_t k = 1; k < len; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                if ((c & 0xC0) != 0x80) return "broken UTF-8 at " + std::to_string(i);
                cp = cp << 6 | (c & 0x3F);
            }
            // C2 80 to C2 9F is well-formed UTF-8, yet it decodes to U+0080-U+009F, which a
            // terminal may obey as controls. C2 9B, for one, is the single-character form of ESC
            // [.
            if (cp < 0xA0) return "C1 control at " + std::to_string(i);
            i += len;
        }
    }
    return {};
}

// A screen of cells that would upset a terminal if they were sent as they are. The 256 byte
// values, control codes among them, fill rows 1 to 3 and the first 16 columns of row 4.
ScreenCells hostile_screen() {
    ScreenCells s;
    for (int b = 0; b < 256; ++b)
        s.at(1 + b / 80, 1 + b % 80) = {static_cast<std::uint16_t>(b), 0xE1, CellKind::Single};
    std::uint16_t kan = jis_of_sjis(0x8ABF);
    // Two halves without their partners: a left half with no right half in column 2, and a right
    // half in column 3 with no left half before it.
    s.at(5, 1) = {kan, 0xE1, CellKind::WideLeft};
    s.at(5, 3) = {kan, 0xE1, CellKind::WideRight};
    // A complete pair this time, but the two bytes of its code are 0x1B and 0x5B, that is ESC and
    // "[". Sent raw, they would open an escape sequence.
    s.at(6, 1) = {0x1B5B, 0xE5, CellKind::WideLeft};
    s.at(6, 2) = {0x1B5B, 0xE5, CellKind::WideRight};
    const char* hello = "HELLO";
    // The marker the tests search for as the sign that the screen was painted. The byte values
    // above stand in rising order and so cannot spell it.
    for (int i = 0; hello[i]; ++i) s.at(10, 10 + i) = {static_cast<std::uint16_t>(hello[i]), 0xC5, CellKind::Single};
    return s;
}

}  // namespace

TEST(CursesTerminal, TakesOverRawAndPutsTheTerminalBack) {
    use_xterm();
    Pty pty;
    // Taken before the terminal object exists, as the reference for what the destructor has to put
    // back.
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    {
        CursesTerminal term(pty.slave(), pty.slave());
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
        // The mask gives zero only if none of these flags is left on. With ISIG off CTRL+C arrives
        // as a byte instead of raising a signal, and with IXON off CTRL+S and CTRL+Q come through
        // as keys.
        EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR));
        EXPECT_FALSE(t.c_oflag & OPOST);
        EXPECT_EQ(term.rows(), 25);
        EXPECT_EQ(term.cols(), 80);

        term.present(hostile_screen(), {3, 4, CursorShape::Overwrite});
        std::string out = pty.output_with("HELLO");
        EXPECT_NE(out.find(ENTER_ALT), std::string::npos);
        EXPECT_NE(out.find("HELLO"), std::string::npos);
        EXPECT_EQ(first_fault(out), "");
    }
    // The block has ended, so the destructor has run. The switch back must come after the last
    // switch in.
    std::string out = pty.output_with(LEAVE_ALT);
    EXPECT_GT(out.rfind(LEAVE_ALT), out.rfind(ENTER_ALT));
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_modes(before, after));
}

TEST(CursesTerminal, DecodesKeysFromTheTerminal) {
    use_xterm();
    Pty pty;
    CursesTerminal term(pty.slave(), pty.slave());
    pty.type("\x1bOA");
    pty.type(reinterpret_cast<const char*>(u8"ｱ漢"));
    pty.type("\x1b[1;2Q\x13\x11");
    // One entry per key, not per character typed: ｱ is the single Shift-JIS byte 0xB1, while 漢
    // arrives as two keys, 0x8A and 0xBF. ESC [1;2Q is F2 with SHIFT, code 0x1A.
    struct Want {
        std::uint8_t code;
        bool shift;
    } want[] = {{keycode::UP, false}, {0xB1, false}, {0x8A, false}, {0xBF, false},
                {0x1A, true},         {0x13, false}, {0x11, false}};
    for (const auto& w : want) {
        auto k = term.read_key(2000);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->code, w.code);
        EXPECT_EQ(k->shift, w.shift);
    }
    // A lone ESC is the Esc key once the short wait has passed, without any further byte.
    pty.type("\x1b");
    auto esc = term.read_key(2000);
    ASSERT_TRUE(esc);
    EXPECT_EQ(esc->code, keycode::ESC);
    // A wait of 0 only looks for what is already there, so this shows that the lone ESC left no
    // second key behind.
    EXPECT_FALSE(term.read_key(0));
}

// Start-up does not wait for a terminal that never answers the width probe; an answer that
// comes later is still taken: the screen is drawn again for a terminal that draws "─" wide,
// and the keys around the answer arrive as typed.
TEST(CursesTerminal, ALateAnswerToTheWidthProbeRedrawsTheScreen) {
    // use_xterm sets TARNIK_AMBIGUOUS to narrow, so it has to be unset after this call and before
    // the constructor, or no probe is sent. The end of the test sets it again.
    use_xterm();
    ::unsetenv("TARNIK_AMBIGUOUS");
    Pty pty;
    CursesTerminal term(pty.slave(), pty.slave());
    std::string probe = pty.output_with("\x1b[6n");
    // The probe goes to row 25, column 1, draws "─" (E2 94 80) and asks for the cursor position.
    // Column 2 in the answer means the character took one cell, column 3 that it took two.
    EXPECT_NE(probe.find("\x1b[25;1H\xE2\x94\x80\x1b[6n"), std::string::npos);
    term.present(hostile_screen(), {3, 4, CursorShape::Overwrite});
    pty.output_with("HELLO");
    pty.forget_output();
    // The answer sits between two keys in one piece of input: column 3, hence wide. It must
    // neither become a key nor swallow its neighbours.
    pty.type("x\x1b[25;3Ry");
    for (char want : {'x', 'y'}) {
        auto k = term.read_key(2000);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->code, want);
    }
    // The old output was forgotten and present was not called again, so this HELLO can only come
    // from the redraw that the answer set off.
    EXPECT_NE(pty.output_with("HELLO").find("HELLO"), std::string::npos);
    // Only the first answer counts.
    pty.forget_output();
    // Column 2 contradicts the first answer. If it were taken, the screen would be drawn once more
    // and HELLO would show up below.
    pty.type("\x1b[25;2Rz");
    auto z = term.read_key(2000);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->code, 'z');
    EXPECT_EQ(pty.output_after(100).find("HELLO"), std::string::npos);
    ::setenv("TARNIK_AMBIGUOUS", "narrow", 1);
}

TEST(CursesTerminal, TerminationRequestEndsTheKeyWait) {
    use_xterm();
    Pty pty;
    CursesTerminal term(pty.slave(), pty.slave());
    // Must be on before the signal comes. Without it SIGTERM ends the process, as the SIGTERM case
    // of the last test expects, and the test run would go with it.
    accept_termination_requests(true);
    // The delay gives the main thread time to enter read_key, so the signal has to break a wait
    // already under way.
    std::thread later([] {
        ::usleep(50000);
        ::kill(::getpid(), SIGTERM);
    });
    auto k = term.read_key(-1);  // would wait for ever without the request
    later.join();
    EXPECT_FALSE(k);
    EXPECT_TRUE(termination_requested());
    EXPECT_EQ(termination_signal(), SIGTERM);
    EXPECT_FALSE(term.read_key(-1));  // and it stays so until the program leaves
    // The request is state of the whole process, not of this terminal object. Left set, it would
    // end the key waits of later tests.
    clear_termination_request();
    accept_termination_requests(false);
}

TEST(CursesTerminal, TerminalThatGoesAwayIsAHangUp) {
    use_xterm();
    Pty pty;
    CursesTerminal term(pty.slave(), pty.slave());
    accept_termination_requests(true);
    pty.hang_up();
    // The test sends no signal itself. The lost terminal alone has to end an endless wait and be
    // recorded as SIGHUP.
    EXPECT_FALSE(term.read_key(-1));
    EXPECT_EQ(termination_signal(), SIGHUP);
    clear_termination_request();
    accept_termination_requests(false);
}

TEST(CursesTerminal, TooSmallTerminalShowsAMessageAndDropsKeys) {
    use_xterm();
    Pty pty;
    CursesTerminal term(pty.slave(), pty.slave());
    term.present(hostile_screen(), {});
    pty.output_with("HELLO");

    pty.forget_output();
    // Rows come first here, while the message below gives columns first: 20 rows of 70 columns
    // read as 70x20.
    pty.resize(20, 70);
    ::raise(SIGWINCH);
    // This call gives the resize a chance to take effect, and the resize must not come out as a
    // key.
    EXPECT_FALSE(term.read_key(50));
    EXPECT_NE(pty.output_with("have 70x20").find("Terminal too small: need 80x25, have 70x20"), std::string::npos);
    EXPECT_EQ(term.rows(), 20);
    pty.type("x\r");
    EXPECT_FALSE(term.read_key(200));    // nothing typed blind reaches the screens
    term.present(hostile_screen(), {});  // kept for later, not drawn

    pty.forget_output();
    pty.resize(30, 100);
    ::raise(SIGWINCH);
    EXPECT_FALSE(term.read_key(50));
    // No present follows the second resize, so this picture is the one handed over while the
    // terminal was too small.
    std::string out = pty.output_with("HELLO");
    EXPECT_NE(out.find("HELLO"), std::string::npos);
    EXPECT_EQ(term.cols(), 100);
    pty.type("y");
    // Getting 'y' first proves that the "x" and Enter typed earlier were thrown away, not queued
    // until the screen came back.
    auto k = term.read_key(2000);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->code, 'y');
}

// On the size message ESC and CTRL+C are the way out: a request to end, as an interrupt
// would make it (the program leaves through its usual path); other keys stay dropped.
TEST(CursesTerminal, EscOrCtrlCOnTheSizeMessageEndsTheProgram) {
    for (const char* quit : {"\x1b", "\x03"}) {
        use_xterm();
        Pty pty;
        CursesTerminal term(pty.slave(), pty.slave());
        accept_termination_requests(true);
        pty.resize(20, 70);
        ::raise(SIGWINCH);
        EXPECT_FALSE(term.read_key(50));
        EXPECT_NE(pty.output_with("quit").find("ESC or Ctrl-C: quit"), std::string::npos);
        pty.type("q");
        pty.type(quit);
        // An empty result could also be a plain timeout. The request and its signal, checked next,
        // tell the two apart.
        EXPECT_FALSE(term.read_key(2000));
        EXPECT_TRUE(termination_requested()) << int(quit[0]);
        // SIGINT is expected for both keys. The terminal has ISIG off, so the backend makes the
        // request itself from the byte it reads.
        EXPECT_EQ(termination_signal(), SIGINT);
        clear_termination_request();
        accept_termination_requests(false);
    }
}

TEST(CursesTerminal, SuspendAndResumeForAShell) {
    use_xterm();
    Pty pty;
    termios before{};
    ::tcgetattr(pty.slave(), &before);
    CursesTerminal term(pty.slave(), pty.slave());
    term.present(hostile_screen(), {});
    pty.output_with("HELLO");
    term.suspend();
    termios during{};
    ::tcgetattr(pty.slave(), &during);
    EXPECT_TRUE(same_modes(before, during));
    // Drops the first painting. As present is not called again, HELLO below must come from resume.
    pty.forget_output();
    term.resume();
    std::string out = pty.output_with("HELLO");  // everything drawn again
    EXPECT_NE(out.find(ENTER_ALT), std::string::npos);
    EXPECT_NE(out.find("HELLO"), std::string::npos);
}

// Each way out of a process that holds the terminal restores it. The child takes the pty
// over and leaves as the case says; the parent checks the modes and the screen switch.
TEST(CursesTerminal, EveryWayOutRestoresTheTerminal) {
    enum class Way { Destructor, Exit, Signal, IgnoredRequest, Terminate, Abort, Stop };
    struct Case {
        const char* name;
        Way way;
    } cases[] = {{"destructor", Way::Destructor},
                 {"exit", Way::Exit},
                 {"SIGTERM", Way::Signal},
                 {"second SIGHUP", Way::IgnoredRequest},
                 {"uncaught exception", Way::Terminate},
                 {"abort", Way::Abort},
                 {"SIGTSTP", Way::Stop}};
    use_xterm();
    for (const auto& c : cases) {
        Pty pty;
        termios before{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
        pid_t pid = pty.fork_child();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setpgid(0, 0);
            // Held by a bare pointer, so no destructor runs unless a case deletes it. Exit, signal
            // and abort must restore the terminal without its help.
            auto* term = new CursesTerminal(pty.slave(), pty.slave());
            term->present(hostile_screen(), {});
            switch (c.way) {
                // _exit skips the exit handlers, which leaves the destructor as the one thing that
                // can have restored the terminal.
                case Way::Destructor: delete term; ::_exit(0);
                case Way::Exit: std::exit(3);
                case Way::Signal: ::kill(::getpid(), SIGTERM); break;
                case Way::IgnoredRequest:
                    // The first SIGHUP is only noted as a request, which the child never acts on.
                    // The second must end the process, and the parent expects death by SIGHUP.
                    accept_termination_requests(true);
                    ::kill(::getpid(), SIGHUP);
                    ::kill(::getpid(), SIGHUP);
                    break;
                case Way::Terminate:  // an exception nobody catches ends in std::terminate
                    // Thrown on a thread of its own because GoogleTest catches exceptions that
                    // leave a test body, and then std::terminate would not be reached.
                    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
                    break;
                case Way::Abort: std::abort();
                case Way::Stop:
                    ::kill(::getpid(), SIGTSTP);
                    term->read_key(100);  // repaints after the resume
                    delete term;
                    ::_exit(0);
            }
            ::_exit(99);
        }
        int status = 0;
        bool stopped_seen = false;
        for (;;) {
            // WUNTRACED makes waitpid report a stop as well as an end. The Stop case therefore
            // passes here twice, the other cases once.
            pid_t r = ::waitpid(pid, &status, WUNTRACED);
            ASSERT_EQ(r, pid) << c.name;
            if (WIFSTOPPED(status)) {
                // Stopped: the terminal must be the shell's meanwhile.
                stopped_seen = true;
                termios during{};
                ::tcgetattr(pty.slave(), &during);
                EXPECT_TRUE(same_modes(before, during)) << c.name;
                std::string out = pty.output_with(LEAVE_ALT);
                EXPECT_GT(out.rfind(LEAVE_ALT), out.rfind(ENTER_ALT)) << c.name;
                // What the checks after the loop find was then written after the child went on,
                // not before it stopped.
                pty.forget_output();
                ::kill(pid, SIGCONT);
                continue;
            }
            break;
        }
        // The status has to match the way out: a handled signal must still show as the cause of
        // death. Exit code 99 means the child outlived its case, and it matches none of these.
        switch (c.way) {
            case Way::Destructor: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name; break;
            case Way::Exit: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name; break;
            case Way::Signal: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.name; break;
            case Way::IgnoredRequest: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << c.name; break;
            case Way::Terminate:
            case Way::Abort: EXPECT_TRUE(WIFSIGNALED(status)) << c.name; break;
            case Way::Stop: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name; break;
        }
        if (c.way == Way::Stop) {
            EXPECT_TRUE(stopped_seen) << "the child did not stop";
            std::string out = pty.output_with(LEAVE_ALT);
            EXPECT_NE(out.find(ENTER_ALT), std::string::npos) << "taken over again";
            EXPECT_NE(out.find("HELLO"), std::string::npos) << "repainted";
        }
        std::string out = pty.output_with(LEAVE_ALT);
        // rfind gives npos, the largest value, when nothing is found, so the order check below
        // would pass without any switch back. This line rules that out.
        EXPECT_NE(out.rfind(LEAVE_ALT), std::string::npos) << c.name;
        EXPECT_GT(out.rfind(LEAVE_ALT), out.rfind(ENTER_ALT)) << c.name;
        termios after{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
        EXPECT_TRUE(same_modes(before, after)) << c.name;
    }
}
