#include "platform/curses_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal_renderer.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_signals_internal.h"
#include "platform/terminal_terminfo.h"

namespace tarnik::platform {
namespace {

// How long the bytes after an ESC may take to arrive before the ESC counts as the Esc key.
// Terminals send a key's sequence in one burst; 25 ms is far below what a person notices.
constexpr long ESC_WAIT_MS = 25;
// How long to wait for the terminal's answer when measuring the width of "─".
// How long start-up waits for the answer to the width probe, and how long a later answer is
// still taken.
constexpr long PROBE_WAIT_MS = 20;
constexpr long PROBE_LATE_MS = 5000;

// Everything the signal handlers touch: plain data, written before the handlers are
// installed, read by async-signal-safe code only (write, tcsetattr, sigaction, raise).
struct AsyncState {
    // Tells the continue and stop handlers whether they may take the terminal back; active tells
    // async_leave whether there is anything to undo.
    volatile std::sig_atomic_t owned = 0;   // a CursesTerminal holds the terminal
    volatile std::sig_atomic_t active = 0;  // the terminal is in our mode right now
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    int in_fd = 0;
    int out_fd = 1;
    termios saved{};
    termios raw{};
    // Fixed arrays with a length, because a signal handler may neither allocate memory nor use a
    // std::string that is being changed.
    char enter[512] = {};
    std::size_t enter_len = 0;
    char leave[512] = {};
    std::size_t leave_len = 0;
    int wake_read = -1;
    int wake_write = -1;
};
AsyncState g;

constexpr int HANDLED[] = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH,
                           SIGSEGV, SIGBUS, SIGFPE, SIGILL,  SIGABRT};
struct sigaction g_old[NSIG];
std::terminate_handler g_old_terminate = nullptr;
bool g_atexit_registered = false;

// Keeps writing until all bytes are out: a short write moves on, EINTR repeats, and EAGAIN waits
// up to 100 ms for room before the next try. Only async-signal-safe calls are used, since handlers
// come through here.
void write_fully(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pf{fd, POLLOUT, 0};
            ::poll(&pf, 1, 100);
        } else {
            return;  // the terminal is gone; nothing more to do
        }
    }
}

void async_leave() {
    if (!g.active) return;
    // Cleared before the writing starts, so a handler that cuts in, or a later call at exit, does
    // not send the leaving sequence twice.
    g.active = 0;
    write_fully(g.out_fd, g.leave, g.leave_len);
    ::tcsetattr(g.in_fd, TCSADRAIN, &g.saved);
}

void async_enter() {
    ::tcsetattr(g.in_fd, TCSADRAIN, &g.raw);
    write_fully(g.out_fd, g.enter, g.enter_len);
    g.active = 1;
}

// The pipe does not block, so this cannot hang a handler. If the pipe is full the byte is lost
// without harm: the reader has plenty to wake it already.
void wake() {
    if (g.wake_write >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t r = ::write(g.wake_write, &c, 1);
    }
}

