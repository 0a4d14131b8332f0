/*
 * Connects the maintenance, join and sort screens and the backup at exit to the run. The screens
 * work through a context of pointers to the open files, copied paths and callbacks, and the
 * callbacks carry their changes back into the lock and the settings. A context is built anew for
 * each use.
 */
#include "app/maint_dispatch.h"

#include "app/protected_files.h"
#include "app/run_context.h"

#include "app/entry_dispatch.h"
#include "settings/settings_file.h"
#include "console/text_utils.h"
#include "settings/backup_state.h"
#include "entry/backup_mark.h"
#include "entry/entry_state.h"

#include <cstdio>
#include <cstring>

namespace tarnik {

namespace {}  // namespace

// The context points into the state and its callbacks hold references to it and its settings, so
// it must not outlive them.
maint::MaintContext maint_context(AppState& state) {
    maint::MaintContext ctx;
    maint::MaintFiles& f = ctx.files;
    f.qso = &state.files.qso;
    f.companion = &state.files.companion;
    f.master = &state.files.master;
    f.slots = &state.files.indexes();
    f.index_paths.qso_table = state.paths.qso_table;
    f.index_paths.master_table = state.paths.master;
    f.index_paths.index = state.paths.index;
    f.companion_path = state.paths.companion;
    f.rebuild.work_dir = work_folder(state);
    f.rebuild.progress = &maint::screen_build_progress();
    // After the table file has been replaced, the lock is acquired again on the table's path.
    f.qso_table_replaced = [&state] { state.files.qso_lock.acquire(state.paths.qso_table); };
    RunContext& run = run_context(state);
    Settings& set = run.settings;
    // Renumbering from record n makes stored record numbers unreliable, so both the backup start
    // and the last counted record are lowered.
    f.records_renumbered = [&set](std::uint32_t n) {
        lower_backup_start(set, n);
        (void)set.lower_last_counted_record(n);
    };
    f.counting_restarts = [&set] { (void)set.store_last_counted_record("1"); };
    f.record_changed = [&set](std::uint32_t n) { lower_first_changed_record(set, n); };
    ctx.work_buffer = &state.work_buffer;
    ctx.drive_folder = run.output_folder;
    ctx.open_data_files = run.protected_files;
    return ctx;
}

void add_maint_screens(DispatchTable& table) {
    auto run = [](void (*screen)(maint::MaintContext&)) {
        return [screen](AppState& state) {
            maint::MaintContext ctx = maint_context(state);
            screen(ctx);
            note_data_state(state);
        };
    };
    table['D'] = run(maint::maintenance_menu);
    table['T'] = run(maint::join_qso_data);
    table['S'] = run(maint::sort_by_date_time);
}

void backup_at_exit_if_set(AppState& state) {
    Settings& set = state.run.settings;
    if (!set.backup_on_exit() || !state.files.qso.is_open() || !state.files.companion.is_open()) return;
    maint::MaintContext ctx = maint_context(state);
    const BackupChoice stored = backup_choice_of(set);
    maint::BackupSettings s;
    s.drive = stored.drive;
    s.batch = stored.batch;
    s.start = stored.start;
    // A start of 0 or past the end becomes the last record: with 500 records, a stored 620 becomes
    // 500, while 500 stays.
    if (s.start == 0 || s.start > state.files.qso.record_count()) s.start = state.files.qso.record_count();
    const bool write = maint::backup_at_exit(ctx, s);
    // On false the stored choice stays as it was.
    if (!write) return;
    (void)store_backup_choice(set, BackupChoice{s.drive, s.batch, s.start});
}

}  // namespace tarnik
