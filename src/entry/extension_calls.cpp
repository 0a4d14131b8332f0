#include "entry/extension_calls.h"

#include "db/extension_table.h"
#include "entry/entry_state.h"

namespace tarnik {

namespace {
ExtensionRows& whole_calls() {
    static ExtensionRows rows;
    return rows;
}
}  // namespace

void reload_whole_calls(RunContext& run) {
    ExtensionRows& rows = whole_calls();
    rows.clear();
    const DbfTable& t = run.log().qso;
    if (!t.is_open() || t.path.empty()) return;
    ExtensionRows all;
    extension_load(extension_path_of(t.path), all);  // an unreadable table shows the records' calls
    for (auto& [key, e] : all)
        if (!e.call.empty()) rows.emplace(key, std::move(e));
}

std::string whole_call_of(const QsoRecord& rec) {
    const ExtensionRows& rows = whole_calls();
    if (rows.empty()) return {};
    auto it = rows.find(extension_key(rec));
    return it == rows.end() ? std::string() : it->second.call;
}

std::string whole_call_shown(const QsoRecord& rec, std::size_t width) {
    std::string call = whole_call_of(rec);
    if (call.empty() || width == 0) return {};
    // Only what the table's writers put there (the ADIF import checks it) reaches the screen.
    for (char& c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) c = '?';
    if (call.size() > width) call = call.substr(0, width - 1) + ">";
    call.resize(width, ' ');
    return call;
}

}  // namespace tarnik
