/*
 * Switches a terminal to key-at-a-time input, sets signals to ignored, and turns Shift-JIS or
 * UTF-8 text into output with its control bytes filtered. Both guard classes save the old state in
 * the constructor and write it back in the destructor, so guards over the same terminal or signal
 * must end in reverse order of creation. The text functions keep no state and walk the bytes once.
 */
#include "platform/plain_terminal.h"

#include <cstdint>

#include "platform/sjis_unicode.h"

namespace tarnik::platform {

RawInput::RawInput(int fd, int min_bytes) : fd_(fd) {
    if (fd_ < 0 || ::tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = static_cast<cc_t>(min_bytes);
    raw.c_cc[VTIME] = 0;
    // Set only when both the read and the change succeeded, so the destructor cannot write back
    // settings that were never read.
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

RawInput::~RawInput() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

void RawInput::discard_typed() {
    if (active_) ::tcflush(fd_, TCIFLUSH);
}

IgnoredSignals::IgnoredSignals(std::initializer_list<int> signals) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : signals) {
        struct sigaction old {};
        ::sigaction(sig, &ignore, &old);
        old_.emplace_back(sig, old);
    }
}

IgnoredSignals::~IgnoredSignals() {
    // Backwards, because a signal listed twice has SIG_IGN saved in its second entry; the first
    // entry, restored last, holds the real handler.
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) ::sigaction(it->first, &it->second, nullptr);
}

namespace {

bool kept_control(std::uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\a'; }

}  // namespace

std::string terminal_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if (b < 0x20 || b == 0x7F) {
            if (kept_control(b)) out += static_cast<char>(b);
            continue;
        }
        if (b < 0x7F) {
            out += static_cast<char>(b);
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
            append_utf8(out, 0xFF61 + (b - 0xA1));
            continue;
        }
        if (is_sjis_lead(b) && i + 1 < s.size() && is_sjis_trail(static_cast<std::uint8_t>(s[i + 1]))) {
            const auto pair = static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(s[i + 1]));
            // 0x82A0 becomes JIS 0x2422 and then U+3042. On 0 the index stays on the lead byte, so
            // the trail byte is read again as a character of its own.
            if (const char32_t u = unicode_of_jis(jis_of_sjis(pair))) {
                append_utf8(out, u);
                ++i;
                continue;
            }
        }
        out += '?';
    }
    return out;
}

std::string terminal_safe_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        if (b < 0x20 || b == 0x7F) {
            out += '?';
        } else if (b == 0xC2 && i + 1 < name.size() && static_cast<std::uint8_t>(name[i + 1]) >= 0x80 &&
                   static_cast<std::uint8_t>(name[i + 1]) <= 0x9F) {
            out += '?';  // a C1 control character in UTF-8
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace tarnik::platform
