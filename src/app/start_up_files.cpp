#include "app/start_up_files.h"

#include "db/companion_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/device_error_dialog.h"
#include "app/clean_exit.h"
#include "app/fatal_error.h"
#include "app/settings_load.h"
#include "app/start_up_repairs.h"
#include "settings/settings_file.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/index_key.h"
#include "db/index_key_check.h"
#include "db/master_seed.h"
#include "db/qso_record.h"
#include "maint/backup_ops.h"
#include "platform/file.h"
#include "qsl/sample_definitions.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_FILE_NAME = palette::YELLOW;
constexpr std::uint8_t ATTR_PROGRESS = palette::WHITE;

// The name of the failing file on row 11, then the fatal error with the code.
[[noreturn]] void fail_with_name(const std::string& name, ErrorCode code) {
    show_failing_name(name, ATTR_FILE_NAME);
    raise_fatal(code, 0, name);
}

// Whether the file is missing (as opposed to present but not openable).
bool file_missing(const std::string& path) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    return !f.is_open() && e == ENOENT;
}

// A question in the style of the start-up: yellow text from row 14, a bell, one key.
bool ask_at_row_14(const std::string& text) {
    console_write("\x1b[14;1H\x1b[33m" + text + "\x1b[m\a");
    return read_key_translated(-1) == 'Y';
}

// A question about a file on one row: the path is shortened so that the question fits in 79
// columns (the last column is left free, so that nothing wraps).
bool ask_about_file(const std::string& path, const std::string& question) {
    const std::size_t room = question.size() < 79 ? 79 - question.size() : 0;
    return ask_at_row_14(shown_path(path, room) + question);
}

bool ask_create(const std::string& name) {
    return ask_about_file(name, "がオープンできません！ 新規作成しますか？ y/n : ");
}

// Record numbers of a long pass on row 2: "%6ld" at column 59 and "/ %-6ld" at column 66.
void show_progress(unsigned long done, unsigned long total) {
    put_textf(59, position_word(2, ATTR_PROGRESS), "%6ld", static_cast<long>(done));
    put_textf(66, position_word(2, ATTR_PROGRESS), "/ %-6ld", static_cast<long>(total));
    if (done == total || done % 512 == 0) console_flush();
}

// Opens an existing table. A size that disagrees with the header's count is repaired when the
// user agrees; false when the user declined (the table is closed untouched). Every other
// failure, and a record length other than `record_length`, is fatal.
bool open_existing_table(const std::string& path, DbfTable& t, std::uint16_t record_length) {
    ErrorCode c = dbf_open(path, t);
    if (c == err::TABLE_SIZE_MISMATCH) {
        const bool repair = ask_about_file(path, "の登録件数とファイルの大きさが合いません！ 修復しますか？ y/n : ");
        if (!repair) {
            t.dirty = 0;
            dbf_close(t);
            return false;
        }
        std::uint32_t lost = 0;
        c = dbf_repair_count(t, &lost);
        if (c != err::OK) {
            t.dirty = 0;
            dbf_close(t);
        } else {
            report_lost_records(path, lost);
        }
    }
    if (c != err::OK) fail_with_name(path, c);
    if (t.header.record_length != record_length) {
        dbf_close(t);
        fail_with_name(path, err::NOT_A_TABLE);
    }
    return true;
}

// A settings file whose count disagrees with its size (cut short, or a record appended when
// the run died) is repaired only when the user agrees; records it lost are given their
// defaults, and the user is told which. False when the user declined.
bool repair_settings_count(const std::string& path) {
    if (file_missing(path)) return true;
    DbfTable t;
    if (dbf_open(path, t) != err::TABLE_SIZE_MISMATCH) {
        if (t.is_open()) dbf_close(t);
        return true;  // whole, or a fault load_settings reports
    }
    if (!ask_about_file(path, "の登録件数とファイルの大きさが合いません！ 修復しますか？ y/n : ")) {
        t.dirty = 0;
        dbf_close(t);
        return false;
    }
    std::uint32_t lost = 0;
    if (ErrorCode c = dbf_repair_count(t, &lost); c != err::OK) {
        t.dirty = 0;
        dbf_close(t);
        fail_with_name(path, c);
    }
    const std::uint32_t kept = t.record_count();
    if (ErrorCode c = dbf_close(t); c != err::OK) fail_with_name(path, c);
    if (lost == 0) return true;
    if (kept >= SETTINGS_MIN_RECORDS) {
        report_lost_records(path, lost);  // records past the ones the system uses
        return true;
    }
    char text[240];
    std::snprintf(text, sizeof text,
                  "の終わりが欠けていました。 設定レコード %lu-%lu (%lu 件) は読めないので初期値に戻しました。 "
                  "何かキーを押してください",
                  static_cast<unsigned long>(kept + 1), static_cast<unsigned long>(SETTINGS_MIN_RECORDS),
                  static_cast<unsigned long>(SETTINGS_MIN_RECORDS - kept));
    console_write("\x1b[14;1H\x1b[33m" + shown_text(path) + text + "\x1b[m\a\r\n");
    read_key_translated(-1);
    return true;
}

