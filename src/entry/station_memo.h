// The station memo: 15 lines of 40 characters where call signs heard during a pile-up are
// jotted down (f･2 in the call-sign step). Return on a line takes its call sign, suffix and
// frequency fraction into the form.
#pragma once

#include <string>

#include "console/key_codes.h"
#include "entry/entry_form.h"

namespace tarnik {

constexpr int MEMO_LINE_COUNT = 15;
constexpr std::size_t MEMO_LINE_WIDTH = 40;

// Takes a memo line into the form and blanks the line. Returns KEY_RETURN, or KEY_ESC when the
// line begins with two blanks (nothing is taken) or holds only a suffix (the call sign then
// stands in positions 4-6 for the operator to complete):
//   - a "/" becomes a blank and the suffix after it (up to three characters, ending at a
//     blank) becomes IGN;
//   - the first six characters become the call sign (its seventh character is blanked);
//   - with a "." in the line, FREQ from its first non-digit after the first character on is
//     replaced by the line's characters from the "." on (7 with .025 gives 7.025).
// Letters of the call sign and suffix are taken in upper case.
KeyCode take_memo_line(std::string& line, EntryForm& form);

// `memo_window`: the memo over rows 1-17, columns 19-60, editing the current line (kept for
// the run). ↑ / ↓ move between the lines (wrapping), ← and BS go to the previous line with the
// cursor on its end. Return ends the window with the result of take_memo_line; any other key
// ends it with that key. The input method is switched off on leaving, the covered area comes
// back and the form's call sign is shown at row 8, column 4.
KeyCode memo_window();

}  // namespace tarnik
