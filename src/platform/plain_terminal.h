// The plain terminal around the system's own screen: what the one-shot conversions and the
// shell escape need while the console is not (or no longer) taken over.
//   RawInput        keys one at a time, without echo, for the life of the object
//   IgnoredSignals  signals ignored for the life of the object (keyboard signals while a
//                   child runs)
//   terminal_utf8   the system's Shift-JIS texts as UTF-8, with no byte that steers the
//                   terminal (messages, usage text, standard error)
//   terminal_safe_name  a name already in UTF-8 with its control characters shown as "?"
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <termios.h>
#include <utility>
#include <vector>

#include <signal.h>

namespace tarnik::platform {

// The terminal on fd switched to non-canonical input without echo; VMIN is min_bytes (0: a
// read returns at once, 1: it waits for a key). Nothing happens when fd is no terminal. The
// settings as they were are put back when the object ends.
class RawInput {
public:
    RawInput(int fd, int min_bytes);
    ~RawInput();
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

    bool active() const { return active_; }
    int fd() const { return fd_; }
    // The settings to put back (valid when active).
    const termios& saved() const { return saved_; }
    // Drops what was typed and not read yet.
    void discard_typed();

private:
    int fd_;
    bool active_ = false;
    termios saved_{};
};

// The signals ignored; their handlers as they were are put back when the object ends.
class IgnoredSignals {
public:
    explicit IgnoredSignals(std::initializer_list<int> signals);
    ~IgnoredSignals();
    IgnoredSignals(const IgnoredSignals&) = delete;
    IgnoredSignals& operator=(const IgnoredSignals&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> old_;
};

// A Shift-JIS text of the system as UTF-8 for the terminal or standard error: ASCII,
// half-width katakana and the double-width characters convert; any other byte shows as "?"
// (a pair that does not convert costs only its first byte). Control bytes other than TAB, LF,
// CR and BEL are dropped, so that no text can steer the terminal.
std::string terminal_utf8(std::string_view sjis);

// A name already in the terminal's encoding (UTF-8) with every control character (C0, DEL,
// and C1 in its UTF-8 form) replaced by "?".
std::string terminal_safe_name(std::string_view name);

}  // namespace tarnik::platform
