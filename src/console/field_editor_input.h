// Pieces the three field editors share: reading keys (with the dropped trail byte of a refused
// double-width character), the mask test, the byte classes of a text and drawing a field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/field_editor.h"

namespace tarnik::field_editor_detail {

inline bool is_lead_byte(std::uint8_t b) { return is_sjis_lead(b); }
inline bool is_trail_byte(std::uint8_t b) { return is_sjis_trail(b); }
inline bool is_control(KeyCode k) { return k < 0x20; }
// A byte that can stand in a field cell by itself: ASCII or half-width katakana.
inline bool is_single_byte_char(KeyCode k) { return (k >= 0x20 && k <= 0x7E) || (k >= 0xA1 && k <= 0xDF); }

// Whether the mask character takes the (already translated) key.
bool mask_accepts(char mask, KeyCode key);

enum class ByteClass : std::uint8_t { Single, FirstHalf, SecondHalf };
// A lead byte followed by a trail byte is a double-width character; a lead byte without one
// counts as a single byte (broken text from a file).
std::vector<ByteClass> classify(const std::string& text);

// Which guide a waiting editor switches to while SHIFT is held.
enum class ShiftGuide { None, CodeKinds, FunctionStrings };

// Keys for one editor call. A key read ahead (after a refused lead byte, to drop its trail) is
// handed out next, so nothing typed is lost.
class KeyInput {
public:
    explicit KeyInput(ShiftGuide guide) : guide_(guide) {}
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    KeyCode next();
    // After a lead byte the editor does not take: the trail byte that the input method sends
    // with it goes too, any other key is kept for next().
    void drop_trail_byte();
    // The trail byte of a double-width character being stored; nullopt when the next key is
    // not one (it is then kept for next()).
    std::optional<std::uint8_t> take_trail_byte();
    // Shows the default guide (as every editor with a SHIFT guide does when it ends).
    void restore_guide();

private:
    ShiftGuide guide_;
    bool shifted_guide_shown_ = false;
    std::optional<KeyCode> pending_;
};

// Draws a field's bytes at (column, row): control bytes (text read from files may hold them)
// are shown as blanks and never reach the terminal.
void draw_field(int column, std::uint16_t pos_word, const std::string& text);

// The shifted result: 0x100 added when SHIFT was held with the last key.
KeyCode with_shift_flag(KeyCode key);

// Copies the edited bytes into the caller's NUL-terminated field (same width).
void write_back(char* text, const std::string& copy);

}  // namespace tarnik::field_editor_detail
