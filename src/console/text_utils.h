// Fixed-width byte-string editing (Shift-JIS; widths in bytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnik {

// Removes leading blanks by shifting left and filling the end with blanks (the length stays).
// Returns 1 when there was nothing to move, else 0.
int left_justify(char* text);
int left_justify(std::string& text);
// Removes trailing blanks; returns the new length.
std::size_t trim_right(char* text);
std::size_t trim_right(std::string& text);
// n blanks and a terminator (buffer holds n + 1 bytes).
void fill_blanks(char* buffer, std::size_t n);
// The first byte that is not a blank, 0 for an all-blank text.
char first_non_blank(std::string_view text);
std::string blanks(std::size_t n);
std::string repeat_text(std::string_view text, std::size_t n);
std::string trimmed_copy(std::string_view text);
// Position of the first occurrence, never starting on the trail byte of a double-byte
// character; an empty pattern matches at 0; -1 when there is none.
int find_text(std::string_view text, std::string_view pattern);

}  // namespace tarnik
