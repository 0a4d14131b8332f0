// The QSO record form of the main screen (rows 2-15): the entry screen's form drawing with the
// record count and the free disk space of the run.
#pragma once

namespace tarnik {

struct AppState;

// Clears rows 2-3, draws the " No" label of row 4, the frame rows 5-14 and the status line.
// Returns the status line's result (false: 51,200 bytes or fewer free on the data drive).
bool draw_record_form(const AppState& state);

}  // namespace tarnik
