#include "app/entry_dispatch.h"

#include "app/help.h"
#include "app/settings.h"
#include "app/settings_entry.h"
#include "entry/backup_mark.h"
#include "entry/code_window.h"
#include "entry/earlier_qsos.h"
#include "entry/entry_screen.h"
#include "entry/entry_settings.h"
#include "entry/entry_state.h"
#include "entry/record_browse.h"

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

// The backup start number of settings record 4, lowered by corrections and QSL marks: kept in
// the loaded record and written to the settings file at once (a file that cannot be written
// keeps it for this run, for the backup at exit).
void connect_backup_start() {
    BackupStartStore& b = backup_start_store();
    b.read = [] { return backup_start_of(settings().backup.data()); };
    b.write = [](std::uint32_t n) {
        char* data = settings().backup.data();
        set_backup_start(data, n);
        (void)settings_store_bytes(BACKUP_STATE_RECORD, BACKUP_START_OFFSET, data + BACKUP_START_OFFSET - 1, 4);
    };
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
        if (!hooks.show_earlier_qsos) install_earlier_qso_hooks();
        install_code_window_hooks();
        if (!hooks.correct_record) hooks.correct_record = [](std::uint32_t n) { correct_newest_record(n); };
        connect_backup_start();
        // The files belong to the run's state: the screen holds them only while it is open.
        struct Disconnect {
            ~Disconnect() { entry_state().files = EntryFiles{}; }
        } disconnect;
        qso_entry_screen();
        note_data_state(state);  // the main screen shows the new record count
    };
}

}  // namespace tarnik
