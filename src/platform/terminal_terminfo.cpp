/*
 * Looks up capabilities of the loaded terminal and returns them as plain strings and numbers.
 * Before a successful load(), and after unload(), strings come back empty and numbers as -1.
 */
#include "platform/terminal_terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace tarnik::platform::terminfo {
namespace {

TERMINAL* g_term = nullptr;

const char* raw(const char* cap) {
    if (!g_term) return nullptr;
    char* s = tigetstr(const_cast<char*>(cap));
    // tigetstr returns -1 for a name that is no string capability and null for an absent one.
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
    return s;
}

// Terminfo strings may carry padding ("$<5>", "$<2*/>") meant for tputs; a modern terminal
// needs none, and sent as-is it would show as text.
std::string strip_padding(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p) {
        // "ab$<5>c" becomes "abc"; a "$<" without its closing ">" is kept as text.
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/')) ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

bool load(int fd, std::string& error) {
    // Frees an earlier description, and leaves g_term null if the setup below fails.
    unload();
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) {
        const char* t = std::getenv("TERM");
        error = std::string("no terminal description for TERM=") + (t ? t : "(unset)");
        return false;
    }
    g_term = cur_term;
    return true;
}

void unload() {
    if (g_term) {
        del_curterm(g_term);
        g_term = nullptr;
    }
}

std::string str(const char* cap) {
    const char* s = raw(cap);
    return s ? strip_padding(s) : std::string();
}

std::string param(const char* cap, int a, int b) {
    const char* s = raw(cap);
    if (!s) return {};
    const char* r = tiparm(s, a, b);
    // Copies the result, so the caller does not depend on the library's buffer.
    return r ? strip_padding(r) : std::string();
}

int num(const char* cap) {
    if (!g_term) return -1;
    int n = tigetnum(const_cast<char*>(cap));
    return n < 0 ? -1 : n;
}

}  // namespace tarnik::platform::terminfo
