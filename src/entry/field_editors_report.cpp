// The fields that take a few characters and check nothing: the reports HIS and MY, the grid
// locator and the three QSL marks.
#include "console/field_editor.h"
#include "entry/entry_state.h"
#include "entry/field_clipboard.h"
#include "entry/field_editor_common.h"
#include "entry/field_editors.h"

namespace tarnik {

using namespace field_detail;

namespace {

struct PlainField {
    FieldLetter letter;
    EntryFieldSpan field;
    const char* mask;
    int help_topic;
    FieldLetter previous, next;
};

FieldLetter edit_plain_field(RunContext& run, const PlainField& p) {
    EntryState& st = entry_state();
    for (;;) {
        const KeyCode key = edit_masked(p.letter, p.field, p.mask, FIXED_MODE_ENDS_AT_WIDTH);
        if (is_help_key(key)) return help_result(p.letter, p.help_topic);
        if (handle_clipboard_key(key, p.letter, st.form, st.clipboard)) continue;
        return next_field(run, key, p.previous, p.next);
    }
}

}  // namespace

// Two digits of the report and the tone digit (or "+", "." or a blank).
FieldLetter edit_his_field(RunContext& run) {
    return edit_plain_field(run, {LETTER_HIS, form::HIS, "99#", HELP_TOPIC_UNCHANGED, LETTER_TIME, LETTER_MY});
}

FieldLetter edit_my_field(RunContext& run) {
    return edit_plain_field(run, {LETTER_MY, form::MY, "99#", HELP_TOPIC_UNCHANGED, LETTER_HIS, LETTER_FREQ});
}

FieldLetter edit_gl_field(RunContext& run) {
    return edit_plain_field(run, {LETTER_GL, form::GL, "!!!!!!", HELP_TOPIC_UNCHANGED, LETTER_CODE, LETTER_NAME});
}

// The QSL route mark ("QSL初期値" is its default), the QSL-sent and QSL-received marks: one
// character each, upper case as every masked field takes letters.
FieldLetter edit_qsl_field(RunContext& run) {
    return edit_plain_field(run, {LETTER_QSL, form::QSL, "!", HELP_TOPIC_QSL, LETTER_QTH, LETTER_REMARKS1});
}

FieldLetter edit_send_field(RunContext& run) {
    return edit_plain_field(run, {LETTER_SEND, form::SEND, "!", HELP_TOPIC_SEND_RCV, LETTER_REMARKS2, LETTER_RCV});
}

FieldLetter edit_rcv_field(RunContext& run) {
    return edit_plain_field(run, {LETTER_RCV, form::RCV, "!", HELP_TOPIC_SEND_RCV, LETTER_SEND, LETTER_CONFIRM});
}

}  // namespace tarnik
