#include "app/protected_files.h"

#include "app/app_state.h"

namespace tarnik {

ProtectedFiles run_protected_files(const AppState& state) {
    ProtectedFiles p;
    const DataPaths& d = state.paths;
    p.add({d.qso_table, d.companion, d.master, d.settings});
    for (const std::string& x : d.index) p.add(x);
    return p;
}

}  // namespace tarnik
