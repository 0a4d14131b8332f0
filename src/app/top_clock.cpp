#include "app/top_clock.h"

#include <cstdio>
#include <functional>

#include "console/console.h"
#include "platform/clock.h"

namespace tarnik {

namespace {
// The clock's state for the run (clock_stop puts it back).
struct TopClockState {
    bool running = false;
    // The idle hook that was there when the clock started: it keeps running behind the clock
    // and comes back when the clock stops.
    std::function<void()> previous_hook;
};
TopClockState& clock_state() {
    static TopClockState s;
    return s;
}
constexpr int CLOCK_ROW = 1;
constexpr int CLOCK_COLUMN = 72;
}  // namespace

void clock_tick() {
    platform::DateTime t = platform::jst_now();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    platform::ScreenCells& screen = console().screen();
    // Never leave half of a double-width character beside the clock.
    if (screen.at(CLOCK_ROW, CLOCK_COLUMN).kind == platform::CellKind::WideRight)
        screen.at(CLOCK_ROW, CLOCK_COLUMN - 1) = {0x20, screen.at(CLOCK_ROW, CLOCK_COLUMN - 1).attr};
    if (screen.at(CLOCK_ROW, CLOCK_COLUMN + 7).kind == platform::CellKind::WideLeft)
        screen.at(CLOCK_ROW, CLOCK_COLUMN + 8) = {0x20, screen.at(CLOCK_ROW, CLOCK_COLUMN + 8).attr};
    for (int i = 0; i < 8; ++i) {
        platform::Cell& cell = screen.at(CLOCK_ROW, CLOCK_COLUMN + i);
        cell.code = static_cast<unsigned char>(text[i]);
        cell.kind = platform::CellKind::Single;
    }
}

void clock_start() {
    TopClockState& c = clock_state();
    if (c.running) return;  // hooked already: hooking again would chain the clock to itself
    Console& con = console();
    c.previous_hook = con.idle_hook;
    con.idle_hook = [] {
        clock_tick();
        if (const std::function<void()>& behind = clock_state().previous_hook) behind();
    };
    c.running = true;
}

void clock_stop() {
    TopClockState& c = clock_state();
    if (!c.running) return;
    if (Console::exists()) console().idle_hook = std::move(c.previous_hook);
    c.previous_hook = nullptr;
    c.running = false;
}

bool clock_running() { return clock_state().running; }

}  // namespace tarnik
