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
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal_device.h"

namespace tarnik::platform {

// The KeyCode bytes the decoder produces for the keys of the original keyboard.
namespace keycode {
constexpr std::uint8_t ROLL_DOWN = 0x03, RIGHT = 0x04, UP = 0x05, DEL = 0x07, BS = 0x08,
                       TAB = 0x09, RETURN = 0x0D, ROLL_UP = 0x12, LEFT = 0x13, INS = 0x16,
                       DOWN = 0x18, ESC = 0x1B, HELP = 0x1C, HOME_CLR = 0x1D;
constexpr std::uint8_t F[10] = {0x17, 0x1A, 0x0A, 0x0B, 0x1F, 0x0F, 0x14, 0x15, 0x19, 0x1E};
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
};

}  // namespace tarnik::platform
