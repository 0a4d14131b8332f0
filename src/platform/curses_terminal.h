// The real terminal: renders the 80x25 screen model on a UTF-8 terminal (terminfo from
// ncursesw for the control strings) and decodes its keys into KeyCode bytes.
//
// Construction takes the terminal over: raw mode (no echo, no line editing, no signals from
// CTRL keys, no CR/LF translation, flow control off so CTRL+S / CTRL+Q arrive), alternate
// screen, keypad transmit mode. Destruction puts it back exactly as it was (the termios saved
// at start). The same restoring runs on exit(), std::terminate, fatal signals, SIGTERM /
// SIGHUP / SIGINT (see terminal_signals.h) and around a stop by SIGTSTP; SIGCONT takes the
// terminal over again and repaints everything, and so does a resize. A terminal smaller than
// 80x25 shows a short message instead of the screen and drops keys until it is large enough.
//
// Only one CursesTerminal may exist at a time (the signal handlers are process-wide).
#pragma once

#include <memory>
#include <optional>

#include "platform/terminal_device.h"

namespace tarnik::platform {

class CursesTerminal final : public TerminalDevice {
public:
    // in_fd / out_fd: the terminal to take over (normally stdin and stdout). Throws
    // std::runtime_error when they are not a terminal or TERM is unusable.
    explicit CursesTerminal(int in_fd = 0, int out_fd = 1);
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void present(const ScreenCells& screen, const CursorState& cursor) override;
    // Returns nullopt on timeout, and at once while a termination request is pending.
    std::optional<KeyEvent> read_key(int timeout_ms) override;
    void bell() override;

    // Hands the terminal back for a while (a shell escape) and takes it over again; the next
    // present() repaints everything.
    void suspend();
    void resume();

    // Current terminal size in cells (rows, cols).
    int rows() const;
    int cols() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnik::platform
