// Key codes: every key the system reads is one byte from the console (the terminal backend's
// key decoder produces them; docs/KEYS.md maps them to today's keyboards). The function and
// editing keys send small control codes, the same as the CTRL letters of the last column.
// (The arrows, HOME/CLR and HELP carry longer names than the rest because curses.h defines
// KEY_UP, KEY_HOME, KEY_HELP ... as macros.)
#pragma once

#include <cstdint>

namespace tarnik {

using KeyCode = std::uint16_t;

constexpr KeyCode KEY_CTRL_A = 0x01;       // start of field
constexpr KeyCode KEY_ROLL_DOWN = 0x03;    // CTRL+C
constexpr KeyCode KEY_ARROW_RIGHT = 0x04;  // CTRL+D
constexpr KeyCode KEY_ARROW_UP = 0x05;     // CTRL+E
constexpr KeyCode KEY_CTRL_F = 0x06;       // end of field
constexpr KeyCode KEY_DEL = 0x07;          // CTRL+G
constexpr KeyCode KEY_BS = 0x08;           // CTRL+H
constexpr KeyCode KEY_TAB = 0x09;          // CTRL+I
constexpr KeyCode KEY_F3 = 0x0A;           // CTRL+J
constexpr KeyCode KEY_F4 = 0x0B;           // CTRL+K
constexpr KeyCode KEY_RETURN = 0x0D;       // CTRL+M
constexpr KeyCode KEY_F6 = 0x0F;           // CTRL+O
constexpr KeyCode KEY_ROLL_UP = 0x12;      // CTRL+R
constexpr KeyCode KEY_ARROW_LEFT = 0x13;   // CTRL+S
constexpr KeyCode KEY_F7 = 0x14;           // CTRL+T
constexpr KeyCode KEY_F8 = 0x15;           // CTRL+U
constexpr KeyCode KEY_INS = 0x16;          // CTRL+V
constexpr KeyCode KEY_F1 = 0x17;           // CTRL+W
constexpr KeyCode KEY_ARROW_DOWN = 0x18;   // CTRL+X
constexpr KeyCode KEY_F9 = 0x19;           // CTRL+Y
constexpr KeyCode KEY_F2 = 0x1A;           // CTRL+Z
constexpr KeyCode KEY_ESC = 0x1B;
constexpr KeyCode KEY_HELP_KEY = 0x1C;
constexpr KeyCode KEY_HOME_CLR = 0x1D;  // also SHIFT+HOME/CLR
constexpr KeyCode KEY_F10 = 0x1E;
constexpr KeyCode KEY_F5 = 0x1F;
constexpr KeyCode KEY_SPACE = 0x20;

// Added by the field editors when SHIFT was held as editing ended.
constexpr KeyCode KEY_SHIFT_FLAG = 0x100;

// f･1..f･10 in order.
constexpr KeyCode FUNCTION_KEY_CODES[10] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5,
                                            KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10};

}  // namespace tarnik
