// The letters of the entry screen's fields and steps, and `next_field`: where the cursor goes
// after a field, given the key that ended it.
#pragma once

#include "console/key_codes.h"
#include "settings/run_context.h"

namespace tarnik {

// A field or step of the entry screen: one character, or HELP_FLAG plus the letter (show the
// help at the topic the field set, then go to the field in the low byte).
using FieldLetter = int;

constexpr FieldLetter LETTER_CALLSIGN = 'C';  // the call-sign step, with its look-ups
constexpr FieldLetter LETTER_IGN = 'P';       // portable suffix, DX treatment
constexpr FieldLetter LETTER_DATE = 'D';
constexpr FieldLetter LETTER_TIME = 'T';
constexpr FieldLetter LETTER_HIS = 'H';
constexpr FieldLetter LETTER_MY = 'Y';
constexpr FieldLetter LETTER_FREQ = 'F';
constexpr FieldLetter LETTER_MODE = 'M';
constexpr FieldLetter LETTER_CODE = 'E';
constexpr FieldLetter LETTER_GL = 'G';
constexpr FieldLetter LETTER_NAME = 'N';
constexpr FieldLetter LETTER_QTH = 'Q';
constexpr FieldLetter LETTER_QSL = 'L';
constexpr FieldLetter LETTER_REMARKS1 = 'R';
constexpr FieldLetter LETTER_REMARKS2 = 'K';
constexpr FieldLetter LETTER_SEND = 'S';
constexpr FieldLetter LETTER_RCV = 'V';
constexpr FieldLetter LETTER_CONFIRM = 'Z';    // confirmation and registration
constexpr FieldLetter LETTER_NEW_ENTRY = '0';  // clear the page and start a new entry

// No neighbour: next_field called by the earlier-QSO window.
constexpr FieldLetter NO_NEIGHBOUR = 0;

constexpr FieldLetter HELP_FLAG = KEY_HELP_KEY << 8;
constexpr bool has_help_flag(FieldLetter l) { return (l >> 8) == KEY_HELP_KEY; }
constexpr FieldLetter with_help_flag(FieldLetter l) { return HELP_FLAG | (l & 0xFF); }
constexpr FieldLetter without_help_flag(FieldLetter l) { return l & 0xFF; }

// The fields the edit-item settings can switch off; flag i belongs to letter i.
inline constexpr char FIELD_ORDER[] = "DTHYFMEGNQLRKSV";
// The letters that have a field editor.
inline constexpr char EDITOR_LETTERS[] = "PDTHYFMEGNQLRKSV";

// Position of the letter in FIELD_ORDER, -1 when it is not there.
int field_order_index(FieldLetter l);
bool is_editor_letter(FieldLetter l);

// The field function keys f･1 .. f･10 and their letters (f･1 the confirmation, f･2 the call
// sign, f･3 TIME, f･4 HIS, f･5 FREQ, f･6 CODE, f･7 G·L, f･8 HIS NAME, f･9 QTH, f･10 REMARKS1);
// 0 for any other key.
FieldLetter function_key_letter(KeyCode key);

// Called by every field editor with the key that ended the field (KEY_SHIFT_FLAG added when
// SHIFT was held) and the field's neighbours p and n:
//   f･1..f･10      their field, whatever the settings
//   Roll Up/Down   in entry mode: switch to the previous/next page and return its letter
//   Return, ↓, SHIFT+↓ forward to n, ↑ back to p: in entry mode switched-off fields of
//                  FIELD_ORDER are walked over (below the first gives "P", past the last "Z")
//   →              n;  ← and BS: p, the next editor starting on its last position
//   TAB            "0" (new entry)
//   SHIFT+f･1      appends the station line, then the current letter
//   SHIFT+HOME     in entry mode, after the earlier-QSO window: show it again
//   anything else  the current letter (the field is edited again)
// Without neighbours (both NO_NEIGHBOUR) every key but those of the first row gives "P".
FieldLetter next_field(RunContext& run, KeyCode key, FieldLetter previous, FieldLetter next);

}  // namespace tarnik
