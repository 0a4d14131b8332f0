// QSOs that reach the log from elsewhere while the entry screen is open (WSJT-X's reports):
// when the log may take them behind the operator's form, and how the screen shows them.
#pragma once

#include <string>

#include "settings/run_context.h"

namespace tarnik {

// The entry screen is open (its pages exist).
bool entry_screen_open();
// The entry screen is open in entry mode with no window over it (no earlier-QSO window, code
// window, memo, list or help is up, and no stored record is being corrected): the log may take
// a QSO now without moving an index a window is walking, and the recent-QSO box is on screen.
bool entry_screen_at_rest();

// After QSOs were registered behind the form (only when at rest): the record count on row 15
// and the recent-QSO box drawn again and `notice` shown on row 25 (in the guide's attribute,
// no bell) for NOTICE_SECONDS. Nothing of the form, the pages or the cursor changes.
void show_registered_behind(RunContext& run, const std::string& notice);
constexpr int NOTICE_SECONDS = 6;
// Puts the function-key guide back once a notice has been up long enough (idle moments).
void expire_registered_notice();

}  // namespace tarnik
