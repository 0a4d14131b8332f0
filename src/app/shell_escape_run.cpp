/*
 * Starts the user's shell on one command line, waits for it, and lends it the terminal meanwhile.
 * The caller gets a terminal object for its device, calls hand_over, runs the command, prompts
 * only if the shell started, and then calls take_back. A curses terminal is really suspended, so
 * its prompt and key use the plain file descriptors; other devices stay with the console driver.
 */
#include "app/shell_escape_run.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/curses_terminal.h"
#include "platform/plain_terminal.h"
#include "platform/terminal_signals.h"

extern char** environ;

namespace tarnik {

namespace {

class SpawnAttributes {
public:
    // Ignored signals stay ignored across exec, so without this reset the child would inherit the
    // SIGINT and SIGQUIT that run_shell_command ignores, and Ctrl-C could not stop it.
    SpawnAttributes() {
        ::posix_spawnattr_init(&attr_);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGTERM, SIGHUP, SIGWINCH,
                        SIGCONT, SIGALRM, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, sig);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attr_, &defaults);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// The real terminal: suspended for the child, the prompt and the key on the plain terminal.
class SuspendedTerminal final : public ShellTerminal {
public:
    explicit SuspendedTerminal(platform::CursesTerminal& t) : terminal_(t) {}
    void hand_over() override {
        terminal_.suspend();
        suspended_ = true;
    }
    void prompt_and_wait(std::string_view sequence) override {
        write_all(sequence);
        wait_for_key();
        write_all("\r\n");
    }
    // The flag makes a second call harmless: the destructor calls this too, so the terminal is
    // resumed even when an exception skips the explicit call.
    void take_back() override {
        if (!suspended_) return;
        suspended_ = false;
        terminal_.resume();
    }
    ~SuspendedTerminal() override { take_back(); }

private:
    static void write_all(std::string_view s) {
        // A write may accept only part of the text, so the rest is sent again; an error other than
        // an interruption drops it.
        while (!s.empty()) {
            ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            s.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // One key without echo; what else the key sent (an escape sequence) is discarded.
    static void wait_for_key() {
        platform::RawInput raw(STDIN_FILENO, 1);
        for (;;) {
            // Checked at least about every 200 ms, thanks to the poll timeout, so a termination
            // request ends the wait even when no key is pressed.
            if (platform::termination_requested()) break;
            pollfd pf{STDIN_FILENO, POLLIN, 0};
            int r = ::poll(&pf, 1, 200);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (pf.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
            if (r == 0) continue;
            char c;
            ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        // An arrow key may send three bytes, such as ESC [ A, and only the first was read; the
        // others would otherwise reach the command box as typing.
        raw.discard_typed();
    }

    platform::CursesTerminal& terminal_;
    bool suspended_ = false;
};

// Any other device: the screen model stays, the prompt goes through the console driver.
class ConsoleTerminal final : public ShellTerminal {
public:
    void hand_over() override { console_flush(); }
    void prompt_and_wait(std::string_view sequence) override {
        console_write(sequence);
        read_key();
    }
    void take_back() override {}
};

}  // namespace

std::string user_shell() {
    const char* shell = std::getenv("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}

CommandOutcome run_shell_command(const std::string& shell, const std::string& command) {
    CommandOutcome outcome;
    // Declared before the spawn and destroyed on return, so it covers the whole wait.
    platform::IgnoredSignals ignored{SIGINT, SIGQUIT};  // the child gets the keyboard signals
    SpawnAttributes attributes;
    std::string arg0 = shell, dash_c = "-c", line = command;
    char* argv[] = {arg0.data(), dash_c.data(), line.data(), nullptr};
    pid_t pid = 0;
    // Non-zero means that the shell itself did not start. A command the shell cannot find still
    // counts as started and shows up only in the wait status, usually as exit code 127.
    if (::posix_spawnp(&pid, shell.c_str(), nullptr, attributes.get(), argv, environ) != 0) return outcome;
    outcome.started = true;
    int status = 0;
    // A signal handled here can interrupt the wait; giving up then would take the terminal back
    // while the child still uses it.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    outcome.status = status;
    return outcome;
}

// The result keeps a reference to a curses device, so the device must outlive it.
std::unique_ptr<ShellTerminal> shell_terminal_for(platform::TerminalDevice& device) {
    if (auto* real = dynamic_cast<platform::CursesTerminal*>(&device))
        return std::make_unique<SuspendedTerminal>(*real);
    return std::make_unique<ConsoleTerminal>();
}

}  // namespace tarnik
