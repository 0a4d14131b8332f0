// The dispatcher of the field editors.
#include "entry/field_editors.h"

#include "entry/entry_link.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"

namespace tarnik {

FieldHooks& field_hooks() { return entry_state().field_hooks; }

namespace {

// Each letter that is_editor_letter accepts needs a case here: the default hands the letter back
// unchanged, and the loop in edit_field_by_letter would then call it again without end.
FieldLetter run_editor(FieldLetter l) {
    switch (l) {
        case LETTER_IGN: return edit_ign_field();
        case LETTER_DATE: return edit_date_field();
        case LETTER_TIME: return edit_time_field();
        case LETTER_HIS: return edit_his_field();
        case LETTER_MY: return edit_my_field();
        case LETTER_FREQ: return edit_freq_field();
        case LETTER_MODE: return edit_mode_field();
        case LETTER_CODE: return edit_code_field();
        case LETTER_GL: return edit_gl_field();
        case LETTER_NAME: return edit_name_field();
        case LETTER_QTH: return edit_qth_field();
        case LETTER_QSL: return edit_qsl_field();
        case LETTER_REMARKS1: return edit_remarks1_field();
        case LETTER_REMARKS2: return edit_remarks2_field();
        case LETTER_SEND: return edit_send_field();
        case LETTER_RCV: return edit_rcv_field();
        default: return l;
    }
}

}  // namespace

FieldLetter edit_field_by_letter(FieldLetter letter) {
    EntryState& st = entry_state();
    while (letter < 256 && is_editor_letter(letter)) {
        // Set before the editor runs, because next_field answers a key that moves nowhere with
        // st.letter, and the loop then opens the same field again.
        st.letter = letter;
        letter = run_editor(letter);
        // Comes before the new letter is tested, so the edit that ends the loop, for example by
        // HELP, is published too.
        entry_link_publish(st.form);
    }
    return letter;
}

}  // namespace tarnik
