/*
 * Builds new strings from byte-wise case and trimming rules, so results don't depend on the
 * caller's buffer.
 */
#include "platform/text.h"

namespace tarnik::platform {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

std::string trimmed(std::string_view s) { return std::string(without_trailing_blanks(s)); }

std::string trimmed_field(std::string_view s) {
    // "  AB \0" ends with b = 2, e = 4.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace tarnik::platform