OpenOutcome in_use(const std::string& path) {
    return {OpenResult::InUse, shown_text(path) +
                                   " はほかの Kolvo TARNIK が使用中です。そちらを終了してから起動してください"
                                   "（同じログに二つのプログラムが書き込むことはできません）"};
}

// Working examples of a QSL card and a log list beside a new settings file, named by it, and
// the issued mark of QSL printing (the value field of the fourth band text: 3 × 129 + 126 =
// 513 bytes from record 5's deletion flag, i.e. record 8 offset 93). A failure leaves the
// operator without the examples, nothing more.
void name_sample_definitions(const std::string& settings_path) {
    const std::size_t slash = settings_path.find_last_of('/');
    if (write_sample_definitions(slash == std::string::npos ? std::string(".") : settings_path.substr(0, slash)) != 0)
        return;
    const std::string stem = std::string(SAMPLE_DEFINITION_STEM) + "  ";
    const char mark = '*';
    (void)settings_store(settings_path,
                         {{SETTINGS_MAIN_RECORD, settings_field::LOG_LIST_DEFINITION.offset, stem.data(), 8},
                          {SETTINGS_AREA_RECORD, settings_field::QSL_DEFINITION.offset, stem.data(), 8},
                          {8, 93, &mark, 1}});
}

// A fresh install: no settings file and no master file. Both are created when the user
// agrees (the master file with its three indexes); false when the user declined.
bool offer_fresh_install(AppState& state) {
    const DataPaths& p = state.paths;
    platform::Vfs& vfs = platform::vfs();
    if (vfs.exists(p.settings) || vfs.exists(p.master)) return true;
    console_write("\x1b[12;1H\x1b[33m" + shown_path(p.settings, 79) + "\r\n" + shown_path(p.master, 79) + "\r\n");
    if (!ask_at_row_14("がありません！ 新規作成しますか？ y/n : ")) return false;
    console_write("\r\n\n\t初期化中 ...");
    if (ErrorCode c = settings_create_default(p.settings); c != err::OK) fail_with_name(p.settings, c);
    name_sample_definitions(p.settings);
    SeedMasterPaths seed;
    seed.master = p.master;
    seed.indexes = {p.index[2], p.index[3], p.index[4]};
    ErrorCode c = create_seed_master(
        seed, [](const char*, std::uint32_t done, std::uint32_t total) { show_progress(done, total); });
    if (c != err::OK) fail_with_name(p.master, c);
    clear_rows(2, 25);  // the questions that may follow start on a clean screen
    return true;
}

// The QSO table, created (with an empty companion file) when missing. False when the user
// declined.
bool open_qso_table(AppState& state, OpenOutcome& outcome) {
    const DataPaths& p = state.paths;
    LogFiles& f = state.files;
    if (file_missing(p.qso_table)) {
        if (!ask_create(p.qso_table)) return false;
        if (ErrorCode c = qso_create_table(p.qso_table); c != err::OK) fail_with_name(p.qso_table, c);
        if (ErrorCode c = companion_create(p.companion); c != err::OK) fail_with_name(p.companion, c);
        platform::vfs().remove(p.index[0]);
        platform::vfs().remove(p.index[1]);
        if (f.qso_lock.acquire(p.qso_table) == platform::LockResult::HeldElsewhere) {
            outcome = in_use(p.qso_table);
            return false;
        }
    }
    return open_existing_table(p.qso_table, f.qso, QSO_RECORD_LENGTH);
}

// A missing companion file is created empty and every record's link cleared.
bool open_companion(AppState& state) {
    const DataPaths& p = state.paths;
    LogFiles& f = state.files;
    if (file_missing(p.companion)) {
        if (!ask_create(p.companion)) return false;
        console_write("\r\n\n\t初期化中 ...");
        ErrorCode c = companion_create(p.companion);
        if (c == err::OK) c = companion_open(p.companion, f.companion);
        if (c != err::OK) fail_with_name(p.companion, c);
        const std::uint8_t zero[4] = {0, 0, 0, 0};
        const std::uint32_t total = f.qso.record_count();
        for (std::uint32_t n = 1; n <= total; ++n) {
            if (ErrorCode w = dbf_write_bytes(f.qso, n, zero, 1 + qso_ofs::OFS, 4); w != err::OK)
                fail_with_name(p.qso_table, w);
            show_progress(n, total);
        }
        f.companion.set_entry_count(total);
        f.companion.dirty = true;
        return true;
    }
    if (ErrorCode c = companion_open(p.companion, f.companion); c != err::OK) fail_with_name(p.companion, c);
    return true;
}

