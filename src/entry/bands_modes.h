// The frequency text of the entry form, the band memories and the report rule of the mode.
//
// FREQ is 7 characters of MHz text ("7", "144.100"); a bare band of at most four characters
// keeps the text form in the record and anything longer is packed (freq_pack). The nine band
// memories of the settings (f･12 .. f･20) are applied with SHIFT+f･2 .. SHIFT+f･10: one holding
// a band ("7", "430") sets the start of FREQ, one holding a mode ("CW", "SSB") sets MODE.
#pragma once

#include <string_view>

#include "console/key_codes.h"
#include "entry/entry_form.h"
#include "settings/settings_file.h"
#include "settings/run_context.h"

namespace tarnik {

// The memory number (0-8) that a key applies: SHIFT+f･2 memory 0 ... SHIFT+f･10 memory 8;
// -1 for any other key.
int band_memory_of_key(KeyCode key);

// Whether a text starts with "1" to "9", as FREQ and a band memory holding a band do.
bool starts_with_band_digit(std::string_view text);

// Copies the memory's four characters over the first four of FREQ (7 characters) and returns
// where the cursor goes: the first blank among those four, or the fifth position when there
// is none. A memory that does not hold a band changes nothing and gives -1.
int apply_band_memory_to_freq(char* freq, std::string_view memory);

// When FREQ does not start with "1" to "9", the main band's four characters replace its first
// four; true when that happened (the editor then edits FREQ again).
bool apply_main_band_to_freq(char* freq, std::string_view main_band);

// From the first blank on every character becomes a blank, and a point followed by a blank
// becomes a blank: "7.     " gives "7", "14 025 " gives "14".
void normalize_freq(char* freq);

// "CW" or "A1" followed by a blank.
bool is_cw_mode(std::string_view mode);

// The tone digit of HIS and MY for the form's MODE: on CW it becomes "9" for each report whose
// first two characters are not both blanks; on any other mode a tone at or above "0" becomes a
// blank. Nothing is shown.
void apply_rst_rule(EntryForm& form);

// `adjust_rst_for_mode`: the rule above unless option -o is given (EntryOptions), then HIS and
// MY are shown again (row 8, columns 36 and 42).
void adjust_rst_for_mode(EntryForm& form);

// `show_band_memories`: the guide on row 24, "SHIFT →" and memories 0 to 8 under the labels of
// f･2 to f･10, as the settings hold them.
void show_band_memories(RunContext& run);

// Shows one value of the form at its place in the normal value attribute (0xE1); control
// bytes show as blanks.
void show_form_field(const EntryForm& form, EntryFieldSpan field, int row, int column);

}  // namespace tarnik
