// A terminal without a terminal: keys come from a script, the last presented screen is kept.
// Tests run any screen in-process with it.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/terminal_device.h"

namespace tarnik::platform {

// Thrown by read_key when a screen waits for a key after the script has run out, so a test
// that forgot a key fails instead of hanging.
struct KeyScriptExhausted : std::runtime_error {
    KeyScriptExhausted() : std::runtime_error("headless terminal: key script exhausted") {}
};

class HeadlessTerminal final : public TerminalDevice {
public:
    void present(const ScreenCells& screen, const CursorState& cursor) override {
        shown_ = screen;
        cursor_ = cursor;
        ++presents_;
    }
    std::optional<KeyEvent> read_key(int timeout_ms) override;
    void bell() override { ++bells_; }

    // Queues key bytes (a text is queued byte by byte; Shift-JIS pairs stay two bytes).
    void push_key(std::uint8_t code, bool shift = false) { keys_.push_back({code, shift}); }
    void push_text(std::string_view bytes) {
        for (unsigned char c : bytes) keys_.push_back({c, false});
    }
    // A timed-out wait: read_key returns nullopt once (lets idle work such as the clock run).
    void push_idle() { keys_.push_back({0, false, true}); }
    std::size_t keys_left() const { return keys_.size(); }

    const ScreenCells& shown() const { return shown_; }
    const CursorState& cursor() const { return cursor_; }
    int bells() const { return bells_; }
    int presents() const { return presents_; }

private:
    struct Scripted {
        std::uint8_t code;
        bool shift;
        bool idle = false;
    };
    std::deque<Scripted> keys_;
    ScreenCells shown_{};
    CursorState cursor_{};
    int bells_ = 0;
    int presents_ = 0;
};

}  // namespace tarnik::platform
