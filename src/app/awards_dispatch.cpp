/*
 * Connects four menu letters to the award screens. Each handler builds its file and settings
 * bundles anew from the application state, so a screen starts from the files and settings as they
 * stand when its letter is chosen. The bundles carry pointers and callbacks into that state, which
 * must therefore outlive the screen call. The W and G handlers also reload the whole calls before
 * their screen runs.
 */
#include "app/awards_dispatch.h"

#include "app/data_paths.h"
#include "app/print_dispatch.h"
#include "app/run_context.h"
#include "settings/settings_file.h"
#include "awards/area_count.h"
#include "awards/awards_files.h"
#include "awards/grid_locator_screen.h"
#include "awards/wkd_cfm_list.h"
#include "awards/wkd_cfm_screen.h"
#include "db/companion_file.h"
#include "entry/extension_calls.h"
#include "platform/paths.h"

namespace tarnik {

namespace {

AwardsFiles awards_files(AppState& state) {
    AwardsFiles f;
    IndexSlots& slots = state.files.indexes();
    f.qso = &state.files.qso;
    f.companion = &state.files.companion;
    // Index slots 0 and 1 go with the QSO table and are committed with it below; slots 2 and 3 go
    // with the master file.
    f.calls = &slots.slot[0];
    f.code = &slots.slot[1];
    f.master = &state.files.master;
    f.master_code = &slots.slot[2];
    f.master_flg_code = &slots.slot[3];
    f.slots = &slots;
    // Slot number 4 is handed over together with the name of index 4, so this number and the path
    // picked below must stay in step.
    f.borrowed_slot = 4;
    f.master_flg_hed_eria_path = state.paths.index[4];
    f.qso_table_path = state.paths.qso_table;
    return f;
}

using platform::folder_of;

AwardsSettings awards_settings(AppState& state) {
    Settings& set = run_context(state).settings;
    AwardsSettings s;
    s.last_counted_record = set.last_counted_record_text();
    // A settings file that cannot be written keeps the number for this run.
    s.store_last_counted = [&set](const std::string& text) { (void)set.store_last_counted_record(text); };
    s.main_band = set.main_band();
    s.mode = set.default_mode();
    s.area1_prefix_list = set.area1_prefix_list();
    s.output_drive = set.output_drive;
    s.left_margin = set.left_margin;
    s.print_lines = set.print_lines();
    s.settings_folder = folder_of(state.paths.settings);
    s.work_folder = work_folder(state);
    s.output_path = run_context(state).to_path;
    s.print = print_settings_of(state);
    // Commits the table, then the companion, then indexes 0 and 1. An error from either of the
    // first two is raised as fatal with the path of the file concerned.
    s.commit_qso_files = [&state] {
        LogFiles& d = state.files;
        if (ErrorCode rc = dbf_commit(d.qso); rc != err::OK) raise_fatal(rc, 0, state.paths.qso_table);
        if (ErrorCode rc = companion_commit(d.companion); rc != err::OK) raise_fatal(rc, 0, state.paths.companion);
        ndx_commit(d.indexes().slot[0]);
        ndx_commit(d.indexes().slot[1]);
    };
    return s;
}

}  // namespace

void add_awards_screens(DispatchTable& table) {
    table['H'] = [](AppState& state) {
        AwardsFiles f = awards_files(state);
        AwardsSettings s = awards_settings(state);
        wkd_cfm_count_screen(f, s);
    };
    table['E'] = [](AppState& state) {
        AwardsFiles f = awards_files(state);
        area_count_screen(*f.qso, *f.calls, awards_settings(state).area1_prefix_list);
    };
    table['W'] = [](AppState& state) {
        AwardsFiles f = awards_files(state);
        RunContext& run = run_context(state);
        reload_whole_calls(run);  // the list gives the whole calls
        // The screen reads the run context's own list through this pointer, so the reload has to
        // come before the screen call.
        f.whole_calls = &run.whole_calls;
        wkd_cfm_list_screen(f, awards_settings(state));
    };
    table['G'] = [](AppState& state) {
        AwardsFiles f = awards_files(state);
        AwardsSettings s = awards_settings(state);
        RunContext& run = run_context(state);
        reload_whole_calls(run);  // the locator list gives the whole calls
        f.whole_calls = &run.whole_calls;
        grid_locator_screen(f, s);
    };
}

}  // namespace tarnik
