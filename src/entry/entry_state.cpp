#include "entry/entry_state.h"

#include <utility>

namespace tarnik {

EntryState& entry_state() {
    static EntryState s;
    return s;
}

void reset_entry_state() {
    EntryState& s = entry_state();
    EntryFiles files = std::move(s.files);
    EntryHooks hooks = std::move(s.hooks);
    s = EntryState{};
    s.files = std::move(files);
    s.hooks = std::move(hooks);
}

std::string page_letter(int page) {
    // Full-width Ａ is 0x8260; the following letters follow it.
    return std::string{'\x82', static_cast<char>(0x60 + page)};
}

}  // namespace tarnik
