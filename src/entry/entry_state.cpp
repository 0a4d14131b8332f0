#include "entry/entry_state.h"

#include <utility>

namespace tarnik {

EntryState& entry_state() {
    static EntryState s;
    return s;
}

void reset_entry_state() {
    EntryState& s = entry_state();
    RunContext* run = s.run;
    EntryHooks hooks = std::move(s.hooks);
    FieldHooks field = std::move(s.field_hooks);
    s = EntryState{};
    s.run = run;
    s.hooks = std::move(hooks);
    s.field_hooks = std::move(field);
}

RunContext& entry_run() {
    if (RunContext* r = entry_state().run) return *r;
    static RunContext none;
    none.settings = &settings();
    return none;
}

const Settings& entry_settings() {
    const RunContext& run = entry_run();
    return run.settings ? *run.settings : settings();
}

EntryRunScope::EntryRunScope(RunContext& run) : before_(entry_state().run) {
    entry_state().run = &run;
    entry_state().options = run.options;
}

EntryRunScope::~EntryRunScope() { entry_state().run = before_; }

std::string page_letter(int page) {
    // Full-width Ａ is 0x8260; the following letters follow it.
    return std::string{'\x82', static_cast<char>(0x60 + page)};
}

}  // namespace tarnik
