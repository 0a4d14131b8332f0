#include "console/file_names.h"

#include "console/charset.h"

namespace tarnik {

namespace {

// Position just after the last "\", "/" or ":" (0 when there is none). The trail byte of a
// double-byte character may be 0x5C and is no separator.
std::size_t after_last_separator(std::string_view path) {
    std::size_t after = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto b = static_cast<std::uint8_t>(path[i]);
        if (is_sjis_lead(b) && i + 1 < path.size() && is_sjis_trail(static_cast<std::uint8_t>(path[i + 1]))) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/' || b == ':') after = i + 1;
    }
    return after;
}

}  // namespace

std::string set_extension(std::string_view name, std::string_view extension) {
    std::size_t start = after_last_separator(name);
    std::size_t len = name.size();
    std::size_t from = len >= 4 ? len - 4 : 0;
    if (from < start) from = start;
    std::size_t cut = len;
    for (std::size_t i = len; i > from; --i) {
        if (name[i - 1] == '.') {
            cut = i - 1;
            break;
        }
    }
    std::string r(name.substr(0, cut));
    r += extension;
    return r;
}

std::string directory_part(std::string_view path) { return std::string(path.substr(0, after_last_separator(path))); }

}  // namespace tarnik
