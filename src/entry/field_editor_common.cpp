/*
 * Runs the edit of one form field and tidies the screen after it. The three edit functions look up
 * the field's place, set up guard objects for the label, the prompt and, for free text, the input
 * method, then edit the form's own buffer in place and return the key that ended it. The guards
 * undo their work in their destructors, so no edit function needs clean-up code of its own.
 */
#include "entry/field_editor_common.h"

#include <algorithm>
#include <string>

#include "console/boxes.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/prompts.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "entry/entry_screen.h"
#include "fep/fep.h"

namespace tarnik::field_detail {

namespace {

// Highlights the label and shows the prompt for the time of one edit.
class EditingField {
public:
    EditingField(FieldLetter l, Prompt prompt) : letter_(l), prompted_(!prompt.text.empty()) {
        show_field_label(letter_, true);
        if (prompted_) put_text(prompt.column, position_word(PROMPT_ROW, ATTR_PROMPT), prompt.text);
    }
    ~EditingField() {
        show_field_label(letter_, false);
        // Row 16 is cleared only if this edit wrote a prompt there, so a field without one leaves
        // the row alone.
        if (prompted_) clear_row(PROMPT_ROW);
    }
    EditingField(const EditingField&) = delete;
    EditingField& operator=(const EditingField&) = delete;

private:
    FieldLetter letter_;
    bool prompted_;
};

// The input method on for a Japanese text field when wanted, and off after it in every case.
class InputMethodForEdit {
public:
    explicit InputMethodForEdit(bool on) {
        if (on) fep_on();
    }
    ~InputMethodForEdit() { fep_off(); }
    InputMethodForEdit(const InputMethodForEdit&) = delete;
    InputMethodForEdit& operator=(const InputMethodForEdit&) = delete;
};

}  // namespace

KeyCode edit_masked(FieldLetter l, EntryFieldSpan f, const char* mask, int mode, Prompt prompt) {
    const EntryFieldPlace place = entry_field_place(l);
    EditingField editing(l, prompt);
    // The mode goes in the high byte and the column in the low byte: mode 1 at column 12 would
    // give 0x010C.
    const auto column_word = static_cast<std::uint16_t>((mode << 8) | place.column);
    return edit_fixed(column_word, position_word(place.row), mask, entry_state().form.field(f));
}

KeyCode edit_through_template(FieldLetter l, EntryFieldSpan f, const char* mask, Prompt prompt) {
    const EntryFieldPlace place = entry_field_place(l);
    EditingField editing(l, prompt);
    return edit_template(place.column, position_word(place.row), mask, entry_state().form.field(f));
}

KeyCode edit_free_text(FieldLetter l, EntryFieldSpan f, bool fep_wanted, Prompt prompt) {
    const EntryFieldPlace place = entry_field_place(l);
    EditingField editing(l, prompt);
    // Declared after the label guard, so the input method goes off before the label and prompt are
    // restored.
    InputMethodForEdit input_method(fep_wanted);
    // The row word's high byte switches the user's function-key strings on.
    const auto row_word = static_cast<std::uint16_t>(0x100 | place.row);
    return edit_text(static_cast<std::uint16_t>(place.column), row_word, entry_state().form.field(f));
}

bool is_help_key(KeyCode key) { return (key & 0xFF) == KEY_HELP_KEY; }

FieldLetter help_result(FieldLetter l, int topic) {
    if (topic != HELP_TOPIC_UNCHANGED) entry_state().help_topic = topic;
    return with_help_flag(l);
}

bool domestic_entry(const EntryForm& form) { return form.field(form::TIME)[4] == 'J'; }

void set_sjis_field(EntryForm& form, EntryFieldSpan f, std::string_view text) {
    std::string value(text.substr(0, std::min(text.size(), f.width)));
    // Short text is padded to the full width, so nothing of the old value remains behind it.
    value.resize(f.width, ' ');
    // Walk the characters: a lead byte in the last place has lost its trail byte.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!is_sjis_lead(static_cast<std::uint8_t>(value[i]))) continue;
        // With a width of 5, three double-width characters are cut to two and a lone lead byte,
        // which turns into a blank here.
        if (i + 1 == value.size()) {
            value[i] = ' ';
            break;
        }
        // Steps over the trail byte, which in Shift-JIS can have a value that also looks like a
        // lead byte.
        ++i;
    }
    form.set(f, value);
}

void show_error_box(const ErrorBox& box, std::string_view message) {
    // Has to be taken before the box is drawn, while the form's own text is still on these rows.
    SavedArea saved(box.save_left, 15, box.save_right, 17);
    draw_box(box.box_left, 15, box.box_right, 17, BOX_SQUARE, ATTR_QUESTION_BOX);
    put_text(box.text_column, position_word(16, ATTR_QUESTION_TEXT), message);
    pause_seconds(2);
}

}  // namespace tarnik::field_detail
