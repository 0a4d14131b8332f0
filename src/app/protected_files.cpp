#include "app/protected_files.h"

#include "app/app_state.h"
#include "app/definition_file.h"
#include "platform/paths.h"
#include "refdata/reference_data.h"
#include "settings/settings_file.h"

namespace tarnik {

ProtectedFiles run_protected_files(const AppState& state) {
    ProtectedFiles p;
    const DataPaths& d = state.paths;
    p.add({d.qso_table, d.companion, d.master, d.settings});
    for (const std::string& x : d.index) p.add(x);
    // The reference sets loaded in this run: their sources and the files made from them.
    for (const ReferenceSet& set : state.reference_data.sets) {
        if (set.source_path.empty()) continue;
        p.add({set.source_path, set.table_path, set.id0_path, set.id1_path, set.cache_path});
    }
    // The definition files the run reads: its start-up definition file, and the log-list and
    // QSL card definitions the settings name (in the folder of the settings file).
    p.add(definition_file_path(state));
    std::string folder = platform::folder_of(d.settings);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const Settings& set = state.run.settings;
    if (!set.log_list_definition.empty()) p.add(folder + set.log_list_definition + ".CFG");
    if (!set.qsl_definition.empty()) p.add(folder + set.qsl_definition + ".QSL");
    return p;
}

}  // namespace tarnik
