/*
 * Runs a conversion on the plain terminal, with a console object through which the conversion
 * reports progress, shows messages, asks about replacing files and learns that it should stop.
 * Signals reach it by way of process-wide variables: the handler notes the first one, and the
 * console looks at the note between its other work. Because those variables hold the state of a
 * single console, only one may exist at a time. Its constructor installs the handlers and its
 * destructor puts the old ones back, before the outcome is reported.
 */
#include "app/convert_terminal.h"

#include "platform/plain_terminal.h"

#include <csignal>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace tarnik {

namespace {

constexpr long PROGRESS_INTERVAL_MS = 100;
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler may touch: the request flag and the terminal state to put back
// when a second signal ends the process at once.
volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_restore_fd = -1;
termios g_restore_state{};
// One entry for each of STOP_SIGNALS, by the same index; a further signal needs a larger array.
struct sigaction g_old_actions[3];

// Runs as a signal handler, so it may call only functions that POSIX allows there. A second
// signal, of the same kind or another, restores the default action and raises it again, so the
// process ends by that signal once the handler returns.
void on_stop_signal(int sig) {
    if (g_stop_signal == 0) {
        g_stop_signal = sig;
        return;
    }
    // The conversion did not get to stop: end now, with the terminal as it was.
    if (g_restore_fd >= 0) ::tcsetattr(g_restore_fd, TCSANOW, &g_restore_state);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

long monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

bool is_tty(std::FILE* f) { return f && ::isatty(::fileno(f)); }

void write_all(std::FILE* f, const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
}

}  // namespace

// Filters the bytes before the conversion to UTF-8. The second byte of a Shift-JIS character is
// 0x40 or above, so these tests cannot hit half a character. "A\r\nB\a" becomes "A\nB" before it
// is converted.
std::string convert_terminal_text(std::string_view sjis) {
    std::string plain;
    plain.reserve(sjis.size());
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const char c = sjis[i];
        if (c == '\a') continue;
        if (c == '\r' && i + 1 < sjis.size() && sjis[i + 1] == '\n') continue;
        plain += c;
    }
    return platform::terminal_utf8(plain);
}

TerminalConvertConsole::TerminalConvertConsole(int in_fd, std::FILE* out, std::FILE* err)
    : input_(in_fd >= 0 && ::isatty(in_fd) ? in_fd : -1, 0),
      out_(out),
      err_(err),
      out_tty_(is_tty(out)),
      err_tty_(is_tty(err)) {
    if (input_.active()) {
        // The saved state is filled in before the descriptor, because the handler takes a
        // descriptor of 0 or more as the sign that the state can be used.
        g_restore_state = input_.saved();
        g_restore_fd = input_.fd();
    }
    g_stop_signal = 0;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(STOP_SIGNALS[i], &sa, &g_old_actions[i]);
    }
}

TerminalConvertConsole::~TerminalConvertConsole() {
    finish_progress();
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) ::sigaction(STOP_SIGNALS[i], &g_old_actions[i], nullptr);
    g_restore_fd = -1;  // input_ puts the terminal back as it ends
}

bool TerminalConvertConsole::stop_requested() {
    if (g_stop_signal != 0) return true;
    if (!input_.active()) return false;
    // The terminal is asked once a millisecond at most, not after every record: an ESC typed
    // meanwhile waits there for the next look.
    const long now = monotonic_ms();
    if (now == last_polled_ms_) return false;
    last_polled_ms_ = now;
    pollfd p{input_.fd(), POLLIN, 0};
    // A timeout of 0 means the conversion never waits here; the loop takes what has been typed and
    // returns as soon as an ESC counts.
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        unsigned char buf[64];
        const ssize_t n = ::read(input_.fd(), buf, sizeof buf);
        if (n <= 0) return false;
        // ESC on its own; the ESC that begins a cursor key's sequence does not count.
        for (ssize_t i = 0; i < n; ++i) {
            // A cursor key arrives as ESC followed by another byte such as "[" and is passed over.
            // An ESC at the end of what was read, or followed by a second ESC, stops the
            // conversion.
            if (buf[i] == 0x1B && (i + 1 == n || buf[i + 1] == 0x1B)) return true;
        }
    }
    return false;
}

void TerminalConvertConsole::progress(std::string_view text) {
    if (!out_tty_) return;
    last_progress_.assign(text);
    progress_pending_ = true;
    const long now = monotonic_ms();
    // The first text is shown at once, later ones at least 100 ms apart. With texts at 0, 40 and
    // 100 ms the second is never drawn; one still waiting at the end is shown by
    // end_progress_line.
    if (last_shown_ms_ < 0 || now - last_shown_ms_ >= PROGRESS_INTERVAL_MS) {
        show_progress();
        last_shown_ms_ = now;
    }
}

void TerminalConvertConsole::show_progress() {
    // In the place of row 23: one line rewritten in place, reverse yellow.
    write_all(out_, "\r\x1b[7;33m" + convert_terminal_text(last_progress_) + "\x1b[m\x1b[K");
    progress_pending_ = false;
    progress_line_ = true;
}

void TerminalConvertConsole::end_progress_line() {
    if (progress_pending_) show_progress();
    if (progress_line_) write_all(out_, "\n");
    progress_line_ = false;
}

void TerminalConvertConsole::finish_progress() {
    if (out_tty_) end_progress_line();
}

void TerminalConvertConsole::message(std::string_view text) {
    finish_progress();
    std::string shown = convert_terminal_text(text);
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    // The bell is looked for in the original text, since the conversion has dropped it, and rings
    // once however many the text holds.
    if (err_tty_ && text.find('\a') != std::string_view::npos) shown += '\a';
    write_all(err_, shown);
}

bool TerminalConvertConsole::replace_allowed(const std::string& path) {
    if (replace_) return true;
    if (!input_.active()) return false;
    finish_progress();
    write_all(err_, "tarnik: " + platform::terminal_safe_name(path) + " " +
                        convert_terminal_text("は既にあります。置き換えますか？ y/n : "));
    for (;;) {
        pollfd p{input_.fd(), POLLIN, 0};
        // The wait is cut into 200 ms pieces so that a signal arriving just before poll is still
        // noticed. The flag is tested before the result, because an interrupted poll returns an
        // error.
        const int r = ::poll(&p, 1, 200);
        if (g_stop_signal != 0) break;
        if (r <= 0) continue;
        unsigned char c = 0;
        if (::read(input_.fd(), &c, 1) != 1) break;
        write_all(err_, std::string(1, static_cast<char>(c >= 0x20 && c < 0x7F ? c : ' ')) + "\n");
        return c == 'y' || c == 'Y';
    }
    write_all(err_, "\n");
    return false;
}

int run_conversion(const ConvertRequest& req, std::FILE* out, std::FILE* err) {
    ConvertOutcome o;
    {
        TerminalConvertConsole console(STDIN_FILENO, out, err);
        console.allow_replace(req.replace);
        o = convert_run(req, console);
        console.finish_progress();
    }
    if (o.end == ConvertEnd::Done) return 0;
    std::string line = "tarnik: " + convert_terminal_text(convert_outcome_text(o));
    if (!o.path.empty()) line += " (" + platform::terminal_safe_name(o.path) + ")";
    line += '\n';
    write_all(err, line);
    // The flag outlives the console, so it can still be read here. SIGINT (2) gives 130; a stop by
    // ESC leaves the flag at 0 and returns the outcome's own code.
    if (o.end == ConvertEnd::Stopped && g_stop_signal != 0) return 128 + g_stop_signal;
    return o.exit_code;
}

}  // namespace tarnik
