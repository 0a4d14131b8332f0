// The field clipboard: SHIFT+Roll Up stores a field's text, SHIFT+Roll Down copies it back (in
// the next QSO, or on another page). Eight fields have an entry: CALLSIGN, FREQ, CODE, G·L,
// HIS NAME, QTH, REMARKS1, REMARKS2; each is as wide as its field and empty until stored.
#pragma once

#include "console/key_codes.h"
#include "entry/entry_form.h"
#include "entry/entry_state.h"
#include "entry/next_field.h"

namespace tarnik {

constexpr KeyCode KEY_CLIPBOARD_STORE = KEY_SHIFT_FLAG | KEY_ROLL_UP;     // SHIFT+Roll Up
constexpr KeyCode KEY_CLIPBOARD_RECALL = KEY_SHIFT_FLAG | KEY_ROLL_DOWN;  // SHIFT+Roll Down

// The clipboard entry of a field letter, -1 for a field without one.
int clipboard_slot(FieldLetter letter);
// The form field of a clipboard entry.
EntryFieldSpan clipboard_field(int slot);

// Stores the form's field in its entry.
void clipboard_store(FieldClipboard& clip, int slot, const EntryForm& form);
// Copies a stored entry into the form's field; false (and nothing changes) when it is empty.
bool clipboard_recall(const FieldClipboard& clip, int slot, EntryForm& form);

// The clipboard keys in a field editor: SHIFT+Roll Up stores, SHIFT+Roll Down recalls. True
// when the key was one of them (the editor then edits its field again); other keys and
// fields without an entry give false.
bool handle_clipboard_key(KeyCode key, FieldLetter letter, EntryForm& form, FieldClipboard& clip);

}  // namespace tarnik
