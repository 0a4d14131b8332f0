// Bytes of the files on the screen: control bytes become "?", so a damaged record never
// reaches the terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace tarnik {

inline std::string shown_bytes(std::string_view bytes) {
    std::string s(bytes);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return s;
}

}  // namespace tarnik
