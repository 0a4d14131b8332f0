// Small text helpers every layer shares: the ASCII digit and letter tests of fixed-width
// Shift-JIS fields, and the trimming of blank-padded fields. They look at single bytes only,
// so a Shift-JIS trail byte in the ASCII range is treated like the ASCII byte, as the fields
// always were.
#pragma once

#include <string>
#include <string_view>

namespace tarnik::platform {

// '0'-'9' only.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 'a'-'z' as 'A'-'Z'; every other byte as it is.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view s);

// A blank-padded field without its trailing blanks (leading blanks and NUL bytes stay).
constexpr std::string_view without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
std::string trimmed(std::string_view s);

// A field of another program's record: leading blanks and trailing blanks and NUL bytes
// removed (such fields may be padded with either).
std::string trimmed_field(std::string_view s);

}  // namespace tarnik::platform