// Ends the process by the signal itself, so the parent sees the true cause. A signal is blocked
// while its own handler runs, so it must be unblocked for raise to take effect here. The exit code
// is a fallback: 128 + 15 = 143 for SIGTERM.
void die_by(int sig) {
    async_leave();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// The first request is passed to the program when it listens for one; a second one ends the
// process at once, so a program that hangs can still be stopped.
void on_termination_signal(int sig) {
    int saved_errno = errno;
    if (termination_requests_accepted() && !termination_requested())
        request_termination(sig);  // the program leaves through its exit path
    else die_by(sig);              // nobody listens, or the first request was ignored
    errno = saved_errno;
}

void install(int sig, void (*handler)(int));

// Gives the terminal back, then stops the process with the default action, which has to be
// installed and unblocked for that moment. Execution goes on behind the raise when the process is
// continued.
void on_stop_signal(int) {
    int saved_errno = errno;
    async_leave();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    ::sigprocmask(SIG_BLOCK, &s, nullptr);
    // Without this the default action would stay in force, and the next stop would leave the shell
    // with a terminal in raw mode.
    install(SIGTSTP, on_stop_signal);
    // The system does not stop an orphaned process group; nor does SIGCONT always come
    // before this point. Either way the terminal is ours again from here.
    if (g.owned && !g.active) {
        async_enter();
        g.continued = 1;
        wake();
    }
    errno = saved_errno;
}

// Takes the terminal only while it is owned, so a process continued after suspend() does not
// disturb the program using it. Repainting is left to service(), since rendering is not
// async-signal-safe.
void on_continue_signal(int) {
    int saved_errno = errno;
    if (g.owned) {
        g.active = 0;
        async_enter();  // also after a stop we did not see (SIGSTOP): the shell may have
                        // changed the terminal meanwhile
        g.continued = 1;
        wake();
    }
    errno = saved_errno;
}

void on_resize_signal(int) {
    int saved_errno = errno;
    g.resized = 1;
    wake();
    errno = saved_errno;
}

// The raised signal stays pending while this handler runs, as it is blocked here, and reaches the
// previous action on return. The terminal is restored first because that action may not come back.
void on_fatal_signal(int sig) {
    int saved_errno = errno;
    async_leave();
    // Hand the signal on to whoever had it before (the default action, or a sanitizer).
    ::sigaction(sig, &g_old[sig], nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // The other non-fatal signals are held during a handler, so these handlers do not interrupt
    // one another. The fatal ones are left out, so a crash inside a handler is still caught.
    for (int s : HANDLED)
        if (s != SIGSEGV && s != SIGBUS && s != SIGFPE && s != SIGILL && s != SIGABRT) sigaddset(&sa.sa_mask, s);
    // Restarts interrupted reads and writes. poll is not restarted and returns EINTR, which the
    // loops below expect.
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

void install_handlers() {
    // All previous actions are saved before the first handler goes in, since on_fatal_signal reads
    // g_old as soon as it can run.
    for (int s : HANDLED) ::sigaction(s, nullptr, &g_old[s]);
    install(SIGTERM, on_termination_signal);
    install(SIGHUP, on_termination_signal);
    install(SIGINT, on_termination_signal);
    install(SIGTSTP, on_stop_signal);
    install(SIGCONT, on_continue_signal);
    install(SIGWINCH, on_resize_signal);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(s, on_fatal_signal);
}

void restore_handlers() {
    for (int s : HANDLED) ::sigaction(s, &g_old[s], nullptr);
}

void at_exit_restore() { async_leave(); }

void on_terminate() {
    // Leaving first lets the message of the previous terminate handler appear on the normal
    // screen.
    async_leave();
    if (g_old_terminate) g_old_terminate();
    std::abort();
}

// Signals held back while a block of output is written, so a stop or a leave never cuts an
// escape sequence in two.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t s;
        sigemptyset(&s);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&s, sig);
        ::sigprocmask(SIG_BLOCK, &s, &old_);
    }
    // Puts back the mask found at the start instead of unblocking the signals, so these objects
    // can be nested and used where a signal was already held.
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Monotonic time, so setting the system clock neither stretches nor cuts a key timeout.
long now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

termios make_raw(const termios& t) {
    termios r = t;
    // No break, parity or CR/LF translation on input; flow control off (CTRL+S / CTRL+Q are keys).
    r.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    // Without output processing a newline no longer returns the cursor to the first column; the
    // output has to position it itself.
    r.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // No echo, no line editing, no signals from CTRL keys.
    r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    r.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    r.c_cflag |= CS8;
    // A read returns as soon as one byte is there and has no timer of its own; read_key does the
    // timing with poll.
    r.c_cc[VMIN] = 1;
    r.c_cc[VTIME] = 0;
    return r;
}

// Cuts s at cap and adds no terminating zero; the length in len is what the handlers go by.
void copy_fixed(char* dst, std::size_t cap, std::size_t& len, const std::string& s) {
    len = s.size() < cap ? s.size() : cap;
    std::memcpy(dst, s.data(), len);
}

std::string cap_or(const char* name, const char* fallback) {
    std::string s = terminfo::str(name);
    return s.empty() ? std::string(fallback) : s;
}

// Starts from the ANSI set and replaces what terminfo describes. Missing basic sequences fall back
// to ANSI ones, while blink and underline are left empty when the terminal has none.
TerminalCaps caps_from_terminfo() {
    TerminalCaps c = TerminalCaps::ansi();
    c.move = [](int row, int col) { return terminfo::param("cup", row, col); };
    c.clear = cap_or("clear", "\x1b[H\x1b[2J");
    c.sgr0 = cap_or("sgr0", "\x1b[0m");
    c.reverse = cap_or("rev", "\x1b[7m");
    c.blink = terminfo::str("blink");
    c.underline = terminfo::str("smul");
    int colours = terminfo::num("colors");
    bool has_setaf = !terminfo::str("setaf").empty();
    c.colour = colours >= 8 && has_setaf;
    if (c.colour) {
        // With 16 or more colours the bright half is taken: 1 becomes 9 and 7 becomes 15, while 0
        // stays black.
        for (int i = 0; i < 8; ++i) c.foreground[i] = terminfo::param("setaf", colours >= 16 && i != 0 ? i + 8 : i);
        c.background_black = terminfo::param("setab", 0);
    }
    std::string cnorm = cap_or("cnorm", "\x1b[?25h");
    c.cursor_hidden = cap_or("civis", "");
    std::string ss = terminfo::str("Ss");  // DECSCUSR, where the terminal describes it
    if (!ss.empty()) {
        c.cursor_overwrite = cnorm + terminfo::param("Ss", 2);  // steady block
        c.cursor_insert = cnorm + terminfo::param("Ss", 6);     // steady bar
    } else {
        // Without a shape sequence the insert cursor differs only if the terminal has cvvis;
        // otherwise both modes look alike.
        c.cursor_overwrite = cnorm;
        std::string cvvis = terminfo::str("cvvis");
        c.cursor_insert = cvvis.empty() ? cnorm : cnorm + cvvis;
    }
    return c;
}

void add_terminfo_keys(KeyDecoder& d) {
    using namespace keycode;
    static const char* const FKEYS[10] = {"kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10"};
    for (int i = 0; i < 10; ++i) d.add_sequence(terminfo::str(FKEYS[i]), {F[i], false});
    const struct {
        const char* cap;
        std::uint8_t code;
    } EDIT[] = {{"kcuu1", UP},  {"kcud1", DOWN}, {"kcub1", LEFT}, {"kcuf1", RIGHT}, {"khome", HOME_CLR},
                {"kend", HELP}, {"kich1", INS},  {"kdch1", DEL},  {"kpp", ROLL_UP}, {"knp", ROLL_DOWN}};
    for (const auto& e : EDIT) d.add_sequence(terminfo::str(e.cap), {e.code, false});
}

}  // namespace

