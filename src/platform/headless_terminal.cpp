#include "platform/headless_terminal.h"

namespace tarnik::platform {

std::optional<KeyEvent> HeadlessTerminal::read_key(int timeout_ms) {
    if (keys_.empty()) {
        // A poll (timeout 0) simply finds nothing; a real wait can never be answered.
        if (timeout_ms == 0) return std::nullopt;
        throw KeyScriptExhausted();
    }
    Scripted k = keys_.front();
    if (k.idle) {
        keys_.pop_front();
        return std::nullopt;
    }
    keys_.pop_front();
    return KeyEvent{k.code, k.shift};
}

}  // namespace tarnik::platform
