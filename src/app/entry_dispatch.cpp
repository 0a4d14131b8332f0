#include "app/entry_dispatch.h"

#include "app/help.h"
#include "app/settings.h"
#include "app/settings_entry.h"
#include "entry/entry_screen.h"
#include "entry/entry_settings.h"
#include "entry/entry_state.h"

namespace tarnik {

void connect_entry_files(AppState& state) {
    EntryFiles& f = entry_state().files;
    IndexSlots& slots = state.files.indexes();
    f.qso = &state.files.qso;
    f.companion = &state.files.companion;
    f.calls = &slots.slot[0];
    f.code = &slots.slot[1];
    f.master = &state.files.master;
    f.master_code = &slots.slot[2];
    f.master_flg_code = &slots.slot[3];
    f.master_flg_hed_eria = &slots.slot[4];
    f.qso_table_path = state.paths.qso_table;
}

void fill_entry_run_settings(const AppState& state) {
    EntrySettings& s = entry_settings();
    fill_entry_settings(settings(), s);
    s.reuse_last_date_time = state.options.reuse_last_date_time;
    s.report_auto_off = state.options.report_auto_off;
    s.clear_qth_after_copy = state.options.clear_qth_after_copy;
    s.link_segment = state.options.link_segment;
}

void add_entry_screen(DispatchTable& table) {
    table['A'] = [](AppState& state) {
        connect_entry_files(state);
        fill_entry_run_settings(state);
        const std::string home = state.home;
        EntryHooks& hooks = entry_state().hooks;
        if (!hooks.show_help) hooks.show_help = [home](int topic) { show_help(home, topic); };
        // The files belong to the run's state: the screen holds them only while it is open.
        struct Disconnect {
            ~Disconnect() { entry_state().files = EntryFiles{}; }
        } disconnect;
        qso_entry_screen();
        note_data_state(state);  // the main screen shows the new record count
    };
}

}  // namespace tarnik
