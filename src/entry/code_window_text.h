// Small text helpers of the code windows, the DX candidate list and the list of QSOs by code.
#pragma once

#include <string>
#include <string_view>

namespace tarnik {

// Bytes read from a file, cut (or blank-padded) to `width` bytes and made safe to show: control
// bytes become blanks, and a double-byte character that the cut would halve becomes a blank.
std::string window_text(std::string_view bytes, std::size_t width);

// The full-width form (Shift-JIS) of a digit "0"-"9"; other characters come back as they are.
std::string full_width_digit(char digit);

}  // namespace tarnik
