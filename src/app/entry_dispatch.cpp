#include "app/entry_dispatch.h"

#include "app/help.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"

namespace tarnik {

void fill_entry_options(const AppState& state) {
    EntryOptions& o = entry_state().options;
    o.reuse_last_date_time = state.options.reuse_last_date_time;
    o.report_auto_off = state.options.report_auto_off;
    o.clear_qth_after_copy = state.options.clear_qth_after_copy;
    o.link_segment = state.options.link_segment;
}

void add_entry_screen(DispatchTable& table) {
    table['A'] = [](AppState& state) {
        entry_state().files = &state.files;
        fill_entry_options(state);
        const std::string home = state.home;
        EntryHooks& hooks = entry_state().hooks;
        if (!hooks.show_help) hooks.show_help = [home](int topic) { show_help(home, topic); };
        // The files belong to the run's state: the screen holds them only while it is open.
        struct Disconnect {
            ~Disconnect() { entry_state().files = nullptr; }
        } disconnect;
        qso_entry_screen();
        note_data_state(state);  // the main screen shows the new record count
    };
}

}  // namespace tarnik
