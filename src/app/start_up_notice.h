// The caution notice shown before the main menu when reference data sets were named: the
// operator must accept with Return that the names and QTHs they fill in are never read out to
// a station met for the first time.
#pragma once

#include <array>

namespace tarnik {

constexpr int CAUTION_NOTICE_LINES = 23;

// The 23 lines (Shift-JIS), each written followed by "\r\n".
extern const std::array<const char*, CAUTION_NOTICE_LINES> CAUTION_NOTICE;

// Clears the screen, writes the notice, empties the type-ahead and reads one key. True when
// it was Return.
bool show_caution_notice();

}  // namespace tarnik