// The QSO table and its companion file must count the same QSOs; when they do not, the user
// is asked whether the companion file takes the table's count.
void check_counts(LogFiles& f) {
    if (f.qso.record_count() == f.companion.entry_count()) return;
    console_write(
        "\r\n\n\t\x1b[46m TARNIK.DBS \x1b[mと\x1b[43m TARNIK.DBR \x1b[mの登録件数が合いません！"
        "\r\n\n\t強引に合わせますか？  y/n\a");
    if (read_key_translated(-1) == 'Y') companion_take_count(f.companion, f.qso);
}

// The index build's report: its message on row 20.
class StartUpBuildProgress final : public IndexBuildProgress {
public:
    void build_started(const std::string& index_path) override {
        const std::size_t room = 80 - INDEX_BUILD_MESSAGE_COL + 1;
        const std::size_t frame = index_build_message("").size();
        std::string text = index_build_message(shown_path(index_path, room > frame ? room - frame : 0));
        text = cut_to_columns(text, room);
        put_text(INDEX_BUILD_MESSAGE_COL, position_word(INDEX_BUILD_MESSAGE_ROW, INDEX_BUILD_MESSAGE_ATTR), text);
        console_flush();
    }
};

// The digests of the QSO indexes' keys, taken in the one pass over the QSO table, and the
// walks of those indexes made at the same time.
struct QsoKeyDigests {
    std::vector<int> slots;  // the QSO table's indexes whose key expressions parse
    std::vector<IndexKey> keys;
    std::vector<KeyDigest> digests;
    std::vector<IndexScan> scans;  // one for each of `slots`
};

// The threads that share the pass (on the system's own file system only: a test's, one that
// injects faults above all, is read in one thread, in the same order every time).
unsigned check_threads(const DbfTable& qso) {
    return key_check_threads(qso.record_count(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// One read of the QSO table, for a start that no orderly exit vouched for: where the records'
// texts end in the companion file, and the digests of the QSO indexes' keys; the indexes are
// walked at the same time where threads may share the reads.
void read_qso_table_once(LogFiles& f, const DataPaths& p, QsoKeyDigests& d, CompanionExtent& extent) {
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) {
        if (STANDARD_INDEXES[static_cast<std::size_t>(k)].on_master) continue;
        IndexKey key;
        if (index_key_parse(f.qso, STANDARD_INDEXES[static_cast<std::size_t>(k)].expression, key) != err::OK) continue;
        d.slots.push_back(k);
        d.keys.push_back(key);
        d.scans.emplace_back().path = p.index[static_cast<std::size_t>(k)];
    }
    if (!f.qso.is_open() || !f.companion.is_open()) fail_with_name(p.qso_table, err::CANNOT_OPEN);
    CompanionExtentScan scan;
    ErrorCode c = scan.begin(f.companion, extent);
    if (c == err::OK) c = key_digests_at_once(f.qso, d.keys, d.digests, &scan, d.scans, check_threads(f.qso));
    if (c != err::OK) fail_with_name(p.qso_table, c);
}

// Whether the open index in the slot holds each record of its table once, under the key the
// record has now. The keys are compared as well as the count: a crash between a corrected
// record and its new key leaves the old key behind with the count still right.
bool index_agrees(IndexSlots& slots, int slot, DbfTable& table, const QsoKeyDigests& d) {
    IndexFile& x = slots.slot.at(static_cast<std::size_t>(slot));
    const auto taken = std::find(d.slots.begin(), d.slots.end(), slot);
    if (taken != d.slots.end()) {
        const auto i = static_cast<std::size_t>(taken - d.slots.begin());
        return index_keys_agree(x, d.keys[i], d.digests[i], &d.scans[i]);
    }
    IndexKey key;
    if (index_key_parse(table, STANDARD_INDEXES[static_cast<std::size_t>(slot)].expression, key) != err::OK)
        return false;
    return index_keys_agree(x, table, key);
}

// The five indexes: each is opened into its slot; one that does not open, is not the standard
// one, or does not hold every record of its table under the record's present key is rebuilt.
// `unchanged`: the files are as the last clean exit left them, and the keys are not checked.
void open_indexes(AppState& state, bool unchanged, const QsoKeyDigests& digests) {
    LogFiles& f = state.files;
    const DataPaths& p = state.paths;
    StandardIndexPaths paths;
    paths.qso_table = p.qso_table;
    paths.master_table = p.master;
    paths.index = p.index;
    StartUpBuildProgress progress;
    // A rebuild on a full or failing disk asks as every later write does (retry or give up).
    platform::ScopedDeviceErrorHandler dialogue(device_error_dialog);
    IndexRebuildContext ctx;
    ctx.work_dir = work_folder(state);
    ctx.starting_up = true;
    ctx.progress = &progress;
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) {
        const bool on_master = STANDARD_INDEXES[static_cast<std::size_t>(k)].on_master;
        const ErrorCode c = index_slot_open(f.indexes(), k, p.index[static_cast<std::size_t>(k)]);
        if (c == err::OK && (unchanged || index_agrees(f.indexes(), k, on_master ? f.master : f.qso, digests)))
            continue;
        // The build reads the table from its file: its header must be there.
        if (ErrorCode w = dbf_commit(on_master ? f.master : f.qso); w != err::OK)
            fail_with_name(on_master ? p.master : p.qso_table, w);
        rebuild_standard_indexes(f.indexes(), paths, 1u << k, ctx);
    }
}

}  // namespace

