// The free-text fields HIS NAME, QTH, REMARKS1 and REMARKS2 (Japanese text, with the input
// method for a domestic entry when the settings ask for it).
#include "console/key_codes.h"
#include "console/screen.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/field_clipboard.h"
#include "entry/field_editor_common.h"
#include "entry/field_editors.h"
#include "entry/field_hooks.h"
#include "console/palette.h"

namespace tarnik {

using namespace field_detail;

namespace {

struct TextField {
    FieldLetter letter;
    EntryFieldSpan field;
    std::uint8_t fep_bit;  // the "FEP起動項目" switch of the field
    int help_topic;
    FieldLetter previous, next;
    Prompt prompt;
};

// QTH's ↓ and SHIFT+↓: the earlier QSOs with the form's code (or with the wards, towns and
// villages of it). Only when the log holds a QSO and CODE does not begin with two blanks.
void list_qsos_with_code(RunContext& run, KeyCode key) {
    EntryState& st = entry_state();
    const bool wide = key == (KEY_SHIFT_FLAG | KEY_ARROW_DOWN);
    if (key != KEY_ARROW_DOWN && !wide) return;
    const char* code = st.form.field(form::CODE);
    if (run.log().record_count() < 1 || (code[0] == ' ' && code[1] == ' ')) return;
    const auto& list = field_hooks().qsos_by_code;
    if (!list) return;
    if (list(run, wide) == 1)
        put_text(34, position_word(PROMPT_ROW, palette::CYAN_REVERSE), "  この地域のデータはありません. \a");
}

FieldLetter edit_text_field(RunContext& run, const TextField& t) {
    EntryState& st = entry_state();
    for (;;) {
        const bool fep = domestic_entry(st.form) && (run.settings.fep_fields() & t.fep_bit);
        const KeyCode key = edit_free_text(t.letter, t.field, fep, t.prompt);
        if (is_help_key(key)) return help_result(t.letter, t.help_topic);
        if (handle_clipboard_key(key, t.letter, st.form, st.clipboard)) continue;
        if (t.letter == LETTER_QTH) list_qsos_with_code(run, key);
        return next_field(run, key, t.previous, t.next);
    }
}

}  // namespace

FieldLetter edit_name_field(RunContext& run) {
    return edit_text_field(run, {LETTER_NAME, form::NAME, FEP_NAME, HELP_TOPIC_UNCHANGED, LETTER_GL, LETTER_QTH, {}});
}

FieldLetter edit_qth_field(RunContext& run) {
    return edit_text_field(run, {LETTER_QTH,
                                 form::QTH,
                                 FEP_QTH,
                                 HELP_TOPIC_QTH,
                                 LETTER_NAME,
                                 LETTER_QSL,
                                 {28, "[↓]キーでＪＣＣコードによる検索（＋[SHIFT]）"}});
}

FieldLetter edit_remarks1_field(RunContext& run) {
    return edit_text_field(
        run, {LETTER_REMARKS1, form::REMARKS1, FEP_RMKS1, HELP_TOPIC_REMARKS, LETTER_QSL, LETTER_REMARKS2, {}});
}

FieldLetter edit_remarks2_field(RunContext& run) {
    return edit_text_field(
        run, {LETTER_REMARKS2, form::REMARKS2, FEP_RMKS2, HELP_TOPIC_REMARKS, LETTER_REMARKS1, LETTER_SEND, {}});
}

}  // namespace tarnik
