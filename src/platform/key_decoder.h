// Turns the bytes a terminal sends into KeyCode bytes: function and editing keys into the
// system's control codes, UTF-8 text into Shift-JIS bytes. Pure: the backend feeds it what
// it read and a timer; tests feed it byte strings.
//
// Key map (docs/KEYS.md has it for users):
//   F1-F10            0x17 0x1A 0x0A 0x0B 0x1F 0x0F 0x14 0x15 0x19 0x1E  (f･1-f･10)
//   Alt+1 .. Alt+0    the same (for terminals that keep F1 or F10 for themselves)
//   Shift+F1-F10      the same codes, shift = true (xterm modifier forms, and the F11-F20
//                     codes of the Linux console and rxvt, where Shift+F1 arrives as F11)
//   PageUp 0x12, PageDown 0x03, Home 0x1D, End 0x1C, Insert 0x16, Delete 0x07,
//   Backspace (0x08 or 0x7F) 0x08, arrows up 0x05 down 0x18 left 0x13 right 0x04,
//   Enter 0x0D, Tab 0x09, Esc 0x1B; CTRL letters and other control bytes as they come.
//   Any modifier (Shift, Alt or Ctrl) on a function or editing key sets shift = true, so
//   Ctrl+Insert or Alt+PageUp stand in where a terminal keeps the Shift form (paste,
//   scroll-back) for itself. Shift+Tab is Tab with shift.
//   Shift+Esc: Alt+Esc (ESC ESC in one burst), or the Shift+Esc reports of terminals that
//   have them (xterm modifyOtherKeys, the kitty keyboard protocol).
//   Alt+character or Alt+Space (ESC and the character in one burst): the character with
//   shift = true, standing for SHIFT+character.
//   Unknown or broken escape sequences are dropped whole, never delivered as keys.
//   Cursor position reports on row 2 or below are no key: take_position_column() has them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_codes.h"
#include "platform/terminal_device.h"

namespace tarnik::platform {

// Short names of the key codes (platform/key_codes.h) for the decoder's tables.
namespace keycode {
constexpr std::uint8_t ROLL_DOWN = KEY_ROLL_DOWN, RIGHT = KEY_ARROW_RIGHT, UP = KEY_ARROW_UP, DEL = KEY_DEL,
                       BS = KEY_BS, TAB = KEY_TAB, RETURN = KEY_RETURN, ROLL_UP = KEY_ROLL_UP, LEFT = KEY_ARROW_LEFT,
                       INS = KEY_INS, DOWN = KEY_ARROW_DOWN, ESC = KEY_ESC, HELP = KEY_HELP_KEY,
                       HOME_CLR = KEY_HOME_CLR;
constexpr std::uint8_t F[10] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10};
}  // namespace keycode

class KeyDecoder {
public:
    // Bytes read from the terminal, in order.
    void feed(std::string_view bytes);
    // The next complete key, if any.
    std::optional<KeyEvent> next();
    // Buffered bytes may still be the start of something longer (a lone ESC, an unfinished
    // escape sequence or UTF-8 character): wait a short while for more, then call expire().
    bool waiting() const { return !buf_.empty(); }
    // Nothing more came in time: a lone ESC is the Esc key, anything else unfinished is dropped.
    void expire();
    // How many typed characters had no Shift-JIS form since the last call (the backend beeps).
    int take_rejected();
    // The column of the last cursor position report (ESC [ row ; col R with row 2 or more, the
    // answer to the backend's width probe), once; a row of 1 is F3 with a modifier.
    std::optional<int> take_position_column();
    // Forgets everything buffered and decoded (flush).
    void clear();
    // A sequence from the terminal's own description (terminfo); it is tried before the
    // built-in forms. Sequences must start with ESC.
    void add_sequence(std::string seq, KeyEvent key);

private:
    enum class Step { Done, NeedMore };
    void decode();
    Step decode_escape();
    Step decode_csi();
    Step decode_ss3();
    Step decode_utf8();
    void emit(std::uint8_t code, bool shift = false) { out_.push_back({code, shift}); }
    void emit_text(char32_t cp);
    void drop(std::size_t n) { buf_.erase(0, n); }

    std::string buf_;
    std::deque<KeyEvent> out_;
    std::vector<std::pair<std::string, KeyEvent>> extra_;
    int rejected_ = 0;
    bool skip_csi_ = false;  // dropping the tail of an over-long sequence
    std::optional<int> position_column_;
};

}  // namespace tarnik::platform
