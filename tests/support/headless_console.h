// A console for tests: scripted keys, an in-memory screen and a settable clock. Screens run
// in-process and the test reads the screen model back as UTF-8 text and attributes.
//
//   HeadlessConsole hc;                       // 2024-05-06 12:00:00 JST, fresh screen
//   hc.push_keys({KEY_ARROW_DOWN, KEY_RETURN});
//   run_screen();
//   EXPECT_EQ(hc.text_at(20, 32, 8), u8"終了しま");   // text_at / row_text give std::u8string
//
// The script is the type-ahead: a flush (flush_keys, flush_and_read_key, read_key_translated(-1),
// the end of pause_seconds) discards the keys up to the next idle marker. Keys the user types
// after the system asked go after push_idle(), or use type_keys(), which puts a marker before
// each key.
//
// When the script is empty, a timed wait advances the clock by its timeout and returns no key
// (so the clock ticks and pause_seconds ends); after a minute of such waiting, or any untimed
// wait, the wait throws platform::KeyScriptExhausted so a test that forgot a key fails.
//
// Header-only on the console side so that tarnik_test_support needs no console library; the
// Shift-JIS to UTF-8 conversion lives in headless_console.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_codes.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/screen_cells.h"

namespace tarnik::testing {

// UTF-8 for cells (row, first column, count). Double-width characters show once (from their
// left half), the line-drawing cells as box characters, what cannot be shown as "?".
std::string cells_to_utf8(const platform::ScreenCells& screen, int row, int col, int count);
// Shift-JIS bytes to UTF-8 (iconv CP932); invalid bytes become "?".
std::string sjis_to_utf8(std::string_view sjis);
// UTF-8 to Shift-JIS (for building expected byte strings or key scripts from u8"" text).
std::string utf8_to_sjis(std::string_view utf8);

inline std::u8string as_u8(const std::string& s) { return std::u8string(s.begin(), s.end()); }
// Shift-JIS bytes of a u8"" text, e.g. put_text(1, 0x0001, sjis(u8"終了")).
inline std::string sjis(std::u8string_view utf8) {
    return utf8_to_sjis(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// A HeadlessTerminal whose timed waits advance a FixedClock when the script is empty.
class ClockedHeadlessTerminal final : public platform::TerminalDevice {
public:
    ClockedHeadlessTerminal(platform::HeadlessTerminal& inner, platform::FixedClock& clock)
        : inner_(inner), clock_(clock) {}
    void present(const platform::ScreenCells& s, const platform::CursorState& c) override { inner_.present(s, c); }
    void bell() override { inner_.bell(); }
    std::optional<platform::KeyEvent> read_key(int timeout_ms) override {
        if (inner_.keys_left() > 0) {
            auto k = inner_.read_key(timeout_ms);
            if (k) idle_ms_ = 0;
            else if (timeout_ms > 0) clock_.advance_seconds(timeout_ms / 1000.0);
            return k;
        }
        if (timeout_ms == 0) return std::nullopt;
        if (timeout_ms < 0 || idle_ms_ >= MAX_IDLE_MS) throw platform::KeyScriptExhausted();
        idle_ms_ += timeout_ms;
        clock_.advance_seconds(timeout_ms / 1000.0);
        return std::nullopt;
    }
    static constexpr long MAX_IDLE_MS = 60'000;

private:
    platform::HeadlessTerminal& inner_;
    platform::FixedClock& clock_;
    long idle_ms_ = 0;
};

class HeadlessConsole {
public:
    HeadlessConsole() : scoped_clock(clock), device(terminal, clock), console(device) {
        clock.set_jst(2024, 5, 6, 12, 0, 0);
        console.sleep_ms = [this](int ms) { clock.advance_seconds(ms / 1000.0); };
    }

    platform::FixedClock clock;
    platform::ScopedClock scoped_clock;
    platform::HeadlessTerminal terminal;
    ClockedHeadlessTerminal device;
    Console console;

    // Keys: codes (one byte each, SHIFT off), a Shift-JIS byte text, or one key with SHIFT.
    void push_keys(std::initializer_list<KeyCode> codes) {
        for (KeyCode c : codes) terminal.push_key(static_cast<std::uint8_t>(c));
    }
    void push_key(KeyCode code, bool shift = false) { terminal.push_key(static_cast<std::uint8_t>(code), shift); }
    void push_text(std::string_view sjis) { terminal.push_text(sjis); }
    // UTF-8 text typed through the input method (arrives as Shift-JIS bytes).
    void push_utf8(std::u8string_view utf8) { terminal.push_text(sjis(utf8)); }
    // Keys typed one at a time, each after the system was waiting (so no flush drops them).
    void type_keys(std::initializer_list<KeyCode> codes) {
        for (KeyCode c : codes) {
            terminal.push_idle();
            terminal.push_key(static_cast<std::uint8_t>(c));
        }
    }
    // One wait that times out (idle work such as the clock runs once).
    void push_idle() { terminal.push_idle(); }

    // The screen model (the truth), not what was last presented.
    const platform::ScreenCells& screen() const { return console.screen(); }
    std::u8string row_text(int row) const { return as_u8(cells_to_utf8(screen(), row, 1, platform::SCREEN_COLS)); }
    std::u8string text_at(int row, int col, int len) const { return as_u8(cells_to_utf8(screen(), row, col, len)); }
    std::uint8_t attr_at(int row, int col) const { return screen().at(row, col).attr; }
    const platform::Cell& cell(int row, int col) const { return screen().at(row, col); }
    int bells() const { return terminal.bells(); }
};

// Keys as an operator types them: one at a time, each after the screen has flushed the
// type-ahead (timed-out waits around every key keep a flush from eating the next one).
inline void type(HeadlessConsole& hc, std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) {
        hc.push_idle();
        hc.push_key(k);
        hc.push_idle();
        hc.push_idle();
    }
}
// A Shift-JIS text typed so, byte by byte.
inline void type_text(HeadlessConsole& hc, std::string_view sjis) {
    for (char c : sjis) type(hc, {static_cast<KeyCode>(static_cast<unsigned char>(c))});
}

}  // namespace tarnik::testing
