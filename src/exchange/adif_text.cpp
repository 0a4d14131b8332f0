#include "exchange/adif_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/sjis_unicode.h"

namespace tarnik::adif {

// The caller must make sure that i < s.size(), since the first byte is read unchecked. i moves by
// at least one on every path, so a loop over damaged text still ends.
char32_t next_utf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xE3 >> 4 is 0xE, so three bytes. A
    // continuation byte met here gives 0.
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return b0 < 0x80 ? b0 : 0xFFFD;
    }
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is skipped, so the byte that broke the sequence is read afresh
            // as a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

std::string sjis_of_utf8(std::string_view utf8, std::size_t* replaced, std::size_t* not_utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        const char32_t cp = next_utf8(utf8, i);
        if (cp == 0xFFFD && utf8.substr(at, i - at) != "\xEF\xBF\xBD") {
            out += "\x81\xAC";  // 〓 for a byte that starts no UTF-8 character
            if (not_utf8) ++*not_utf8;
            else if (replaced) ++*replaced;
        } else if (cp < 0x20 || cp == 0x7F) {
            out += ' ';
        } else if (cp < 0x7F) {
            out += static_cast<char>(cp);
        } else {
            std::string sj = platform::sjis_of_unicode(cp);
            if (sj.empty()) {
                sj = "\x81\xAC";  // 〓
                if (replaced) ++*replaced;
            }
            out += sj;
        }
    }
    return out;
}

std::string utf8_of_log_text(std::string_view sjis) {
    // Control bytes of the log's texts are shown as blanks, never passed on.
    std::string clean(sjis);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return platform::utf8_of_sjis(clean);
}

bool is_plain_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

std::string hex_of(const void* bytes, std::size_t n) {
    std::string out;
    append_hex(out, bytes, n);
    return out;
}

void append_hex(std::string& out, const void* bytes, std::size_t n) {
    // The two digits of every byte value, for a copy of two characters a byte.
    static const auto pairs = [] {
        static const char digits[] = "0123456789ABCDEF";
        std::array<char, 512> t{};
        for (int b = 0; b < 256; ++b) {
            t[static_cast<std::size_t>(2 * b)] = digits[b >> 4];
            t[static_cast<std::size_t>(2 * b + 1)] = digits[b & 0xF];
        }
        return t;
    }();
    // Formed on the stack a stretch at a time and appended: no zero fill of the room first.
    char o[256];
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const std::size_t k = std::min<std::size_t>(n, sizeof o / 2);
        for (std::size_t i = 0; i < k; ++i) std::memcpy(o + 2 * i, &pairs[2 * static_cast<std::size_t>(p[i])], 2);
        out.append(o, 2 * k);
        p += k;
        n -= k;
    }
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool bytes_of_hex(std::string_view hex, std::uint8_t* out, std::size_t n) {
    if (hex.size() != 2 * n) return false;
    // Each byte's digit value, 0xFF for a byte that is no hex digit.
    static const auto values = [] {
        std::array<std::uint8_t, 256> v{};
        for (int c = 0; c < 256; ++c) {
            const int d = hex_digit(static_cast<char>(c));
            v[static_cast<std::size_t>(c)] = d < 0 ? 0xFF : static_cast<std::uint8_t>(d);
        }
        return v;
    }();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t hi = values[static_cast<unsigned char>(hex[2 * i])];
        const std::uint8_t lo = values[static_cast<unsigned char>(hex[2 * i + 1])];
        if ((hi | lo) & 0xF0) return false;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool bytes_of_hex(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.assign(hex.size() / 2, '\0');
    return bytes_of_hex(hex, reinterpret_cast<std::uint8_t*>(out.data()), out.size());
}

std::string xml_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string xml_unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // The longest forms needed, &#x10FFFF; and &#1114111;, have their semicolon 9 places after
        // the &, so a more distant one belongs to other text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view ent = text.substr(i + 1, semi - i - 1);
        char32_t cp = 0;
        if (ent == "amp") cp = '&';
        else if (ent == "lt") cp = '<';
        else if (ent == "gt") cp = '>';
        else if (ent == "quot") cp = '"';
        else if (ent == "apos") cp = '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            const bool hex = ent[1] == 'x' || ent[1] == 'X';
            for (std::size_t k = hex ? 2 : 1; k < ent.size(); ++k) {
                const int d = hex ? hex_digit(ent[k]) : (ent[k] >= '0' && ent[k] <= '9' ? ent[k] - '0' : -1);
                // Testing cp before the multiplication keeps a long run of digits from overflowing
                // 32 bits.
                if (d < 0 || cp > 0x10FFFF) {
                    cp = 0;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
            }
        }
        // Zero stands for an unknown or malformed entity. Only the & is copied here; the loop then
        // copies the rest as ordinary text.
        if (cp == 0 || cp > 0x10FFFF) {
            out += '&';
            continue;
        }
        platform::append_utf8(out, cp);
        i = semi;
    }
    return out;
}

std::string_view trimmed_view(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return s.substr(b, e - b);
}

// Walks from the start because a Shift-JIS trail byte cannot be told from a single byte on its
// own. With n = 12 and a double-byte character at offset 11, the result has 11 bytes.
std::string sjis_cut(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t w = platform::is_sjis_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        if (i + w > n) break;
        i += w;
    }
    return std::string(s.substr(0, i));
}

}  // namespace tarnik::adif
