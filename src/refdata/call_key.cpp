/*
 * Packs the first six characters of a call into a 32-bit number and back, and fills the
 * fixed-length text of a reference hit. Both packing functions share digits_of and key_of and
 * differ only in what they do with a character outside blank, digits and letters.
 */
#include "refdata/call_key.h"

#include <algorithm>

namespace tarnik {

namespace {

constexpr int OTHER = -1;

// Blank is 0, digits are 1 to 10, letters 11 to 36 in either case, so keys compare in the order
// blank, digits, letters.
int digit_of(unsigned char c) {
    if (c == ' ') return 0;
    if (c >= '0' && c <= '9') return c - '0' + 1;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return c - 'A' + 11;
    return OTHER;
}

// The six digits; control characters end the text (the rest counts as blanks).
std::array<int, 6> digits_of(std::string_view chars) {
    std::array<int, 6> d{};
    bool ended = false;
    for (std::size_t i = 0; i < 6; ++i) {
        unsigned char c = i < chars.size() ? static_cast<unsigned char>(chars[i]) : ' ';
        if (c < 0x20) ended = true;
        d[i] = ended ? 0 : digit_of(c);
    }
    return d;
}

// Three base-40 digits fit in 16 bits, as the largest is 36 × 1600 + 36 × 40 + 36 = 59076. "JA1"
// gives 20 × 1600 + 11 × 40 + 2 = 32442 for the high half.
CallKey key_of(const std::array<int, 6>& d) {
    const std::uint32_t high = static_cast<std::uint32_t>(d[0] * 1600 + d[1] * 40 + d[2]);
    const std::uint32_t low = static_cast<std::uint32_t>(d[3] * 1600 + d[4] * 40 + d[5]);
    return (high << 16) | low;
}

char char_of(unsigned d) {
    if (d == 0) return ' ';
    if (d <= 10) return static_cast<char>('0' + d - 1);
    return static_cast<char>('A' + d - 11);
}

}  // namespace

std::optional<CallKey> pack_call_key(std::string_view chars) {
    std::array<int, 6> d = digits_of(chars);
    for (int v : d)
        if (v == OTHER) return std::nullopt;
    return key_of(d);
}

// odd is only ever set, never cleared: the caller sets it to false first and may collect over
// several calls.
CallKey pack_call_key_lenient(std::string_view chars, bool& odd) {
    std::array<int, 6> d = digits_of(chars);
    for (int& v : d) {
        if (v == OTHER) {
            odd = true;
            v = 0;
        }
    }
    return key_of(d);
}

// The result is always six characters, with trailing blanks for a short call and capitals for
// small letters.
std::string unpack_call_key(CallKey key) {
    std::string out(6, ' ');
    const unsigned high = key >> 16, low = key & 0xFFFFu;
    out[0] = char_of(high / 1600);
    out[1] = char_of((high / 40) % 40);
    out[2] = char_of(high % 40);
    out[3] = char_of(low / 1600);
    out[4] = char_of((low / 40) % 40);
    out[5] = char_of(low % 40);
    return out;
}

ReferenceHit::ReferenceHit() {
    text.fill(' ');
    text[LENGTH] = '\0';
}

// Bytes past LENGTH are dropped and the closing NUL is never overwritten. The test of at also
// keeps the unsigned LENGTH - at from wrapping.
void ReferenceHit::put(std::size_t at, std::string_view bytes) {
    if (at >= LENGTH) return;
    std::copy_n(bytes.data(), std::min(bytes.size(), LENGTH - at), text.data() + at);
}

// Everything after the first control character goes too, even if printable, so remains behind a
// terminator do not show.
void ReferenceHit::blank_from_control() {
    bool ended = false;
    for (std::size_t i = 0; i < LENGTH; ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x20) ended = true;
        if (ended) text[i] = ' ';
    }
}

}  // namespace tarnik
