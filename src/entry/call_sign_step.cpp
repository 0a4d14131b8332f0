// The call-sign step of the entry screen and `look_up_station`: the call sign is edited, then
// the station is looked up on the other pages, in the reference sets and in the "CALLS" index,
// and DATE and TIME are proposed from the clock.
#include <cstring>
#include <string>

#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "entry/entry_link.h"
#include "entry/field_clipboard.h"
#include "entry/entry_screen.h"
#include "entry/entry_screen_steps.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_PROMPT = palette::WHITE;
constexpr std::uint8_t ATTR_WARNING = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_SAME_CALL = palette::GREEN_REVERSE;
constexpr std::uint8_t ATTR_FIRST_QSO_HIT = palette::YELLOW;
constexpr int HELP_TOPIC_CALLSIGN = 29;

constexpr KeyCode SHIFTED_ROLL_UP = KEY_SHIFT_FLAG | KEY_ROLL_UP;
constexpr KeyCode SHIFTED_ROLL_DOWN = KEY_SHIFT_FLAG | KEY_ROLL_DOWN;

using platform::is_digit;

bool begins_with_two_blanks(const EntryForm& f) { return f.bytes[0] == ' ' && f.bytes[1] == ' '; }

// Another page than the current one with an entry under way (its saved DATE not blank).
bool other_page_under_way() {
    EntryState& st = entry_state();
    // The current page is left out because its live values are in st.form, not in its saved copy.
    for (int i = 0; i < static_cast<int>(st.pages.size()); ++i)
        if (i != st.current_page && !st.pages[static_cast<std::size_t>(i)].form.is_blank(form::DATE)) return true;
    return false;
}

// Each page keeps its FREQ and MODE for the next time the screen opens; the page blocks go.
void leave_screen() {
    EntryState& st = entry_state();
    for (int i = 0; i < static_cast<int>(st.pages.size()); ++i) {
        // The saved copy of the current page can be behind what was typed, so its values come from
        // st.form.
        const EntryForm& f = i == st.current_page ? st.form : st.pages[static_cast<std::size_t>(i)].form;
        std::memcpy(st.band_mode_defaults[static_cast<std::size_t>(i)].data(), f.field(form::BAND_AND_MODE),
                    sizeof(BandAndMode));
    }
    std::memcpy(st.form.field(form::BAND_AND_MODE),
                st.band_mode_defaults[static_cast<std::size_t>(st.current_page)].data(), sizeof(BandAndMode));
    // clear() alone would keep the capacity. After this no page may be indexed until the pages are
    // built again.
    st.pages.clear();
    st.pages.shrink_to_fit();
}

// The call sign with the history when that editor is there, else a plain masked edit.
KeyCode edit_call_sign() {
    EntryState& st = entry_state();
    std::string call(st.form.text(form::CALLSIGN));
    KeyCode key;
    if (st.hooks.edit_call_with_history) {
        key = st.hooks.edit_call_with_history(call);
    } else {
        key = edit_fixed(static_cast<std::uint16_t>(4 | (FIXED_MODE_STAY << 8)), position_word(8, ATTR_ENTRY_VALUE),
                         "!!!!!!!", call);
    }
    // Stored and published whatever key ended the edit, so a call left with ESC or an arrow is in
    // the form too.
    st.form.set(form::CALLSIGN, call);
    entry_link_publish(st.form);
    return key;
}

// Reference data: takes names, remarks, and for a fixed station code, QTH and grid over.
int take_reference_hits(RunContext& run) {
    EntryState& st = entry_state();
    if (!st.hooks.reference_lookup) return 0;
    EntryForm& f = st.form;
    // Six characters, the same length that look_up_station uses to seek in the index of calls.
    auto hits = st.hooks.reference_lookup(run, f.text(form::CALLSIGN).substr(0, 6));
    int row = 3;
    for (const EntryReferenceHit& h : hits) {
        // Tags have rows 3 to 5; a fourth hit shows no tag but still fills blank fields.
        if (row <= 5) put_text(59, position_word(row++, h.tag_attr), h.tag);
        // Here and below a field is filled only while it is blank: typed text stays, and an
        // earlier hit goes before a later one.
        if (f.is_blank(form::NAME)) f.set(form::NAME, h.name);
        if (f.is_blank(form::REMARKS2)) {
            f.set(form::REMARKS2, h.remark);
        } else if (f.is_blank(form::REMARKS1)) {
            // The remark passes through an empty form so that both texts are compared as the field
            // holds them. A second set with the same remark then does not fill REMARKS1 with a
            // repeat.
            EntryForm probe;
            probe.set(form::REMARKS2, h.remark);
            if (probe.text(form::REMARKS2) != f.text(form::REMARKS2)) f.set(form::REMARKS1, h.remark);
        }
        if (f.is_blank(form::IGN)) {
            if (f.is_blank(form::CODE)) f.set(form::CODE, h.code);
            if (f.is_blank(form::QTH)) f.set(form::QTH, h.qth);
            // The grid locator may stand in any of the four texts, so they are searched as one.
            std::string all = h.name + h.code + h.qth + h.remark;
            std::size_t gl = all.find("GL:");
            // "GL:PM95TQ" gives "PM95TQ". The match covers three characters, so gl + 3 is at most
            // the length and substr cannot throw.
            if (gl != std::string::npos && f.is_blank(form::GL)) f.set(form::GL, all.substr(gl + 3, 6));
        }
    }
    if (!hits.empty()) show_form_values();
    return static_cast<int>(hits.size());
}

