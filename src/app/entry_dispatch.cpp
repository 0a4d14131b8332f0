#include "app/entry_dispatch.h"

#include "app/help.h"
#include "app/print_dispatch.h"
#include "app/run_context.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"
#include "entry/radio_reading.h"
#include "print/master_list.h"
#include "platform/rig_client.h"

#include <cstdlib>

namespace tarnik {

namespace {

constexpr int RADIO_TIME_LIMIT_MS = 300;

// TARNIK_RIG=host:port names a running rigctld: a new QSO then takes FREQ and MODE from the
// radio. The time limit keeps a silent radio from holding up the operator.
void install_radio_reading(EntryHooks& hooks) {
    const char* address = std::getenv("TARNIK_RIG");
    if (!address || !*address) return;
    const std::string where = address;
    hooks.radio_reading = [where](std::string& freq, std::string& mode) {
        const platform::RigState rig = platform::read_rig(where, RADIO_TIME_LIMIT_MS);
        return rig.ok && form_values_of_radio(rig.hz, rig.mode, freq, mode);
    };
}

}  // namespace

void add_entry_screen(DispatchTable& table) {
    table['A'] = [](AppState& state) {
        RunContext& run = run_context(state);
        const std::string home = state.home;
        EntryHooks& hooks = entry_state().hooks;
        if (!hooks.show_help) hooks.show_help = [home](int topic) { show_help(home, topic); };
        if (!hooks.radio_reading) install_radio_reading(hooks);
        // HOME in the call-sign step: the master list of letter I over the open form.
        hooks.master_list = [&state] {
            PrintSettings s = print_settings_of(state);
            master_list_screen(s, state.files.master, state.files.indexes());
        };
        // The master list reaches the run's files only while the screen is open.
        struct Disconnect {
            ~Disconnect() { entry_state().hooks.master_list = nullptr; }
        } disconnect;
        qso_entry_screen(run);
        note_data_state(state);  // the main screen shows the new record count
    };
}

}  // namespace tarnik
