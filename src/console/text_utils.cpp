/*
 * Edits blank-padded text byte by byte, either in place in a C string or in a std::string. Only
 * the byte 0x20 counts as a blank, and since it is never a Shift-JIS trail byte, trimming cannot
 * split a character. The search does need to know character boundaries, because trail bytes can
 * equal ASCII letters.
 */
#include "console/text_utils.h"

#include <cstring>

#include "console/charset.h"

namespace tarnik {

int left_justify(char* text) {
    std::size_t len = std::strlen(text);
    std::size_t lead = 0;
    while (lead < len && text[lead] == ' ') ++lead;
    if (lead == 0 || lead == len) return 1;  // nothing to move (also an all-blank text)
    // The ranges may overlap, hence memmove. "  AB" becomes "ABAB", then the last two bytes are
    // blanked to give "AB  "; the terminator stays in place.
    std::memmove(text, text + lead, len - lead);
    std::memset(text + len - lead, ' ', lead);
    return 0;
}

int left_justify(std::string& text) {
    std::size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    if (lead == 0 || lead == text.size()) return 1;
    text = text.substr(lead) + std::string(lead, ' ');
    return 0;
}

std::size_t trim_right(char* text) {
    std::size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == ' ') --len;
    text[len] = 0;
    return len;
}

std::size_t trim_right(std::string& text) {
    std::size_t len = text.size();
    while (len > 0 && text[len - 1] == ' ') --len;
    text.resize(len);
    return len;
}

void fill_blanks(char* buffer, std::size_t n) {
    std::memset(buffer, ' ', n);
    buffer[n] = 0;
}

char first_non_blank(std::string_view text) {
    for (char c : text) {
        if (c == 0) break;
        if (c != ' ') return c;
    }
    return 0;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

std::string repeat_text(std::string_view text, std::size_t n) {
    std::string r;
    r.reserve(text.size() * n);
    for (std::size_t i = 0; i < n; ++i) r += text;
    return r;
}

std::string trimmed_copy(std::string_view text) {
    // The text ends at its first NUL; without one, find returns npos and substr takes everything.
    std::string r(text.substr(0, text.find('\0')));
    trim_right(r);
    return r;
}

int find_text(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    // Adding to i avoids the unsigned wrap that text.size() - pattern.size() would give for a
    // longer pattern. In the bytes 0x83 0x41 0x41, "A" is found at 2, not 1.
    for (std::size_t i = 0; i + pattern.size() <= text.size();) {
        if (text.compare(i, pattern.size(), pattern) == 0) return static_cast<int>(i);
        auto b = static_cast<std::uint8_t>(text[i]);
        // Step over a whole double-byte character so no match starts on its trail byte.
        i += (is_sjis_lead(b) && i + 1 < text.size() && is_sjis_trail(static_cast<std::uint8_t>(text[i + 1]))) ? 2 : 1;
    }
    return -1;
}

}  // namespace tarnik
