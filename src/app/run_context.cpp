#include "app/run_context.h"

#include "app/app_state.h"
#include "app/data_paths.h"
#include "app/protected_files.h"
#include "app/run_state.h"

namespace tarnik {

RunContext& run_context(AppState& state) {
    RunContext& run = state.run;
    if (!run.files) {
        run.files = &state.files;
        run.reference_data = &state.reference_data;
        const std::string home = state.home;
        run.home = home;
        run.printer = [home] { return platform::choose_sink(home); };
        const PathMap map = PathMap::from_environment(home);
        run.to_path = [map](const std::string& name) { return posix_path(name, map); };
        run.output_folder = [home](char letter) { return drive_folder(letter, DriveRole::Output, home); };
    }
    // Taken again at every screen: the options may be set after the context was first built
    // (tests do), and a sort or a join puts a new QSO table in place.
    run.options.reuse_last_date_time = state.options.reuse_last_date_time;
    run.options.report_auto_off = state.options.report_auto_off;
    run.options.clear_qth_after_copy = state.options.clear_qth_after_copy;
    run.options.link_segment = state.options.link_segment;
    run.protected_files = run_protected_files(state);
    return run;
}

}  // namespace tarnik
