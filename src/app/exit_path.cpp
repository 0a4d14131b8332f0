/*
 * Closes and opens the data files as one set, and ends a run. shut_down goes through backup,
 * closing, the clean-exit record and the console in that order. fatal_error uses the same pieces:
 * it closes the set, may try open_all_files, and closes again if that fails. This works because a
 * half-finished opening leaves its tables in state.files, where close_all_files finds them.
 * Closing does not touch the lock on the QSO table.
 */
#include "app/exit_path.h"
#include "app/maint_dispatch.h"

#include "app/app_state.h"
#include "app/clean_exit.h"
#include "settings/settings_file.h"
#include "app/fatal_error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/qso_record.h"
#include "fep/fep.h"

namespace tarnik {

namespace {

// Opens a table and checks its record length (2 when it is another one).
ErrorCode open_table(const std::string& path, DbfTable& t, std::uint16_t record_length) {
    // A table of the wrong length is left open in t, for close_all_files to deal with.
    ErrorCode c = dbf_open(path, t);
    if (c != err::OK) return c;
    return t.header.record_length == record_length ? err::OK : err::NOT_A_TABLE;
}

// A file that did not open again: noted for the fatal error box, which names it.
ErrorCode failed(const std::string& path, ErrorCode c, const char* what = nullptr) {
    // Without a text from the caller the code chooses one; codes not listed give an empty text,
    // and then the path is noted alone.
    if (what == nullptr) {
        switch (c) {
            case err::TABLE_SIZE_MISMATCH: what = "登録件数とファイルの大きさが合いません"; break;
            case err::NOT_A_TABLE: what = "レコード長が違います"; break;
            default: what = ""; break;
        }
    }
    note_failing_file(path, what);
    return c;
}

}  // namespace

ErrorCode close_all_files(AppState& state) {
    LogFiles& f = state.files;
    ErrorCode first = index_slots_close(f.indexes());
    // Keeps the first error only, so one from the indexes outranks later ones while the closing
    // goes on.
    auto keep = [&first](ErrorCode c) {
        if (first == err::OK && c != err::OK) first = c;
    };
    if (f.master.is_open()) keep(dbf_close(f.master));
    if (f.qso.is_open()) keep(dbf_close(f.qso));
    if (f.companion.is_open()) keep(companion_close(f.companion));
    f.master = DbfTable{};
    f.qso = DbfTable{};
    f.companion = CompanionFile{};
    // The closers stay registered, so a second close_all_files calls them again and each has to
    // bear that.
    for (auto it = state.file_closers.rbegin(); it != state.file_closers.rend(); ++it) {
        if (*it) (*it)();
    }
    state.work_buffer.clear();
    state.work_buffer.shrink_to_fit();
    return first;
}

ErrorCode open_all_files(AppState& state) {
    // Set before anything can fail, so it also stands after an unsuccessful opening.
    state.files_reopened = true;
    state.work_buffer.assign(WORK_BUFFER_SIZE, 0);
    LogFiles& f = state.files;
    const DataPaths& p = state.paths;
    {
        // The settings are only looked at: they stay loaded in memory.
        DbfTable settings_table;
        ErrorCode c = dbf_open(p.settings, settings_table, DbfAccess::ReadOnly);
        // A size that does not match the count is let through here, but the record length is still
        // checked.
        if (c == err::TABLE_SIZE_MISMATCH) c = err::OK;
        if (c == err::OK && settings_table.header.record_length != SETTINGS_RECORD_LENGTH) c = err::NOT_A_TABLE;
        if (settings_table.is_open()) dbf_close(settings_table);
        if (c != err::OK) return failed(p.settings, c);
    }
    if (ErrorCode c = open_table(p.master, f.master, MASTER_RECORD_LENGTH); c != err::OK) return failed(p.master, c);
    if (ErrorCode c = open_table(p.qso_table, f.qso, QSO_RECORD_LENGTH); c != err::OK) return failed(p.qso_table, c);
    // Only HeldElsewhere stops the opening; while the lock still covers the table, acquire is not
    // called at all.
    if (!f.qso_lock.covers(p.qso_table) && f.qso_lock.acquire(p.qso_table) == platform::LockResult::HeldElsewhere)
        return failed(p.qso_table, err::CANNOT_OPEN, "ほかの TARNIK が使用中です");
    if (ErrorCode c = companion_open(p.companion, f.companion); c != err::OK) return failed(p.companion, c);
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) {
        if (ErrorCode c = index_slot_open(f.indexes(), k, p.index[static_cast<std::size_t>(k)]); c != err::OK)
            return failed(p.index[static_cast<std::size_t>(k)], c);
    }
    note_data_state(state);
    return err::OK;
}

void reopen_all_files(AppState& state) {
    if (ErrorCode c = open_all_files(state); c != err::OK) raise_fatal(c, 0, "reopening the data files");
}

void release_reference_data(AppState& state) {
    for (auto it = state.reference_releasers.rbegin(); it != state.reference_releasers.rend(); ++it) {
        if (*it) (*it)();
    }
}

void give_back_console(AppState& state, const char* final_sequence) {
    if (!state.console_taken_over) return;
    fep_restore();
    console_ctrl_keys(1);
    set_function_keys(state.saved_function_keys);
    console_write(final_sequence);
    console_flush();
    // From here on a second call returns at the top, so the final sequence goes out once.
    state.console_taken_over = false;
}

int shut_down(AppState& state) {
    if (state.console_taken_over) clear_screen();
    // The backup at exit (settings "終了時にﾊﾞｯｸｱｯﾌﾟ" = "*").
    if (state.console_taken_over) backup_at_exit_if_set(state);
    const ErrorCode closed = close_all_files(state);
    // A header that could not be stored leaves the exit unrecorded, and its code becomes the exit
    // code.
    if (closed == err::OK) record_clean_exit(state);
    release_reference_data(state);
    // Cursor to row 22, function-key line and cursor shown again.
    give_back_console(state, "\x1b[22;1H\x1b[>1l\x1b[>5l");
    return closed;
}

}  // namespace tarnik
