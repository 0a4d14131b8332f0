// The console: the one logical 80x25 screen every screen of the system draws on, the console
// state that goes with it (default attribute, monochrome, scroll region, cursor, the escape
// interpreter of console_write) and the keyboard state (shift of the last key, idle hook).
//
// The application creates one Console over its terminal device; the free functions of
// screen.h, keyboard.h and boxes.h act on the current one. Tests create a fresh Console per
// test (tests/support/headless_console.h). The screen model is the truth: the terminal only
// shows it, and is brought up to date by console_flush() and before every key wait.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "platform/screen_cells.h"
#include "platform/terminal_device.h"
#include "console/palette.h"

namespace tarnik {

// The rectangle (inclusive, 1-based) that scrolling and clear_region act on.
struct ScrollRegion {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Thrown out of a key wait when the process has been asked to end (SIGTERM, SIGHUP, ...):
// the main loop catches it and leaves through the ordinary exit path.
struct StopRequested : std::runtime_error {
    StopRequested() : std::runtime_error("stop requested") {}
};

constexpr std::uint8_t ATTR_NORMAL = palette::WHITE;  // white, the default attribute and the blank cell

class Console {
public:
    // Becomes the current console until destroyed (the previous one comes back then).
    explicit Console(platform::TerminalDevice& device);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    platform::TerminalDevice& device() { return device_; }
    platform::ScreenCells& screen() { return screen_; }
    const platform::ScreenCells& screen() const { return screen_; }
    platform::CursorState& cursor() { return cursor_; }
    const platform::CursorState& cursor() const { return cursor_; }

    // Console state.
    std::uint8_t default_attr = ATTR_NORMAL;  // used when a caller passes attribute 0
    bool monochrome = false;                  // colour bits forced to white on output
    ScrollRegion region{};

    // State of console_write: the attribute set by colour sequences and whether the console's
    // own function-key line is shown ("\e[>1h" hides it).
    std::uint8_t write_attr = ATTR_NORMAL;
    bool function_key_line_shown = true;

    // Keyboard state.
    bool last_shift = false;  // SHIFT carried by the last key read
    // Called about every IDLE_INTERVAL_MS while a key wait finds no key (the top-line clock).
    std::function<void()> idle_hook;
    // Asked on every idle moment of a key wait; true ends the wait with StopRequested (so does
    // a pending platform::termination_requested()).
    std::function<bool()> stop_check;
    static constexpr int IDLE_INTERVAL_MS = 200;
    // Sleeps without reading keys (pause_seconds); the real sleep unless a test replaced it.
    std::function<void(int ms)> sleep_ms;

    // The escape-sequence parser of console_write keeps its state across calls.
    struct EscapeParser {
        int state = 0;  // 0 plain text, else inside a sequence
        char buf[16] = {};
        int len = 0;
        int pending_lead = -1;  // a Shift-JIS lead byte waiting for its trail byte
    } escape;

    // Shows the screen model on the terminal now, when it changed since the last present
    // (an unchanged model is not sent again).
    void present();
    // present(), but only when the last present is at least PRESENT_INTERVAL_MS ago: a loop that
    // polls the keyboard between two lines of work keeps the screen alive without paying for a
    // redraw each time.
    void present_if_due();
    static constexpr int PRESENT_INTERVAL_MS = 100;

    // The current console; throws std::logic_error when none exists.
    static Console& current();
    static bool exists();

private:
    platform::TerminalDevice& device_;
    platform::ScreenCells screen_{};
    platform::CursorState cursor_{};
    // What the last present sent (nothing yet when presented_ is false), and when.
    platform::ScreenCells shown_{};
    platform::CursorState shown_cursor_{};
    bool presented_ = false;
    std::int64_t presented_at_us_ = 0;
    Console* previous_ = nullptr;
};

inline Console& console() { return Console::current(); }

}  // namespace tarnik