unsigned long count_index_entries(IndexSlots& slots, int slot) {
    IndexFile& x = slots.slot.at(static_cast<std::size_t>(slot));
    unsigned long n = 0;
    for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) ++n;
    ndx_first(x);
    return n;
}

OpenOutcome open_data_files(AppState& state) {
    OpenOutcome outcome;
    const OpenOutcome declined{OpenResult::Declined, {}};
    const DataPaths& p = state.paths;
    LogFiles& f = state.files;

    // The lock comes first, so that nothing below (a repair above all) touches the files of
    // a run still going on.
    if (!file_missing(p.qso_table) && f.qso_lock.acquire(p.qso_table) == platform::LockResult::HeldElsewhere)
        return in_use(p.qso_table);

    // Registrations a crash left in the journal reach the files first (they were made on the
    // files as they are now: every rewrite of the files begins with the journal empty).
    if (!file_missing(p.qso_table)) recover_registrations(state);
    // Work that a crash interrupted is finished before anything is read: a pack's complete
    // copy is put in place, a companion optimisation's new offsets are applied.
    if (ErrorCode c = maint::restore_recover(p.qso_table, p.companion); c != err::OK) fail_with_name(p.qso_table, c);
    for (const std::string* table : {&p.master, &p.qso_table}) {
        if (file_missing(*table)) continue;
        if (ErrorCode c = dbf_pack_recover(*table); c != err::OK) fail_with_name(*table, c);
    }
    if (!file_missing(p.qso_table)) recover_companion(state);
    clean_work_leftovers(state);

    if (!offer_fresh_install(state)) return declined;

    // The settings' first half (records 1, 4 and 30), then the master file.
    if (!repair_settings_count(p.settings)) return declined;
    Settings& set = state.run.settings;
    if (ErrorCode c = load_settings(set, p.settings); c != err::OK) fail_with_name(p.settings, c);
    if (!open_existing_table(p.master, f.master, MASTER_RECORD_LENGTH)) return declined;
    // The QSO table and its companion file, created when missing; their counts must agree.
    if (!open_qso_table(state, outcome)) return outcome.result == OpenResult::Opened ? declined : outcome;
    f.qso_table_path = p.qso_table;
    if (!open_companion(state)) return declined;
    // Files exactly as an orderly exit left them need neither the walk over every record's
    // text offset nor the check of every index key: that exit vouched for both.
    const bool unchanged = take_clean_exit(state);
    check_counts(f);
    QsoKeyDigests digests;
    if (!unchanged) {
        CompanionExtent extent;
        read_qso_table_once(f, p, digests, extent);
        state.companion_short = !check_companion_extent(f, p, extent);
    }
    // The drives preset, then the settings' records 2 and 3.
    set.work_drive = 'A';
    set.output_drive = 'A';
    load_settings_records_2_3(set);
    apply_function_key_strings(set);
    // The five indexes, rebuilt when damaged; from here on a fatal error may be survived.
    open_indexes(state, unchanged, digests);
    outcome.keys_checked = !unchanged;
    state.starting_up = false;
    note_data_state(state);
    return outcome;
}

}  // namespace tarnik
