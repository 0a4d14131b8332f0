/*
 * Turns the key that ended a field into the letter of the step to run next. Function keys are
 * resolved first and win over everything else, then the case without neighbours, then the
 * movement, paging and command keys. Only Return, ↓, SHIFT+↓ and ↑ consult the edit-item flags,
 * through the walk over FIELD_ORDER. Mode, current letter and hooks come from the shared entry
 * state, so the result depends on more than the arguments.
 */
#include "entry/next_field.h"

#include <cstring>

#include "console/field_editor.h"
#include "console/keyboard.h"
#include "db/ndx_file.h"
#include "entry/entry_screen.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"

namespace tarnik {

namespace {

constexpr KeyCode SHIFTED_DOWN = KEY_SHIFT_FLAG | KEY_ARROW_DOWN;
constexpr KeyCode SHIFTED_F1 = KEY_SHIFT_FLAG | KEY_F1;
constexpr KeyCode SHIFTED_HOME = KEY_SHIFT_FLAG | KEY_HOME_CLR;

// From the target in the direction of travel to the first field that is switched on.
FieldLetter walk_field_order(RunContext& run, FieldLetter target, int direction) {
    EntryState& st = entry_state();
    if (st.mode != EntryMode::Entry) return target;
    int i = field_order_index(target);
    // Letters outside FIELD_ORDER, such as "P" and "Z", have no flag and are returned as they are.
    if (i < 0) return target;
    const auto& flags = run.settings.edit_item_flags;
    for (; i >= 0 && i < EDIT_ITEM_COUNT; i += direction) {
        // A blank flag means switched off: Return in HIS targets MY (index 3), and if flag 3 is
        // blank the walk goes on to FREQ (index 4).
        if (flags[static_cast<std::size_t>(i)] != ' ') return FIELD_ORDER[i];
    }
    return i < 0 ? LETTER_IGN : LETTER_CONFIRM;
}

// SHIFT+HOME: the earlier-QSO window again, when it was reached before on this page.
void show_earlier_again(RunContext& run) {
    EntryState& st = entry_state();
    if (st.mode != EntryMode::Entry || !st.current_flags().earlier_shown) return;
    if (!run.log().calls() || !st.hooks.show_earlier_qsos) return;
    // Only the first six characters of the call sign form the search key; 0 means no match, and
    // nothing is shown.
    std::uint32_t found = ndx_seek(*run.log().calls(), st.form.text(form::CALLSIGN).substr(0, 6), 6);
    if (found != 0) st.hooks.show_earlier_qsos(run, found);
}

}  // namespace

int field_order_index(FieldLetter l) {
    // Zero would match the string's terminator in strchr, and a letter carrying the help flag
    // would match by its low byte, so both are refused first.
    if (l <= 0 || l > 0x7F) return -1;
    const char* p = std::strchr(FIELD_ORDER, l);
    return p ? static_cast<int>(p - FIELD_ORDER) : -1;
}

bool is_editor_letter(FieldLetter l) { return l > 0 && l <= 0x7F && std::strchr(EDITOR_LETTERS, l) != nullptr; }

FieldLetter function_key_letter(KeyCode key) {
    switch (key) {
        case KEY_F1: return LETTER_CONFIRM;
        case KEY_F2: return LETTER_CALLSIGN;
        case KEY_F3: return LETTER_TIME;
        case KEY_F4: return LETTER_HIS;
        case KEY_F5: return LETTER_FREQ;
        case KEY_F6: return LETTER_CODE;
        case KEY_F7: return LETTER_GL;
        case KEY_F8: return LETTER_NAME;
        case KEY_F9: return LETTER_QTH;
        case KEY_F10: return LETTER_REMARKS1;
        default: return 0;
    }
}

FieldLetter next_field(RunContext& run, KeyCode key, FieldLetter previous, FieldLetter next) {
    EntryState& st = entry_state();
    // Shifted function keys carry KEY_SHIFT_FLAG and do not match here, which lets SHIFT+f･1 reach
    // its own case below.
    if (FieldLetter f = function_key_letter(key)) return f;
    if (previous == NO_NEIGHBOUR && next == NO_NEIGHBOUR) return LETTER_IGN;
    switch (key) {
        case KEY_ROLL_DOWN:
        case KEY_ROLL_UP:
            if (st.mode != EntryMode::Entry || !st.pages_open()) return st.letter;
            flush_keys();
            return switch_entry_page(key == KEY_ROLL_DOWN ? +1 : -1);
        case KEY_RETURN:
        case KEY_ARROW_DOWN:
        case SHIFTED_DOWN: return walk_field_order(run, next, +1);
        case KEY_ARROW_UP: return walk_field_order(run, previous, -1);
        // Unlike Return, this goes to the neighbour even when its flag is blank.
        case KEY_ARROW_RIGHT: return next;
        case KEY_ARROW_LEFT:
        // The start position must be set before returning, because the next editor picks it up
        // from the shared state; ↑ leaves it alone.
        case KEY_BS: field_editor_state().edit_start_position = -1; return previous;
        case KEY_TAB: return LETTER_NEW_ENTRY;
        case SHIFTED_F1:
            if (st.hooks.append_station_line) st.hooks.append_station_line();
            return st.letter;
        case SHIFTED_HOME: show_earlier_again(run); return st.letter;
        default: return st.letter;
    }
}

}  // namespace tarnik
