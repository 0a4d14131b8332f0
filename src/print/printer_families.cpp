// The conversion of a text into the byte stream of each printer family.
#include "print/printer.h"

#include "console/charset.h"

namespace tarnik {

namespace {

constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;

std::uint8_t at(std::string_view t, std::size_t i) { return static_cast<std::uint8_t>(t[i]); }

void put_jis(std::string& out, std::uint16_t jis) {
    out.push_back(static_cast<char>(jis >> 8));
    out.push_back(static_cast<char>(jis & 0xFF));
}

bool double_byte_at(std::string_view t, std::size_t i) {
    return is_sjis_lead(at(t, i)) && i + 1 < t.size() && is_sjis_trail(at(t, i + 1));
}

std::uint16_t jis_at(std::string_view t, std::size_t i) {
    return sjis_to_jis_any(static_cast<std::uint16_t>((at(t, i) << 8) | at(t, i + 1)));
}

// An ESC/P parameter given as an ASCII digit: its value, or 0 outside 0-127.
char digit_parameter(std::uint8_t b) {
    int v = static_cast<int>(b) - 48;
    return static_cast<char>(v >= 0 && v <= 127 ? v : 0);
}

bool one_of(std::uint8_t b, std::string_view set) { return set.find(static_cast<char>(b)) != std::string_view::npos; }

// FM and PC-PR series: every character in a character mode gets its own prefix
// ESC "K" FS <style> and a two-byte code; every text ends with ESC "E".
std::string fm_bytes(int mode, std::string_view t) {
    std::string out;
    int m = mode;
    std::size_t i = 0;
    while (i < t.size()) {
        std::uint8_t c = at(t, i);
        if (c < 0x20) {
            out.push_back(static_cast<char>(c));
            ++i;
            if (c != static_cast<std::uint8_t>(ESC) || i >= t.size()) continue;
            std::uint8_t n = at(t, i++);
            out.push_back(static_cast<char>(n));
            if (n == 'K') {
                m = 1;
            } else if (n == 'e' || n == 'T') {
                for (int k = 0; k < 2 && i < t.size(); ++k) out.push_back(t[i++]);
            } else {
                m = PRINT_MODE_RAW;
            }
            continue;
        }
        if (m < 0) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        char style = m == 0 ? 'D' : m == 2 ? 'C' : m == 9 ? 'F' : 'A';
        out += {ESC, 'K', FS, style};
        if (double_byte_at(t, i)) {
            if (m > 9) out += {ESC, static_cast<char>(m / 10)};
            put_jis(out, jis_at(t, i));
            i += 2;
            continue;
        }
        if (is_sjis_lead(c)) {
            out += {'\0', ' '};
        } else {
            out.push_back('\0');
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    out += {ESC, 'E'};
    return out;
}

// ESC/P series: characters in a character mode are sent as kanji codes between FS "&" and
// FS "." ESC "M"; single bytes become their full-width form printed half width.
std::string escp_bytes(int mode, std::string_view t) {
    std::string out;
    int m = mode;
    std::size_t i = 0;
    while (i < t.size()) {
        std::uint8_t c = at(t, i);
        if (c < 0x20) {
            out.push_back(static_cast<char>(c));
            ++i;
            bool esc = c == static_cast<std::uint8_t>(ESC), fs = c == static_cast<std::uint8_t>(FS);
            if (!(esc || fs) || i >= t.size()) continue;
            std::uint8_t n = at(t, i++);
            out.push_back(static_cast<char>(n));
            if (esc) {
                if (one_of(n, "3AJ!")) {
                    if (i < t.size()) out.push_back(t[i++]);
                } else if (one_of(n, "WwUq-")) {
                    if (i < t.size()) out.push_back(digit_parameter(at(t, i++)));
                } else {
                    m = PRINT_MODE_RAW;
                }
            } else if (one_of(n, "Wkr!-")) {
                if (i < t.size()) out.push_back(digit_parameter(at(t, i++)));
            } else if (n == '.') {
                m = PRINT_MODE_RAW;
            }
            continue;
        }
        if (m < 0) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        out += {FS, '&'};
        if (double_byte_at(t, i)) {
            out += {FS, 'S'};
            if (m > 9) {
                out += {static_cast<char>(m / 10), 3};
            } else {
                out += {'\0', static_cast<char>(2 * m)};
            }
            put_jis(out, jis_at(t, i));
            i += 2;
        } else {
            std::uint16_t e = is_sjis_lead(c) ? 0x2121 : jis_of_byte(c);
            out += {FS, 0x0F};
            if (m < 9) out += {FS, 'T', '\0', static_cast<char>(m + 1)};
            put_jis(out, e);
            out += {FS, 0x12};
            ++i;
        }
        out += {FS, '.', ESC, 'M'};
    }
    return out;
}

}  // namespace

std::string printer_text_bytes(int type, int mode, std::string_view text) {
    // The DOS machine was told the printer type here (a service of its BIOS); no such service
    // exists on this platform, so nothing is sent for it.
    return type == PRINTER_ESCP ? escp_bytes(mode, text) : fm_bytes(mode, text);
}

std::string printer_rule_bytes(int type, int n) {
    std::string out{ESC, type == PRINTER_ESCP ? 'M' : 'E'};
    if (n > 0) out.append(static_cast<std::size_t>(n), static_cast<char>(0xE0));
    return out;
}

void printer_write_text(Printer& p, int mode, std::string_view text) {
    p.port.put(printer_text_bytes(p.type, mode, text));
}

void printer_rule(Printer& p, int n) { p.port.put(printer_rule_bytes(p.type, n)); }

int printer_byte(Printer& p, std::uint8_t byte) {
    const char c = static_cast<char>(byte);
    p.port.put(std::string_view(&c, 1));
    return 0;
}

}  // namespace tarnik
