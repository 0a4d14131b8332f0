// What the field editors share: the edit of one field with its label highlighted and its
// prompt shown, the HELP result, the two-second error box and the helpers for the form's
// values.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/key_codes.h"
#include "entry/entry_form.h"
#include "entry/entry_state.h"
#include "entry/next_field.h"
#include "console/palette.h"

namespace tarnik::field_detail {

constexpr int HELP_TOPIC_UNCHANGED = -1;
constexpr std::uint8_t ATTR_PROMPT = palette::WHITE;
constexpr std::uint8_t ATTR_NOTICE = palette::YELLOW_REVERSE;
constexpr int PROMPT_ROW = 16;

// A prompt on row 16 while the field is edited (no prompt when text is empty).
struct Prompt {
    int column = 0;
    std::string_view text;
};

// Masked edit (mode FIXED_MODE_*) of the field of letter l at its place on the form.
KeyCode edit_masked(FieldLetter l, EntryFieldSpan f, const char* mask, int mode, Prompt prompt = {});
// Date/time edit through a template with literal separators.
KeyCode edit_through_template(FieldLetter l, EntryFieldSpan f, const char* mask, Prompt prompt = {});
// Free text with the function-key strings; the input method is switched on before the edit
// when fep_on is set and off after it in every case.
KeyCode edit_free_text(FieldLetter l, EntryFieldSpan f, bool fep_on, Prompt prompt = {});

// HELP ends the edit with or without SHIFT.
bool is_help_key(KeyCode key);
// Sets the topic (unless HELP_TOPIC_UNCHANGED) and gives the letter with the help flag.
FieldLetter help_result(FieldLetter l, int topic);

// A domestic entry: the zone letter of TIME is "J".
bool domestic_entry(const EntryForm& form);

// Writes Shift-JIS text into a form field, cut to the width; a double-width character that
// the cut would halve becomes a blank.
void set_sjis_field(EntryForm& form, EntryFieldSpan f, std::string_view text);

// The boxed error notice of the form: saves the area, draws the box (style 0, attribute 0x45),
// shows the message in 0xE1, waits two seconds (typed keys discarded) and restores the area.
struct ErrorBox {
    int save_left, save_right;  // columns of the saved area, rows 15-17
    int box_left, box_right;    // columns of the box, rows 15-17
    int text_column;            // the message on row 16
};
void show_error_box(const ErrorBox& box, std::string_view message);

}  // namespace tarnik::field_detail
