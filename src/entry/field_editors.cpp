// The dispatcher of the field editors.
#include "entry/field_editors.h"

#include "entry/entry_link.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"

namespace tarnik {

FieldHooks& field_hooks() { return entry_state().field_hooks; }

namespace {

// Every letter that is_editor_letter accepts needs a case here: the default hands the letter back
// unchanged, and edit_field_by_letter would then loop on it forever.
FieldLetter run_editor(RunContext& run, FieldLetter l) {
    switch (l) {
        case LETTER_IGN: return edit_ign_field(run);
        case LETTER_DATE: return edit_date_field(run);
        case LETTER_TIME: return edit_time_field(run);
        case LETTER_HIS: return edit_his_field(run);
        case LETTER_MY: return edit_my_field(run);
        case LETTER_FREQ: return edit_freq_field(run);
        case LETTER_MODE: return edit_mode_field(run);
        case LETTER_CODE: return edit_code_field(run);
        case LETTER_GL: return edit_gl_field(run);
        case LETTER_NAME: return edit_name_field(run);
        case LETTER_QTH: return edit_qth_field(run);
        case LETTER_QSL: return edit_qsl_field(run);
        case LETTER_REMARKS1: return edit_remarks1_field(run);
        case LETTER_REMARKS2: return edit_remarks2_field(run);
        case LETTER_SEND: return edit_send_field(run);
        case LETTER_RCV: return edit_rcv_field(run);
        default: return l;
    }
}

}  // namespace

FieldLetter edit_field_by_letter(RunContext& run, FieldLetter letter) {
    EntryState& st = entry_state();
    // A letter carrying the help flag fails the range test and leaves the loop, so the caller can
    // show the help and come back to the field.
    while (letter < 256 && is_editor_letter(letter)) {
        // Set before the editor runs, so the state names the field being edited; the letter that
        // ends the loop is returned but not stored.
        st.letter = letter;
        letter = run_editor(run, letter);
        entry_link_publish(st.form);
    }
    return letter;
}

}  // namespace tarnik
