#include "app/protected_files.h"

#include "app/app_state.h"
#include "refdata/reference_data.h"

namespace tarnik {

ProtectedFiles run_protected_files(const AppState& state) {
    ProtectedFiles p;
    const DataPaths& d = state.paths;
    p.add({d.qso_table, d.companion, d.master, d.settings});
    for (const std::string& x : d.index) p.add(x);
    // The reference sets loaded in this run: their sources and the files made from them.
    for (const ReferenceSet& set : reference_data().sets) {
        if (set.source_path.empty()) continue;
        p.add({set.source_path, set.table_path, set.id0_path, set.id1_path, set.cache_path});
    }
    return p;
}

}  // namespace tarnik
