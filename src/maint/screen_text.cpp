/*
 * Turns raw record bytes, file paths and typed fields into text or numbers for the maintenance
 * screens, keeping no state between calls.
 */
#include "maint/screen_text.h"

#include <cstdio>

#include "console/screen.h"

namespace tarnik::maint {

std::string shown_text(std::string_view bytes) {
    std::string s(bytes);
    // Bytes from 0x80 up pass unchanged, so multibyte text survives.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return s;
}

void show_failed_file(int row, int column, const std::string& path, std::uint8_t attr) {
    std::string name = shown_text(path);
    // Four columns go to the two wide brackets: column 24 leaves 52 bytes.
    const std::size_t room = column < 74 ? static_cast<std::size_t>(80 - column - 4) : 2;
    if (name.size() > room) {
        // The end of the path, from a folder separator when one lies in it.
        name = name.substr(name.size() - room + 2);
        // Drops a partly cut folder name; two bytes were reserved for the dots.
        const std::size_t slash = name.find('/');
        name = ".." + (slash == std::string::npos ? name : name.substr(slash));
    }
    put_text(column, position_word(row, attr), "（" + name + "）");
}

std::string date_text(const QsoRecord& r) {
    char b[16];
    std::snprintf(b, sizeof b, "%02u-%02u-%02u", static_cast<unsigned>(r.date[0] & 0x7F) % 100,
                  static_cast<unsigned>(r.date[1]) % 100, static_cast<unsigned>(r.date[2]) % 100);
    return b;
}

std::string time_text(const QsoRecord& r) {
    char b[16];
    // The top bit of the minute byte selects the zone: 0x9E shows as 30 and U.
    std::snprintf(b, sizeof b, "%02u:%02u%c", static_cast<unsigned>(r.time[0]) % 100,
                  static_cast<unsigned>(r.time[1] & 0x7F) % 100, (r.time[1] & 0x80) ? 'U' : 'J');
    return b;
}

long field_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    long v = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Further digits are consumed but ignored, so long input cannot overflow v.
        if (v < 100000000) v = v * 10 + (text[i] - '0');
        any = true;
    }
    return any ? v : 0;
}

}  // namespace tarnik::maint
