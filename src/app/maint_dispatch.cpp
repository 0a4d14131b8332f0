#include "app/maint_dispatch.h"

#include "app/protected_files.h"
#include "app/run_context.h"

#include "app/entry_dispatch.h"
#include "settings/settings_file.h"
#include "console/text_utils.h"
#include "settings/backup_state.h"
#include "entry/entry_state.h"

#include <cstdio>
#include <cstring>

namespace tarnik {

namespace {}  // namespace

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
    f.qso_table_replaced = [&state] { state.files.qso_lock.acquire(state.paths.qso_table); };
    f.records_renumbered = [](std::uint32_t n) {
        lower_backup_start(n);
        (void)settings().lower_last_counted_record(n);
    };
    f.counting_restarts = [] { (void)settings().store_last_counted_record("1"); };
    ctx.work_buffer = &state.work_buffer;
    const RunContext& run = run_context(state);
    ctx.drive_folder = run.output_folder;
    ctx.open_data_files = run.protected_files;
    return ctx;
}

void add_maint_screens(DispatchTable& table) {
    auto run = [](void (*screen)(maint::MaintContext&)) {
        return [screen](AppState& state) {
            EntryRunScope bound(run_context(state));  // commit_log and the backup start number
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
    if (!settings().backup_on_exit() || !state.files.qso.is_open() || !state.files.companion.is_open()) return;
    EntryRunScope bound(run_context(state));
    maint::MaintContext ctx = maint_context(state);
    char* data = settings().backup.data();
    maint::BackupSettings s;
    const char drive = data[BACKUP_DRIVE_OFFSET - 1];
    s.drive = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z') ? drive : 'B';
    s.batch.assign(data + BACKUP_BATCH_OFFSET - 1, 3);
    for (char& c : s.batch)
        if (c == '\0') c = ' ';
    s.start = backup_never_made(data) ? 1 : backup_start_of(data);
    if (s.start == 0 || s.start > state.files.qso.record_count()) s.start = state.files.qso.record_count();
    const bool write = maint::backup_at_exit(ctx, s);
    if (!write) return;
    // Settings record 4: drive, NUL, batch size (up to 3 digits, NUL-terminated), start number.
    data[BACKUP_DRIVE_OFFSET - 1] = s.drive;
    data[BACKUP_DRIVE_OFFSET] = '\0';
    std::string batch = trimmed_copy(s.batch);
    batch.resize(3, '\0');
    std::memcpy(data + BACKUP_BATCH_OFFSET - 1, batch.data(), 3);
    data[BACKUP_BATCH_OFFSET + 2] = '\0';
    set_backup_start(data, s.start);
    (void)settings_store_bytes(SETTINGS_BACKUP_RECORD, 1, data, BACKUP_STATE_LENGTH - 1);
}

}  // namespace tarnik
