/*
 * Tracks the current console and sends its screen model to the device only when cells or cursor
 * differ from the copy last sent. Consoles nest through previous_, a plain pointer, so they must
 * be destroyed in reverse order of creation.
 */
#include "console/console.h"

#include "platform/clock.h"

namespace tarnik {

namespace {
Console* current_console = nullptr;
}

Console::Console(platform::TerminalDevice& device) : device_(device), previous_(current_console) {
    current_console = this;
}

Console::~Console() {
    if (current_console == this) current_console = previous_;
}

void Console::present() {
    // Taken even when nothing is sent below, so present_if_due counts from the last comparison,
    // not from the last redraw.
    presented_at_us_ = platform::clock().now_utc_micros();
    if (presented_ && screen_.cells == shown_.cells && cursor_ == shown_cursor_) return;
    device_.present(screen_, cursor_);
    shown_ = screen_;
    shown_cursor_ = cursor_;
    presented_ = true;
}

void Console::present_if_due() {
    const std::int64_t now = platform::clock().now_utc_micros();
    if (presented_ && now - presented_at_us_ < std::int64_t{PRESENT_INTERVAL_MS} * 1000) return;
    present();
}

Console& Console::current() {
    if (!current_console) throw std::logic_error("no console");
    return *current_console;
}

bool Console::exists() { return current_console != nullptr; }

}  // namespace tarnik
