/*
 * Edits the blank-padded, fixed-width fields of the entry form in place. A band memory or the main
 * band overwrites only the first four characters of FREQ, and normalize_freq clears what is left
 * behind the first blank. The tone rule reads MODE from the form, so MODE must be set before it
 * runs.
 */
#include "entry/bands_modes.h"

#include <cstring>
#include <string>

#include "console/field_editor_input.h"
#include "console/screen.h"
#include "entry/entry_state.h"
#include "settings/settings_file.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::size_t FREQ_WIDTH = 7;
constexpr int MEMORY_COLUMNS[BAND_MEMORY_COUNT] = {9, 16, 23, 30, 38, 45, 52, 59, 66};
constexpr std::uint8_t ATTR_GUIDE = palette::CYAN;

// Past the end reads as a blank, so a short memory pads FREQ and a short mode can still match.
char at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : ' '; }

}  // namespace

int band_memory_of_key(KeyCode key) {
    if (!(key & KEY_SHIFT_FLAG)) return -1;
    const KeyCode base = static_cast<KeyCode>(key & 0xFF);
    for (int k = 0; k < BAND_MEMORY_COUNT; ++k)
        if (FUNCTION_KEY_CODES[k + 1] == base) return k;
    return -1;
}

bool starts_with_band_digit(std::string_view text) {
    const char c = at(text, 0);
    return c >= '1' && c <= '9';
}

int apply_band_memory_to_freq(char* freq, std::string_view memory) {
    if (!starts_with_band_digit(memory)) return -1;
    // "7" over "144.100" leaves "7   100" and returns 1; normalize_freq later drops the "100".
    for (std::size_t i = 0; i < BAND_MEMORY_WIDTH; ++i) freq[i] = at(memory, i);
    for (std::size_t i = 0; i < BAND_MEMORY_WIDTH; ++i)
        if (freq[i] == ' ') return static_cast<int>(i);
    return static_cast<int>(BAND_MEMORY_WIDTH);
}

bool apply_main_band_to_freq(char* freq, std::string_view main_band) {
    if (starts_with_band_digit(std::string_view(freq, FREQ_WIDTH))) return false;
    for (std::size_t i = 0; i < BAND_MEMORY_WIDTH; ++i) freq[i] = at(main_band, i);
    return true;
}

void normalize_freq(char* freq) {
    bool cut = false;
    for (std::size_t i = 0; i < FREQ_WIDTH; ++i) {
        if (freq[i] == ' ') cut = true;
        if (cut) freq[i] = ' ';
    }
    // Runs after the cut, which can leave a point last: "14. 025" becomes "14." and then "14".
    for (std::size_t i = 0; i + 1 < FREQ_WIDTH; ++i)
        if (freq[i] == '.' && freq[i + 1] == ' ') freq[i] = ' ';
}

bool is_cw_mode(std::string_view mode) {
    const char a = at(mode, 0), b = at(mode, 1), c = at(mode, 2);
    return ((a == 'C' && b == 'W') || (a == 'A' && b == '1')) && c == ' ';
}

void apply_rst_rule(EntryForm& form) {
    const bool cw = is_cw_mode(form.text(form::MODE));
    for (EntryFieldSpan report : {form::HIS, form::MY}) {
        char* r = form.field(report);
        if (cw) {
            // "59 " becomes "599", while a report not yet typed stays blank.
            if (r[0] != ' ' || r[1] != ' ') r[2] = '9';
        } else if (static_cast<unsigned char>(r[2]) >= '0') {
            // "599" becomes "59 "; the unsigned comparison also clears bytes from 0x80 up.
            r[2] = ' ';
        }
    }
}

void adjust_rst_for_mode(EntryForm& form) {
    if (!entry_state().options.report_auto_off) apply_rst_rule(form);
    show_form_field(form, form::HIS, 8, 36);
    show_form_field(form, form::MY, 8, 42);
}

void show_band_memories(RunContext& run) {
    const Settings& s = run.settings;
    clear_row(24);
    put_text(1, position_word(24, ATTR_GUIDE), "SHIFT →");
    for (int k = 0; k < BAND_MEMORY_COUNT; ++k) {
        std::string memory = s.band_memory(k);
        memory.resize(BAND_MEMORY_WIDTH, ' ');
        field_editor_detail::draw_field(MEMORY_COLUMNS[k], position_word(24, ATTR_GUIDE), memory);
    }
}

void show_form_field(const EntryForm& form, EntryFieldSpan field, int row, int column) {
    field_editor_detail::draw_field(column, position_word(row, ATTR_NORMAL), std::string(form.text(field)));
}

}  // namespace tarnik
