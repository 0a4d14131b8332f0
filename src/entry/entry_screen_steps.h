// The steps of the entry screen, shared between its source files (not used elsewhere).
#pragma once

#include <cstdint>

#include "console/key_codes.h"
#include "entry/next_field.h"
#include "settings/run_context.h"

namespace tarnik {

// Where the field loop goes besides a field letter.
constexpr FieldLetter STEP_LEAVE = -1;   // leave the screen
constexpr FieldLetter STEP_REDRAW = -2;  // redraw the screen, keeping the form

// The title of row 4 (column 20) and the top rule of row 5.
void draw_entry_title();
void draw_entry_top_rule();

// The call-sign step (letter "C"): a letter, LETTER_NEW_ENTRY, STEP_REDRAW or STEP_LEAVE.
FieldLetter call_sign_step(RunContext& run);

// `look_up_station` after the call sign was left forward (only with at least one record);
// `ended_with_down` when the call-sign edit ended with ↓. Returns the letter to go to; `final`
// is set when that letter must be taken at once (the earlier-QSO window chose "C" or "0").
FieldLetter look_up_station(RunContext& run, FieldLetter letter, bool ended_with_down, bool& final);

// A call sign that holds a suffix only moves to positions 4-6 (blanks in front).
void place_suffix_only_call(char* call7);

// The confirmation (letter "Z").
FieldLetter confirm_entry(RunContext& run);

// The box of the five most recent QSOs (rows 17-23), when the table holds a record.
void show_recent_qsos(RunContext& run);

// The field editors of a letter of EDITOR_LETTERS (and those they chain to).
FieldLetter run_field_editors(RunContext& run, FieldLetter letter);

}  // namespace tarnik
