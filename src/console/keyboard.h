// Reading keys: wait, poll, flush, the katakana-lock translation, the SHIFT query, click and
// bell, the timed pause, and the function-key programming record.
//
// Every wait first shows the screen on the terminal. While a wait finds no key, the console's
// idle hook runs about every 200 ms (and the screen is shown again after it drew); a stop
// request (Console::stop_check) ends any wait with StopRequested.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/key_codes.h"

namespace tarnik {

KeyCode read_key();
// The waiting key, or 0. With wait_ms > 0 it waits up to that long for one (a menu that
// shows a clock between polls uses this instead of spinning) and shows the screen first;
// without, the screen is shown only when the last present is a while ago
// (Console::present_if_due) or a key was found, so polling between two lines of work costs
// no redraw.
KeyCode poll_key(int wait_ms = 0);
void flush_keys();
KeyCode flush_and_read_key();
// code -1: flush and read a key first. Letters are folded to upper case and the half-width
// katakana of a key top become the Latin character of the same key.
KeyCode read_key_translated(int code);
// The translation alone (no key read).
KeyCode translate_key(KeyCode code);

// Whether SHIFT was held with the key read last.
bool shift_held();
void key_click();  // silent on a terminal
void beep();       // BEL through the console driver
// Waits until the clock's seconds have changed n times, then discards the type-ahead.
void pause_seconds(int n);
// 0: the console's own CTRL-key functions off; 1: on again. A terminal backend runs raw for
// the whole run, so only the setting is kept.
void console_ctrl_keys(int enable);
bool console_ctrl_keys_enabled();

// The function-key programming record: f･1..f･10, SHIFT+f･1..f･10 (16 bytes each), then the
// eleven editing keys Roll Up, Roll Down, INS, DEL, ↑, ←, →, ↓, HOME/CLR, HELP,
// SHIFT+HOME/CLR (6 bytes each). The record is kept in memory; the terminal's key mapping is
// fixed and sends these codes anyway.
constexpr int FUNCTION_KEY_RECORD_SIZE = 386;
using FunctionKeyRecord = std::array<std::uint8_t, FUNCTION_KEY_RECORD_SIZE>;
void get_function_keys(FunctionKeyRecord& record);
void set_function_keys(const FunctionKeyRecord& record);
// The system's own record: each definition is zero but its first byte, the key's code.
FunctionKeyRecord system_function_keys();

}  // namespace tarnik
