// Text conversions of the ADIF files: UTF-8 (the files) to and from Shift-JIS (the log), hex
// for the raw bytes the application fields carry, and XML escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik::adif {

// The Unicode character at text[i] (i moves past it); U+FFFD for a byte that starts no valid
// sequence (one byte is taken then).
char32_t next_utf8(std::string_view text, std::size_t& i);

// UTF-8 to Shift-JIS: ASCII stays, a character with a Shift-JIS form takes it, control
// characters become blanks, and any other character becomes the geta mark 〓 (counted in
// *replaced). A byte that is not UTF-8 at all (a GBK or Shift-JIS text) also becomes 〓,
// counted in *not_utf8 when given (else in *replaced).
std::string sjis_of_utf8(std::string_view utf8, std::size_t* replaced = nullptr, std::size_t* not_utf8 = nullptr);
// Shift-JIS to UTF-8 (what the log holds, for the files).
std::string utf8_of_log_text(std::string_view sjis);

// True when every byte is printable ASCII (0x20-0x7E), as ADI text must be.
bool is_plain_ascii(std::string_view text);

std::string hex_of(const void* bytes, std::size_t n);
// The same at the end of out.
void append_hex(std::string& out, const void* bytes, std::size_t n);
// False unless the text is exactly 2 * n hex digits.
bool bytes_of_hex(std::string_view hex, std::uint8_t* out, std::size_t n);
// Any even number of hex digits; false otherwise.
bool bytes_of_hex(std::string_view hex, std::string& out);

// & < > " ' as XML entities.
std::string xml_escaped(std::string_view text);
// Entities (the five named ones and &#N; &#xN;) back to characters; an unknown one stays.
std::string xml_unescaped(std::string_view text);

// The text without the blanks before it and the blanks and NULs after it (as a fixed-width
// field is trimmed), as a view of the same bytes.
std::string_view trimmed_view(std::string_view text);

// The text cut to at most n bytes without splitting a Shift-JIS double-byte character.
std::string sjis_cut(std::string_view sjis, std::size_t n);

}  // namespace tarnik::adif
