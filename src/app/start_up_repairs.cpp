/*
 * Clears what a killed run left and settles the journals and torn files before the log is used.
 * The routines share no state of their own: they work from the paths in AppState, and the
 * companion check also changes the open LogFiles. Damage is shown on the console and a key is
 * awaited, either as an acknowledgement or as the answer to a repair question. Failures that
 * cannot be passed over go through fail_with_name, which does not return.
 */
#include "app/start_up_repairs.h"

#include "app/app_state.h"
#include "app/fatal_error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/companion_extent.h"
#include "db/companion_journal.h"
#include "db/registration_journal.h"
#include "maint/maint_replace_file.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>

namespace tarnik {

namespace {

// The name is drawn first because raise_fatal never comes back.
[[noreturn]] void fail_with_name(const std::string& name, ErrorCode code) {
    show_failing_name(name, 0xC1);
    raise_fatal(code, 0, name);
}

}  // namespace

void clean_work_leftovers(const AppState& state) {
    for (const std::string* data : {&state.paths.qso_table, &state.paths.master, &state.paths.companion})
        if (!data->empty()) maint::remove_replacement_leftovers(*data);
    platform::clean_stale_work_files(platform::folder_of(state.paths.qso_table));
    // The folder of index 2 is swept only when it differs from the table's, so one folder is not
    // scanned twice.
    if (platform::folder_of(state.paths.index[2]) != platform::folder_of(state.paths.qso_table))
        platform::clean_stale_work_files(platform::folder_of(state.paths.index[2]));
    std::string own;
    if (platform::private_work_folder(work_folder(state), own) == 0) platform::clean_stale_work_files(own);
}

void recover_registrations(const AppState& state) {
    const DataPaths& p = state.paths;
    JournalReplay r;
    if (const ErrorCode c = registration_journal_recover(p.qso_table, p.companion, &r); c != err::OK)
        fail_with_name(registration_journal_path(p.qso_table), c);
    // Refused entries are no error: recovery has returned OK, and start-up goes on after a key.
    if (r.refused == 0) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "の %lu 件の登録は今のファイルと合わないので書き込みませんでした。 何かキーを押してください",
                  static_cast<unsigned long>(r.refused));
    console_write("\x1b[14;1H\x1b[33m" + shown_text(registration_journal_path(p.qso_table)) + text + "\x1b[m\a\r\n");
    read_key_translated(-1);
}

void recover_companion(const AppState& state) {
    const DataPaths& p = state.paths;
    const ErrorCode c = companion_recover(p.qso_table, p.companion);
    if (c == err::OK) return;
    const std::string journal = companion_journal_path(p.companion);
    platform::Vfs& vfs = platform::vfs();
    // The journal is blamed only for these two codes and only while it exists; any other failure
    // names the companion file and is fatal.
    const bool journal_at_fault = (c == err::WORK_IO || c == err::NOT_A_TABLE) && vfs.exists(journal);
    if (!journal_at_fault) fail_with_name(p.companion, c);
    console_write("\x1b[14;1H\x1b[33m" + shown_text(journal) +
                  (c == err::WORK_IO ? "が読めません！" : "が今のファイルと合いません！") +
                  " 脇へ除けて起動しますか？ y/n : \x1b[m\a");
    if (read_key_translated(-1) != 'Y') fail_with_name(journal, c);
    // The journal must be out of the way before start-up goes on, so a failed rename is fatal. The
    // kept copy is then renamed only when no companion file exists, so a present one is not
    // overwritten.
    if (platform::durable_rename(journal, journal + ".BAD") != 0) fail_with_name(journal, err::WORK_IO);
    const std::string keep = companion_keep_path(p.companion);
    if (!vfs.exists(p.companion) && vfs.exists(keep)) platform::durable_rename(keep, p.companion);
    console_write("\r\n");
}

void report_lost_records(const std::string& path, std::uint32_t lost) {
    if (lost == 0) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "の終わりが欠けていました。 %lu 件のレコードは読めないので切り捨てました。 何かキーを押してください",
                  static_cast<unsigned long>(lost));
    console_write("\x1b[14;1H\x1b[33m" + shown_text(path) + text + "\x1b[m\a\r\n");
    read_key_translated(-1);
}

// A successful repair returns early and leaves append_from alone. Otherwise, also when nothing was
// lost, appending starts at the larger of the two ends: records pointing up to 5000 in a file of
// 4200 bytes give 5000.
bool check_companion_extent(LogFiles& f, const DataPaths& p, const CompanionExtent& extent) {
    if (!extent.lost.empty()) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "\r\n\n\t%sの終わりが欠けています！ %lu 件の QTH と備考が読めません。"
                      "\r\n\n\t読めない分だけ空欄にして修復しますか？  y/n\a",
                      shown_text(p.companion).c_str(), static_cast<unsigned long>(extent.lost.size()));
        console_write(text);
        if (read_key_translated(-1) == 'Y') {
            if (const ErrorCode c = companion_extent_repair(f.qso, extent); c != err::OK)
                fail_with_name(p.qso_table, c);
            return true;  // no record points past the end any more
        }
    }
    // Declined: no new text goes where a record still points.
    f.companion.append_from = std::max(extent.pointed_end, extent.file_size);
    // False only after a declined repair.
    return extent.lost.empty();
}

}  // namespace tarnik
