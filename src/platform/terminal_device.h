// What the console layer needs from a terminal: show the logical screen, deliver key bytes,
// ring the bell. The ncurses backend and the headless test device implement it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/screen_cells.h"

namespace tarnik::platform {

struct KeyEvent {
    std::uint8_t code = 0;  // one KeyCode byte (a Shift-JIS character arrives as two events)
    bool shift = false;     // SHIFT was held with this key, where the terminal can tell
};

class TerminalDevice {
public:
    virtual ~TerminalDevice() = default;
    // Brings the visible terminal up to date with the screen model; sends only what changed.
    virtual void present(const ScreenCells& screen, const CursorState& cursor) = 0;
    // Waits up to timeout_ms (negative: without limit) for a key; nullopt when none came.
    virtual std::optional<KeyEvent> read_key(int timeout_ms) = 0;
    virtual void bell() = 0;
};

}  // namespace tarnik::platform
