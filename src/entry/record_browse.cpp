// The browser's loop: the frame, the keys, the QSL-received mark.
#include "entry/record_browse.h"

#include "console/boxes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"
#include "entry/extension_calls.h"
#include "entry/qsl_received.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_FRAME = palette::GREEN;
constexpr std::uint8_t ATTR_GUIDE = palette::WHITE;
constexpr KeyCode SHIFTED_KEYS = KEY_SHIFT_FLAG | KEY_SPACE;  // SHIFT and a character: 288 and above

void draw_browser_frame() {
    clear_rows(16, 23);
    draw_box(12, 17, 69, 21, BOX_ROUNDED, ATTR_FRAME);
    put_text(15, position_word(18, ATTR_GUIDE), "[↑]･[↓]キーで前後　 修正(f･2～f･10)   [ESC] で戻る");
    // The keys a terminal delivers: INS (the PC-98 guide's [f11]) and Alt with a character,
    // which stands for SHIFT with it; the width stays that of the PC-98 guide.
    put_text(15, position_word(20, ATTR_GUIDE), "[HOME]で一覧表示       [INS]or[Alt]+key でQSL受領ﾏｰｸ");
}

// One key; a key typed in kana mode counts as its letter, and SHIFT adds 256. On a terminal
// SHIFT with a character arrives as Alt with it; a capital letter alone (CapsLock, stray
// typing) is no SHIFT and sets no mark.
KeyCode read_browser_key() {
    KeyCode key = read_key();
    if (!shift_held()) return key;
    return static_cast<KeyCode>(translate_key(key) + KEY_SHIFT_FLAG);
}

// A step in the order; past either end a click and the end record.
void step(BrowseOrder& cursor, std::int32_t n) {
    if (cursor.skip(n)) return;
    key_click();
    if (n > 0) cursor.last();
    else cursor.first();
}

void mark_received(BrowseOrder& cursor, char mark) {
    set_qsl_received_mark(cursor.run(), cursor.current(), mark);
    cursor.reread();
}

}  // namespace

void show_record(std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts, const WholeCalls& whole) {
    EntryState& st = entry_state();
    struct FormKept {
        EntryForm& live;
        EntryForm kept;
        ~FormKept() { live = kept; }
    } keep{st.form, st.form};
    form_from_record(st.form, rec, texts);
    show_field_value(LETTER_CALLSIGN);
    show_form_values();
    // A call the record holds only in part: the whole call over the CALLSIGN and IGN places
    // (and the "/" between them, which comes back for the next record).
    if (const std::string shown = whole_call_shown(whole, rec, 11); !shown.empty())
        put_text(4, position_word(8, ATTR_ENTRY_VALUE), shown);
    else put_text(11, position_word(8, ATTR_ENTRY_FRAME), "/");
    put_textf(6, position_word(4, ATTR_ENTRY_VALUE), "%-6ld", static_cast<long>(n));
}

void browse_records(RunContext& run, int order) {
    CorrectionModeScope mode;
    BrowseOrder cursor(run, order);
    const DbfTable& table = run.log().qso;
    if (table.record_count() == 0) return;
    reload_whole_calls(run);
    const std::uint32_t start = table.current_record;
    if (start >= 1 && start <= table.record_count()) cursor.go_to(start);
    else cursor.first();

    show_entry_key_labels();
    bool first_key = true;
    for (;;) {
        draw_browser_frame();
        for (bool framed = true; framed;) {
            show_record(cursor.current(), cursor.record(), browse_read_texts(run, cursor.record()), run.whole_calls);
            const KeyCode key = read_browser_key();
            if (first_key) {
                clear_row(24);
                first_key = false;
            }
            switch (key) {
                case KEY_ARROW_DOWN: step(cursor, +1); break;
                case KEY_ROLL_DOWN: step(cursor, +10); break;
                case KEY_ARROW_UP: step(cursor, -1); break;
                case KEY_ROLL_UP: step(cursor, -10); break;
                case KEY_HOME_CLR: list_window(cursor); break;
                case KEY_INS: mark_received(cursor, '*'); break;
                case KEY_RETURN:
                case KEY_ESC:
                    clear_rows(16, 25);
                    cursor.reread();  // the QSO shown last is the table's current record
                    return;
                default:
                    if (FieldLetter l = function_key_letter(key); l != 0 && key != KEY_F1) {
                        correct_record(cursor, l);
                        framed = false;
                    } else if (key >= SHIFTED_KEYS && key < 2 * KEY_SHIFT_FLAG &&
                               is_mark_character(static_cast<std::uint8_t>(key - KEY_SHIFT_FLAG))) {
                        mark_received(cursor, static_cast<char>(key - KEY_SHIFT_FLAG));
                    }
                    break;
            }
        }
    }
}

void correct_newest_record(RunContext& run, std::uint32_t n) {
    browse_read_record(run, n);
    browse_records(run, BROWSE_BY_NUMBER);
}

}  // namespace tarnik
