// The call-sign editor with the history of the last 15 call signs left with Return: the entry
// screen's call-sign step and the call-sign search both type into it.
#pragma once

#include <string>

#include "console/key_codes.h"
#include "entry/entry_state.h"

namespace tarnik {

constexpr int CALL_HISTORY_SIZE = 15;
constexpr std::size_t CALL_HISTORY_WIDTH = 7;

// Blanks the entries the first time in the run (later calls do nothing).
void call_history_start(CallHistory& h);
// A text left with Return: it becomes entry 1 unless it begins with two blanks or equals
// entry 1 already; the others move one place down and entry 15 is dropped.
void call_history_remember(CallHistory& h, const std::string& text);
// The browse step: older (SHIFT+↑ / ↑) or newer (SHIFT+↓ / ↓). From the unset position older
// gives entry 1 and newer entry 15; past 15 comes 1 and before 1 comes 15. Returns the entry.
const std::string& call_history_step(CallHistory& h, bool older);

// `edit_call_with_history`: the 7-character call sign at row 8, column 4 with mask "!!!!!!!".
// In entry mode the cursor stays in the last position and SHIFT+↑ / SHIFT+↓ browse the
// history; in the search ↑ / ↓ do. While an entry is shown "ﾋｽﾄﾘｰ:%2d" stands at row 3,
// column 2. Return stores the text in the history. Returns the key that ended the edit.
KeyCode edit_call_with_history(bool entry_mode, std::string& text);

}  // namespace tarnik
