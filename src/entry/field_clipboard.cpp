/*
 * Copies text between the form and a small set of stored entries. The key handler finds the slot
 * from the field letter, and store and recall find the form field from that same slot, so one
 * table ties them together.
 */
#include "entry/field_clipboard.h"

#include <string>

namespace tarnik {

namespace {

struct ClipboardField {
    FieldLetter letter;
    EntryFieldSpan field;
};
// Rows stand in ClipboardSlot order, because the row index is also the index into
// FieldClipboard::text.
constexpr ClipboardField CLIPBOARD_FIELDS[CLIP_COUNT] = {
    {LETTER_CALLSIGN, form::CALLSIGN}, {LETTER_FREQ, form::FREQ},
    {LETTER_CODE, form::CODE},         {LETTER_GL, form::GL},
    {LETTER_NAME, form::NAME},         {LETTER_QTH, form::QTH},
    {LETTER_REMARKS1, form::REMARKS1}, {LETTER_REMARKS2, form::REMARKS2},
};

}  // namespace

int clipboard_slot(FieldLetter letter) {
    for (int i = 0; i < CLIP_COUNT; ++i)
        if (CLIPBOARD_FIELDS[i].letter == letter) return i;
    return -1;
}

// The slot is used unchecked, so a -1 from clipboard_slot has to be turned away first, as
// handle_clipboard_key does.
EntryFieldSpan clipboard_field(int slot) { return CLIPBOARD_FIELDS[slot].field; }

void clipboard_store(FieldClipboard& clip, int slot, const EntryForm& form) {
    clip.text[static_cast<std::size_t>(slot)] = std::string(form.text(clipboard_field(slot)));
}

bool clipboard_recall(const FieldClipboard& clip, int slot, EntryForm& form) {
    const std::string& stored = clip.text[static_cast<std::size_t>(slot)];
    if (stored.empty()) return false;
    form.set(clipboard_field(slot), stored);
    return true;
}

bool handle_clipboard_key(KeyCode key, FieldLetter letter, EntryForm& form, FieldClipboard& clip) {
    if (key != KEY_CLIPBOARD_STORE && key != KEY_CLIPBOARD_RECALL) return false;
    const int slot = clipboard_slot(letter);
    if (slot < 0) return false;
    if (key == KEY_CLIPBOARD_STORE) clipboard_store(clip, slot, form);
    else clipboard_recall(clip, slot, form);
    // Recalling an empty entry counts as handled too; the form is then unchanged.
    return true;
}

}  // namespace tarnik
