/*
 * Reloads the run's whole call signs from its QSO table and fits one record's call to a column
 * width.
 */
#include "entry/extension_calls.h"

#include "db/whole_calls.h"

namespace tarnik {

void reload_whole_calls(RunContext& run) {
    const DbfTable& t = run.log().qso;
    if (!t.is_open() || t.path.empty()) {
        // Clearing keeps the calls of a previously loaded table from being shown.
        run.whole_calls.clear();
        return;
    }
    run.whole_calls.load(t.path);
}

std::string whole_call_shown(const WholeCalls& whole, const QsoRecord& rec, std::size_t width) {
    const std::string& call = whole.of(rec);
    return call.empty() ? std::string() : whole_call_in(call, width);
}

}  // namespace tarnik
