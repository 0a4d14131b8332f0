/*
 * Prepares Shift-JIS text for fixed-width display, working on bytes so that columns stay aligned.
 */
#include "entry/code_window_text.h"

namespace tarnik {

namespace {

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

std::string window_text(std::string_view bytes, std::size_t width) {
    std::string text(bytes.substr(0, width));
    text.resize(width, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F) {
            text[i] = ' ';
        } else if (is_lead_byte(u)) {
            // A lead byte in last place gets trail 0, which fails the range test and blanks it; a
            // valid pair is skipped whole.
            const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
                text[i] = ' ';  // its second half was cut off, or is no second half
            else ++i;
        }
    }
    return text;
}

std::string full_width_digit(char digit) {
    if (digit < '0' || digit > '9') return std::string(1, digit);
    // For '3' this gives 0x82 0x52, as 0x4F + 3 = 0x52.
    return std::string{'\x82', static_cast<char>(0x4F + (digit - '0'))};
}

}  // namespace tarnik