// Other pages editing the same call sign: "[Ａ]" "[Ｃ]" side by side before one copy of the text.
void warn_same_call_on_other_pages() {
    EntryState& st = entry_state();
    int column = 3;
    for (int i = 0; i < static_cast<int>(st.pages.size()); ++i) {
        if (i == st.current_page) continue;
        if (st.pages[static_cast<std::size_t>(i)].form.text(form::CALLSIGN) != st.form.text(form::CALLSIGN)) continue;
        put_text(column, position_word(24, ATTR_SAME_CALL),
                 "[" + page_letter(i) + "]入力画面で同一のコールサインを編集中です\a");
        // Four columns is the width of one tag, so the next message covers this one's text but
        // leaves its tag: tags stand at 3, 7, 11.
        column += 4;
    }
}

bool newest_record(RunContext& run, QsoRecord& out) {
    LogFiles& f = run.log();
    // Records are numbered from 1, so the count is also the number of the newest one, and an empty
    // file has to be ruled out first.
    if (!f.open_qso() || f.qso.record_count() == 0) return false;
    std::uint8_t data[QSO_DATA_LENGTH];
    // The length is checked before the read because dbf_read is not told the size of the buffer.
    if (f.qso.data_length() != QSO_DATA_LENGTH || dbf_read(f.qso, f.qso.record_count(), data) != err::OK) return false;
    qso_unpack(data, out);
    return true;
}

}  // namespace

// Moves a bare suffix to the place it has in a full call: "ABC    " becomes "   ABC ". c must have
// at least six characters. A digit in the second or third place marks a prefix such as "JA1",
// which stays where it is.
void place_suffix_only_call(char* c) {
    if (c[3] != ' ' || c[4] != ' ') return;
    if (c[0] < 'A' || c[0] > 'Z' || is_digit(c[1]) || is_digit(c[2])) return;
    c[3] = c[0];
    c[4] = c[1];
    c[5] = c[2];
    c[0] = c[1] = c[2] = ' ';
}

// final becomes true only when the earlier-QSO window answers with the call sign or a new entry;
// call_sign_step then returns at once and fills in neither the clock's date nor the default
// remarks. Otherwise the result is the letter passed in, or the one the window chose.
FieldLetter look_up_station(RunContext& run, FieldLetter letter, bool ended_with_down, bool& final) {
    EntryState& st = entry_state();
    const EntryOptions& o = st.options;
    final = false;
    std::string kept_date, kept_time;
    if (o.reuse_last_date_time) {
        QsoRecord newest;
        if (newest_record(run, newest)) {
            st.form.set(form::DATE, date_text(newest.date.data()));
            st.form.set(form::TIME, time_text(newest.time.data()));
        }
        // Taken even when no newest record could be read; they are then the form's own values.
        kept_date = st.form.text(form::DATE);
        kept_time = st.form.text(form::TIME);
    }
    // Comes after the newest DATE and TIME were copied, so those are set even when there is no
    // call to look up.
    if (begins_with_two_blanks(st.form)) return letter;

    warn_same_call_on_other_pages();
    const int sets_holding = take_reference_hits(run);

    IndexFile* calls = run.log().calls();
    // A missing index counts as no match, so the first-QSO texts below appear in that case too.
    std::uint32_t found = calls ? ndx_seek(*calls, st.form.text(form::CALLSIGN).substr(0, 6), 6) : 0;
    if (found != 0) {
        if (ended_with_down) st.current_flags().earlier_shown = true;
        // Without the earlier-QSO window the step goes on with its next field.
        if (st.hooks.show_earlier_qsos) {
            FieldLetter r = st.hooks.show_earlier_qsos(run, found);
            if (r == LETTER_CALLSIGN || r == LETTER_NEW_ENTRY) {
                final = true;
                return r;
            }
            letter = r;
            // Whatever the window left in DATE and TIME gives way to the values kept above.
            if (o.reuse_last_date_time) {
                st.form.set(form::DATE, kept_date);
                st.form.set(form::TIME, kept_time);
            }
        }
    } else if (sets_holding > 0) {
        // The clock's second picks one of two wordings of the same reminder: 31 gives the first,
        // 32 the second.
        if (platform::jst_now().second % 2 == 1)
            put_text(3, position_word(2, ATTR_FIRST_QSO_HIT),
                     "1st-QSOなので「○○市の△△さんですね!?」など言わないこと！");
        else
            put_text(3, position_word(2, ATTR_FIRST_QSO_HIT),
                     "１ｓｔ－ＱＳＯなので、ヒットした内容を話題にしないこと！");
    } else {
        put_text(4, position_word(2, ATTR_ENTRY_VALUE), "１ｓｔ－ＱＳＯです．");
    }
    return letter;
}

