/*
 * Runs the call-sign field in a loop: a browse key swaps the text for a history entry and edits
 * again, and any other key ends the edit. The entries live in the entry state and outlast the
 * edit, but the position is set back to 0 at each start. It counts from 1, so entry p is at index
 * p - 1.
 */
#include "entry/call_history.h"

#include <cstdio>

#include "console/field_editor.h"
#include "console/screen.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_HISTORY_NUMBER = palette::WHITE;
constexpr std::uint8_t ATTR_CALL = palette::WHITE;
constexpr int CALL_ROW = 8, CALL_COLUMN = 4;

bool begins_with_two_blanks(const std::string& t) { return t.size() >= 2 && t[0] == ' ' && t[1] == ' '; }

// The text at the history's width (blank-padded or cut).
std::string at_width(std::string t) {
    t.resize(CALL_HISTORY_WIDTH, ' ');
    return t;
}

}  // namespace

void call_history_start(CallHistory& h) {
    if (!h.initialised) {
        for (std::string& e : h.entries) e.assign(CALL_HISTORY_WIDTH, ' ');
        h.initialised = true;
    }
    h.position = 0;
}

void call_history_remember(CallHistory& h, const std::string& text) {
    // Both sides are compared at seven characters, so trailing blanks do not make a repeat look
    // new.
    const std::string t = at_width(text);
    if (begins_with_two_blanks(t) || t == at_width(h.entries[0])) return;
    // Copies from the oldest end, so that no entry is overwritten before it has moved.
    for (int i = CALL_HISTORY_SIZE - 1; i > 0; --i)
        h.entries[static_cast<std::size_t>(i)] = h.entries[static_cast<std::size_t>(i - 1)];
    h.entries[0] = t;
}

const std::string& call_history_step(CallHistory& h, bool older) {
    if (h.position == 0) {
        h.position = older ? 1 : CALL_HISTORY_SIZE;
    } else if (older) {
        h.position = h.position == CALL_HISTORY_SIZE ? 1 : h.position + 1;
    } else {
        h.position = h.position == 1 ? CALL_HISTORY_SIZE : h.position - 1;
    }
    return h.entries[static_cast<std::size_t>(h.position - 1)];
}

KeyCode edit_call_with_history(bool entry_mode, std::string& text) {
    CallHistory& h = entry_state().call_history;
    call_history_start(h);
    text = at_width(text);
    const KeyCode older = entry_mode ? (KEY_SHIFT_FLAG | KEY_ARROW_UP) : KEY_ARROW_UP;
    const KeyCode newer = entry_mode ? (KEY_SHIFT_FLAG | KEY_ARROW_DOWN) : KEY_ARROW_DOWN;
    const int mode = entry_mode ? FIXED_MODE_STAY : FIXED_MODE_ENDS_AT_WIDTH;
    for (;;) {
        if (h.position != 0) put_textf(2, position_word(3, ATTR_HISTORY_NUMBER), "ﾋｽﾄﾘｰ:%2d", h.position);
        // The low byte carries the column and the high byte the edit mode.
        const KeyCode key = edit_fixed(static_cast<std::uint16_t>(CALL_COLUMN | (mode << 8)),
                                       position_word(CALL_ROW, ATTR_CALL), "!!!!!!!", text);
        if (key == older || key == newer) {
            // An entry not yet filled is seven blanks, so browsing onto it empties the field.
            text = at_width(call_history_step(h, key == older));
            continue;
        }
        // A call left with another key is returned in text but not remembered.
        if (key == KEY_RETURN) call_history_remember(h, text);
        return key;
    }
}

}  // namespace tarnik
