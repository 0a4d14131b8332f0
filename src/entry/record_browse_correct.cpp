// The correction of a stored QSO from the browser: the form filled from the record, the field
// loop in correction mode, and `save_correction` at the confirmation.
#include <string>

#include "console/field_editor.h"
#include "console/screen.h"
#include "entry/entry_link.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"
#include "entry/field_clipboard.h"
#include "entry/field_editors.h"
#include "entry/record_browse.h"
#include "entry/save_correction.h"

namespace tarnik {

namespace {

void show_help_at_topic() {
    EntryState& st = entry_state();
    if (st.hooks.show_help) st.hooks.show_help(st.help_topic);
}

// The call sign of a stored QSO: a plain masked edit (no history, the last position ends it).
FieldLetter correct_call_sign(RunContext& run) {
    EntryState& st = entry_state();
    for (;;) {
        st.letter = LETTER_CALLSIGN;
        show_field_label(LETTER_CALLSIGN, true);
        std::string call(st.form.text(form::CALLSIGN));
        const KeyCode key = edit_fixed(static_cast<std::uint16_t>(4 | (FIXED_MODE_ENDS_AT_WIDTH << 8)),
                                       position_word(8, ATTR_ENTRY_VALUE), "!!!!!!!", call);
        st.form.set(form::CALLSIGN, call);
        show_field_label(LETTER_CALLSIGN, false);
        entry_link_publish(st.form);
        if ((key & 0xFF) == KEY_HELP_KEY) {
            st.help_topic = HELP_TOPIC_CALLSIGN;
            show_help_at_topic();
            continue;
        }
        if (handle_clipboard_key(key, LETTER_CALLSIGN, st.form, st.clipboard)) continue;
        return next_field(run, key, LETTER_RCV, LETTER_IGN);
    }
}

FieldLetter run_editors(RunContext& run, FieldLetter letter) {
    EntryState& st = entry_state();
    if (st.hooks.edit_field_by_letter) return st.hooks.edit_field_by_letter(run, letter);
    return edit_field_by_letter(run, letter);
}

// The field loop until the correction is written, found unchanged or dropped.
CorrectionOutcome run_correction(RunContext& run, const CorrectionOriginal& original, FieldLetter c) {
    for (;;) {
        if (has_help_flag(c)) {
            show_help_at_topic();
            c = without_help_flag(c);
            continue;
        }
        if (c == LETTER_NEW_ENTRY) return CorrectionOutcome::Dropped;  // TAB
        if (c == LETTER_CALLSIGN) {
            c = correct_call_sign(run);
        } else if (c == LETTER_CONFIRM) {
            const CorrectionResult r = save_correction(run, original);
            if (r.outcome != CorrectionOutcome::Continue) return r.outcome;
            c = r.letter;
        } else if (is_editor_letter(c)) {
            c = run_editors(run, c);
        } else {
            c = LETTER_CALLSIGN;
        }
    }
}

}  // namespace

CorrectionModeScope::CorrectionModeScope() : saved_(entry_state().mode) { entry_state().mode = EntryMode::Correction; }
CorrectionModeScope::~CorrectionModeScope() { entry_state().mode = saved_; }

void correct_record(BrowseOrder& cursor, FieldLetter letter) {
    RunContext& run = cursor.run();
    EntryState& st = entry_state();
    CorrectionModeScope mode;
    clear_rows(16, 24);
    const std::uint32_t n = cursor.current();
    const CorrectionOriginal original = correction_original(run, n);
    QsoRecord rec;
    qso_unpack(original.data.data(), rec);
    form_from_record(st.form, rec, browse_read_texts(run, rec));
    run_correction(run, original, letter);
    // The form and the screen show the QSO as stored: corrected, or as it was when the
    // correction was dropped. The cursor stands on it again in its order: the list of QSOs by
    // code (from QTH) reads other records and moves the "CODE" index, and a changed key moves
    // the QSO's entry.
    cursor.go_to(n);
    form_from_record(st.form, cursor.record(), browse_read_texts(run, cursor.record()));
    clear_row(24);
}

void correct_record(RunContext& run, std::uint32_t n, FieldLetter letter) {
    BrowseOrder cursor(run, BROWSE_BY_NUMBER);
    cursor.go_to(n);
    correct_record(cursor, letter);
}

}  // namespace tarnik
