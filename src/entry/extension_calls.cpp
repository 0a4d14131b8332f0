#include "entry/extension_calls.h"

#include "db/whole_calls.h"
#include "entry/entry_state.h"

namespace tarnik {

namespace {
WholeCalls& whole_calls() {
    static WholeCalls calls;
    return calls;
}
}  // namespace

void reload_whole_calls() {
    const DbfTable& t = entry_run().log().qso;
    if (!t.is_open() || t.path.empty()) {
        whole_calls().clear();
        return;
    }
    whole_calls().load(t.path);
}

std::string whole_call_of(const QsoRecord& rec) { return whole_calls().of(rec); }

const WholeCalls& run_whole_calls() { return whole_calls(); }

std::string whole_call_shown(const QsoRecord& rec, std::size_t width) {
    std::string call = whole_call_of(rec);
    if (call.empty() || width == 0) return {};
    if (call.size() > width) call = call.substr(0, width - 1) + ">";
    call.resize(width, ' ');
    return call;
}

}  // namespace tarnik
