/*
 * Holds the run's single entry state, resets it with its hooks kept, and copies in the start-up
 * options.
 */
#include "entry/entry_state.h"

#include <utility>

namespace tarnik {

EntryState& entry_state() {
    static EntryState s;
    return s;
}

void reset_entry_state() {
    EntryState& s = entry_state();
    // The hooks are moved out first because assigning a fresh EntryState would put the default
    // windows back.
    EntryHooks hooks = std::move(s.hooks);
    FieldHooks field = std::move(s.field_hooks);
    s = EntryState{};
    s.hooks = std::move(hooks);
    s.field_hooks = std::move(field);
}

void take_entry_options(const RunContext& run) { entry_state().options = run.options; }

std::string page_letter(int page) {
    // Full-width Ａ is 0x8260; the following letters follow it.
    return std::string{'\x82', static_cast<char>(0x60 + page)};
}

}  // namespace tarnik
