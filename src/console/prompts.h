// Pop-up boxes built on the convention every screen follows: save the area, draw the frame
// (and erase the interior when it may hold old text), write the lines, wait, then restore the
// area or erase the box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/palette.h"

namespace tarnik {

// Attributes of the message conventions.
constexpr std::uint8_t ATTR_QUESTION_BOX = palette::RED_REVERSE;  // questions and error notices: red reverse
constexpr std::uint8_t ATTR_QUESTION_TEXT = palette::WHITE;       // their text (ending with "\a")
constexpr std::uint8_t ATTR_FATAL_TEXT = palette::WHITE_REVERSE;  // text of the fatal error box (kind 2, 0x45)
constexpr std::uint8_t ATTR_DEVICE_BOX = palette::WHITE_REVERSE;  // device error box (kind 2), text 0xE1

// The usual wording of a press-any-key notice.
extern const char* const PRESS_ANY_KEY;  // "どれかキーを押してください"

struct PopUpLine {
    int column;
    int row;
    std::string text;  // Shift-JIS
    std::uint8_t attr = ATTR_QUESTION_TEXT;
};

// What happens to the box after the wait.
enum class PopUpEnd : std::uint8_t {
    Restore,  // the saved cells come back
    Erase,    // the box's rectangle is blanked (the screen redraws itself)
    Leave,    // the box stays
};

struct PopUp {
    PopUp(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int left, top, right, bottom;  // the frame, inclusive
    int kind = 0;
    std::uint8_t attr = ATTR_QUESTION_BOX;
    bool erase_interior = false;
    std::vector<PopUpLine> lines;
    PopUpEnd end = PopUpEnd::Restore;
};

// Draws the box and its lines (no save, no wait).
void draw_pop_up(const PopUp& box);

// A y/n question: read_key_translated(-1); only "Y" (any case, or the katakana of the Y key)
// means yes, and Return as well when return_means_yes.
bool ask_yes_no(const PopUp& box, bool return_means_yes = false);
// A question answered by one key; returns the translated key.
KeyCode ask_key(const PopUp& box);
// A press-any-key notice (flush_and_read_key); returns the key.
KeyCode notice_until_key(const PopUp& box);
// A notice that needs no key: pause_seconds(seconds), then the type-ahead is flushed.
void notice_for_seconds(const PopUp& box, int seconds = 2);

}  // namespace tarnik
