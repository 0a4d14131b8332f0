// FREQ and MODE with the band memories of row 24.
#include <string>

#include "console/field_editor.h"
#include "console/screen.h"
#include "entry/bands_modes.h"
#include "entry/entry_screen.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/field_clipboard.h"
#include "entry/field_editor_common.h"
#include "entry/field_editors.h"

namespace tarnik {

using namespace field_detail;

// Clipboard keys, band-memory keys and an applied main band all lead back to another edit of FREQ;
// HELP leaves at once, and other keys go on to next_field.
FieldLetter edit_freq_field(RunContext& run) {
    EntryState& st = entry_state();
    const Settings& s = run.settings;
    char* freq = st.form.field(form::FREQ);
    for (;;) {
        show_band_memories(run);
        const KeyCode key = edit_masked(LETTER_FREQ, form::FREQ, "9######", FIXED_MODE_ENDS_AT_WIDTH);
        if (handle_clipboard_key(key, LETTER_FREQ, st.form, st.clipboard)) continue;
        clear_row(24);
        // HELP returns before the main band and normalisation are applied, so a half-typed FREQ is
        // not reshaped by them.
        if (is_help_key(key)) return help_result(LETTER_FREQ, HELP_TOPIC_FREQ_MODE);
        if (const int k = band_memory_of_key(key); k >= 0) {
            // A memory holding a band sets the start of FREQ, the cursor on its first blank;
            // one holding a mode is ignored here.
            const int cursor = apply_band_memory_to_freq(freq, s.band_memory(k));
            if (cursor >= 0) field_editor_state().edit_start_position = cursor;
            continue;
        }
        // An applied main band sends the user back into the field, so only a FREQ that this step
        // left alone is normalised and shown.
        if (apply_main_band_to_freq(freq, s.main_band())) continue;
        normalize_freq(freq);
        show_field_value(LETTER_FREQ);
        return next_field(run, key, LETTER_MY, LETTER_MODE);
    }
}

// There is no loop as in FREQ: a band-memory key fills MODE and finishes the field in one step.
FieldLetter edit_mode_field(RunContext& run) {
    EntryState& st = entry_state();
    show_band_memories(run);
    KeyCode key = edit_masked(LETTER_MODE, form::MODE, "!!!", FIXED_MODE_ENDS_AT_WIDTH);
    clear_row(24);
    if (is_help_key(key)) return help_result(LETTER_MODE, HELP_TOPIC_FREQ_MODE);
    if (const int k = band_memory_of_key(key); k >= 0) {
        // Only the first three characters are taken, matching the three places of the edit mask.
        st.form.set(form::MODE, run.settings.band_memory(k).substr(0, 3));
        show_field_value(LETTER_MODE);
        // next_field gets a plain Return instead of the memory key, as if the mode had been typed
        // and confirmed.
        key = KEY_RETURN;
    }
    // Comes after the memory is copied, so the report is adjusted to the mode finally chosen.
    adjust_rst_for_mode(st.form);
    return next_field(run, key, LETTER_FREQ, LETTER_CODE);
}

}  // namespace tarnik