// Repeats until a key leaves the field. In the switch, continue redraws the field and edits again,
// return hands the caller a field letter or a step code, and break goes on to next_field and the
// look-up.
FieldLetter call_sign_step(RunContext& run) {
    EntryState& st = entry_state();
    const Settings& s = run.settings;
    for (;;) {
        st.current_flags().earlier_shown = false;
        clear_rows(2, 3);
        draw_entry_title();
        draw_entry_top_rule();
        place_suffix_only_call(st.form.field(form::CALLSIGN));
        clear_row(24);
        show_form_values();
        // Keys typed ahead are dropped here, so they do not land in the field or end the edit.
        flush_keys();
        show_field_label(LETTER_CALLSIGN, true);
        put_text(4, position_word(16, ATTR_PROMPT),
                 "コールサインを入力してください。[↑]表示・[TAB]ｸﾘｱ・[f･2]ﾒﾓ・[↓]検索のみ");
        KeyCode key = edit_call_sign();
        clear_row(16);
        show_field_label(LETTER_CALLSIGN, false);

        FieldLetter letter = LETTER_CALLSIGN;
        switch (key) {
            case KEY_ESC:
                if (other_page_under_way()) {
                    put_text(10, position_word(16, ATTR_WARNING),
                             " 編集中のデータがあります。 Press any key...  [ﾘﾀｰﾝ]=終了 ");
                    KeyCode answer = read_key();
                    clear_row(16);
                    // Only Return gives up the other pages; the question comes before
                    // leave_screen, which drops them all.
                    if (answer != KEY_RETURN) return LETTER_NEW_ENTRY;
                }
                leave_screen();
                return STEP_LEAVE;
            case KEY_F2:
                // No memo window, or one closed with another key, leads back to the edit. After
                // Return the step goes on as if the call itself had been left with Return, so the
                // station is looked up.
                if (!st.hooks.memo_window || st.hooks.memo_window() != KEY_RETURN) continue;
                key = KEY_RETURN;  // a memo line was taken into the form
                break;
            case KEY_HELP_KEY:
                st.help_topic = HELP_TOPIC_CALLSIGN;
                if (st.hooks.show_help) st.hooks.show_help(st.help_topic);
                continue;
            case SHIFTED_ROLL_UP:
            case SHIFTED_ROLL_DOWN: handle_clipboard_key(key, LETTER_CALLSIGN, st.form, st.clipboard); continue;
            case KEY_ARROW_UP:
                if (run.log().record_count() >= 1 && st.hooks.correct_record) {
                    // The entry is parked in its page while the correction runs and taken back
                    // afterwards, so what the correction does to st.form does not reach it. It
                    // starts at the newest record.
                    st.pages[static_cast<std::size_t>(st.current_page)].form = st.form;
                    draw_entry_form(run);
                    put_text(48, position_word(4, palette::GREEN), "修 正");
                    st.mode = EntryMode::Correction;
                    st.hooks.correct_record(run, static_cast<std::uint32_t>(run.log().record_count()));
                    st.mode = EntryMode::Entry;
                    st.form = st.pages[static_cast<std::size_t>(st.current_page)].form;
                    return STEP_REDRAW;
                }
                continue;
            case KEY_HOME_CLR:
                if (st.hooks.master_list) {
                    SavedArea rows(1, 1, 80, 24);
                    st.hooks.master_list();
                    rows.restore();
                    return STEP_REDRAW;
                }
                continue;
            default: break;
        }

        letter = next_field(run, key, LETTER_REMARKS2, LETTER_IGN);
        // A key that leads back to the call sign edits again. Roll Up and Roll Down go to the
        // caller with the letter next_field gave, whichever it is, and skip the look-up and the
        // defaults below.
        if (letter == LETTER_CALLSIGN && key != KEY_ROLL_UP && key != KEY_ROLL_DOWN) continue;
        if (letter == LETTER_CALLSIGN || key == KEY_ROLL_UP || key == KEY_ROLL_DOWN) return letter;
        // Only the way on to IGN looks the station up. With an empty log the whole look-up is
        // skipped, reference data included.
        if (letter == LETTER_IGN && run.log().record_count() >= 1) {
            bool final = false;
            letter = look_up_station(run, letter, key == KEY_ARROW_DOWN, final);
            if (final) return letter;
        }
        // The flag is cleared with the first fill, so passing the call sign again does not move
        // DATE and TIME on. With the reuse option look_up_station supplies them instead.
        if (st.current_flags().date_pending && !st.options.reuse_last_date_time) {
            st.current_flags().date_pending = false;
            fill_date_time_from_clock(st.form, s.utc());
        }
        // Set after the look-up, so a default that is not blank replaces a remark taken from the
        // reference data.
        const std::string remarks1 = s.remarks1_default(), remarks2 = s.remarks2_default();
        if (remarks1.find_first_not_of(' ') != std::string::npos) st.form.set(form::REMARKS1, remarks1);
        if (remarks2.find_first_not_of(' ') != std::string::npos) st.form.set(form::REMARKS2, remarks2);
        show_form_values();
        entry_link_publish(st.form);
        return letter;
    }
}

}  // namespace tarnik