struct CursesTerminal::Impl {
    explicit Impl(TerminalCaps caps) : renderer(std::move(caps)) {}
    TerminalRenderer renderer;
    KeyDecoder decoder;
    // Copy of the last screen presented, so that a repaint after a resize or resume needs nothing
    // from the caller.
    ScreenCells last_screen{};
    CursorState last_cursor{};
    bool have_screen = false;
    int rows = SCREEN_ROWS, cols = SCREEN_COLS;
    bool too_small = false;
    // Monotonic milliseconds at which input last left the decoder with an unfinished sequence;
    // valid only while decoder.waiting() is true.
    long waiting_since = 0;
    std::string bell;

    void out(const std::string& s) {
        if (s.empty() || !g.active) return;
        SignalsHeld held;
        write_fully(g.out_fd, s.data(), s.size());
    }
    void query_size() {
        winsize ws{};
        if (::ioctl(g.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
        }
        too_small = rows < SCREEN_ROWS || cols < SCREEN_COLS;
    }
    void repaint() {
        renderer.invalidate();
        if (too_small) out(renderer.render_too_small(rows, cols));
        else if (have_screen) out(renderer.render(last_screen, last_cursor));
        else out(renderer.caps().clear);
    }
    // Resize and resume, as the signal handlers reported them.
    void service() {
        if (g.continued || g.resized) {
            g.continued = 0;
            g.resized = 0;
            query_size();
            repaint();
        }
    }
    // ESC or CTRL+C on the size message: the program ends through its usual way out, as on
    // an interrupt signal (files closed, terminal restored).
    std::optional<KeyEvent> quit_while_too_small() {
        decoder.clear();
        if (!termination_requests_accepted()) die_by(SIGINT);
        request_termination(SIGINT);
        return std::nullopt;
    }
    void drain_wake() {
        char buf[64];
        while (::read(g.wake_read, buf, sizeof buf) > 0) {}
    }
    // Measures how wide the terminal draws "─" with a cursor position report. The probe is
    // written on the last row, so that its answer (ESC [ row ; col R) can never be taken for
    // F3 with a modifier (always row 1). A terminal that answers at once is waited for a
    // moment; one that answers late is heard in read_key, which then redraws the screen; one
    // that never answers costs no more than that moment. Keys typed early stay for the decoder.
    void probe_ambiguous_width() {
        const char* env = std::getenv("TARNIK_AMBIGUOUS");
        if (env && std::strcmp(env, "wide") == 0) {
            renderer.set_ambiguous_wide(true);
            return;
        }
        if (env && std::strcmp(env, "narrow") == 0) return;
        if (rows < 2) return;
        out("\x1b[" + std::to_string(rows) + ";1H\xE2\x94\x80\x1b[6n");
        probe_until = now_ms() + PROBE_LATE_MS;
        const long until = now_ms() + PROBE_WAIT_MS;
        for (;;) {
            long left = until - now_ms();
            if (left <= 0) break;
            pollfd pf{g.in_fd, POLLIN, 0};
            int r = ::poll(&pf, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            char buf[64];
            ssize_t n = ::read(g.in_fd, buf, sizeof buf);
            if (n <= 0) break;
            decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            if (decoder.waiting()) waiting_since = now_ms();
            if (take_width_answer()) break;
        }
        out("\r" + renderer.caps().clear);
    }
    // The probe's answer, when the decoder has seen it: true once it came. A late answer that
    // says the terminal draws "─" wide redraws what is on the screen.
    bool take_width_answer() {
        std::optional<int> col = decoder.take_position_column();
        if (!col || probe_until == 0) return false;
        bool late = have_screen;
        probe_until = 0;
        if (*col == 3) {
            renderer.set_ambiguous_wide(true);
            if (late) repaint();
        }
        return true;
    }
    long probe_until = 0;  // until when an answer to the width probe is still taken
};

// The steps that can be refused come first, while the terminal is unchanged. Then g is filled, the
// handlers are installed, and only after that is the mode switched, so a signal during raw mode
// finds everything it needs to undo it.
CursesTerminal::CursesTerminal(int in_fd, int out_fd) {
    if (g.owned) throw std::runtime_error("terminal already taken over");
    if (!::isatty(in_fd) || !::isatty(out_fd)) throw std::runtime_error("not a terminal");
    std::string error;
    if (!terminfo::load(out_fd, error)) throw std::runtime_error(error);
    if (terminfo::str("cup").empty()) {
        // The destructor does not run for a constructor that throws, so terminfo has to be
        // unloaded here and at the throws below.
        terminfo::unload();
        throw std::runtime_error("terminal cannot address the cursor");
    }
    impl_ = std::make_unique<Impl>(caps_from_terminfo());
    add_terminfo_keys(impl_->decoder);
    impl_->bell = cap_or("bel", "\a");

    std::string enter = terminfo::str("smcup") + terminfo::str("smkx") + impl_->renderer.caps().cursor_hidden;
    // Undoes the entering sequence: attributes, cursor and its shape, keypad mode and at last the
    // alternate screen.
    std::string leave = cap_or("sgr0", "\x1b[0m") + cap_or("cnorm", "\x1b[?25h") + terminfo::str("Se") +
                        terminfo::str("rmkx") + terminfo::str("rmcup");

    termios saved{};
    if (::tcgetattr(in_fd, &saved) != 0) {
        terminfo::unload();
        throw std::runtime_error("cannot read the terminal's settings");
    }
    int pipefd[2];
    // Non-blocking for both ends: wake() must not hang in a handler, and drain_wake() stops when
    // the pipe is empty. Close-on-exec keeps the pipe out of programs started from here.
    if (::pipe2(pipefd, O_NONBLOCK | O_CLOEXEC) != 0) {
        terminfo::unload();
        throw std::runtime_error("cannot create the wake-up pipe");
    }
    g.in_fd = in_fd;
    g.out_fd = out_fd;
    g.saved = saved;
    g.raw = make_raw(saved);
    copy_fixed(g.enter, sizeof g.enter, g.enter_len, enter);
    copy_fixed(g.leave, sizeof g.leave, g.leave_len, leave);
    g.wake_read = pipefd[0];
    g.wake_write = pipefd[1];
    g.resized = 0;
    g.continued = 0;

    install_handlers();
    detail::set_termination_waker(wake);
    // An atexit function cannot be withdrawn, so it is registered once per process, however many
    // terminals are created one after another.
    if (!g_atexit_registered) {
        std::atexit(at_exit_restore);
        g_atexit_registered = true;
    }
    g_old_terminate = std::set_terminate(on_terminate);

    {
        // Holds the signals so that no handler sees owned set while the terminal is still in its
        // old mode.
        SignalsHeld held;
        g.owned = 1;
        async_enter();
    }
    impl_->query_size();
    // Needs raw mode, or the answer would be echoed and held back until a newline; it must also
    // come before the first repaint, which depends on the width.
    impl_->probe_ambiguous_width();
    impl_->repaint();
}

CursesTerminal::~CursesTerminal() {
    {
        SignalsHeld held;
        // Cleared before leaving, so a SIGCONT delivered once the signals are released does not
        // take the terminal again.
        g.owned = 0;
        async_leave();
    }
    std::set_terminate(g_old_terminate);
    detail::set_termination_waker(nullptr);
    // The handlers go before the pipe is closed; otherwise wake() could write to a descriptor
    // number that has been reused.
    restore_handlers();
    ::close(g.wake_read);
    ::close(g.wake_write);
    g.wake_read = g.wake_write = -1;
    terminfo::unload();
}

void CursesTerminal::present(const ScreenCells& screen, const CursorState& cursor) {
    impl_->service();
    // Stored even when the terminal is too small, so repaint() can show the current screen once it
    // has been enlarged.
    impl_->last_screen = screen;
    impl_->last_cursor = cursor;
    impl_->have_screen = true;
    if (impl_->too_small) return;  // the message stays until the terminal is large enough
    impl_->out(impl_->renderer.render(screen, cursor));
}

std::optional<KeyEvent> CursesTerminal::read_key(int timeout_ms) {
    Impl& m = *impl_;
    const long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        m.service();
        if (termination_requested()) return std::nullopt;
        if (auto k = m.decoder.next()) {
            // The screen cannot be seen: typed keys are dropped, but ESC leaves the program.
            if (m.too_small) {
                if (k->code == keycode::ESC) return m.quit_while_too_small();
                continue;
            }
            return k;
        }
        long now = now_ms();
        if (m.decoder.waiting() && now - m.waiting_since >= ESC_WAIT_MS) {
            m.decoder.expire();
            continue;
        }
        long wait = deadline < 0 ? -1 : (deadline > now ? deadline - now : 0);
        if (m.decoder.waiting()) {
            long esc_left = ESC_WAIT_MS - (now - m.waiting_since);
            if (wait < 0 || esc_left < wait) wait = esc_left;
        }
        pollfd fds[2] = {{g.in_fd, POLLIN, 0}, {g.wake_read, POLLIN, 0}};
        int r = ::poll(fds, 2, static_cast<int>(wait));
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (r == 0) {
            now = now_ms();
            if (m.decoder.waiting() && now - m.waiting_since >= ESC_WAIT_MS) continue;
            if (deadline >= 0 && now >= deadline) return std::nullopt;
            continue;
        }
        if (fds[1].revents & POLLIN) m.drain_wake();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[256];
            ssize_t n = ::read(g.in_fd, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                // The terminal went away: as a hang-up signal would have said.
                if (!termination_requests_accepted()) die_by(SIGHUP);
                request_termination(SIGHUP);
                return std::nullopt;
            }
            // CTRL+C (a byte of its own, never inside a key's sequence) leaves too.
            if (m.too_small && std::memchr(buf, 0x03, static_cast<std::size_t>(n))) return m.quit_while_too_small();
            m.decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            if (m.decoder.waiting()) m.waiting_since = now_ms();
            if (m.probe_until != 0) {
                if (now_ms() > m.probe_until) m.probe_until = 0;
                else m.take_width_answer();
            }
            if (m.decoder.take_rejected() > 0) bell();
        }
    }
}

void CursesTerminal::bell() { impl_->out(impl_->bell); }

// The handlers stay installed; with owned cleared they leave the terminal alone until resume().
void CursesTerminal::suspend() {
    SignalsHeld held;
    g.owned = 0;
    async_leave();
}

void CursesTerminal::resume() {
    {
        SignalsHeld held;
        g.owned = 1;
        async_enter();
    }
    // The window may have changed size and its contents may have been overwritten meanwhile, so it
    // is measured again and painted in full.
    impl_->query_size();
    impl_->repaint();
}

int CursesTerminal::rows() const { return impl_->rows; }
int CursesTerminal::cols() const { return impl_->cols; }

}  // namespace tarnik::platform
