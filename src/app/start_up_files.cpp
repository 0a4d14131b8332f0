#include "app/start_up_files.h"

#include "db/companion_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/fatal_error.h"
#include "app/settings.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/index_key.h"
#include "db/master_seed.h"
#include "db/qso_record.h"
#include "platform/file.h"
#include "qsl/sample_definitions.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_FILE_NAME = 0xC1;
constexpr std::uint8_t ATTR_PROGRESS = 0xE1;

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

bool ask_create(const std::string& name) {
    return ask_at_row_14(shown_text(name) + "がオープンできません！ 新規作成しますか？ y/n : ");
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
        const bool repair = ask_at_row_14(shown_text(path) +
                                          "の登録件数とファイルの大きさが合いません！ 修復しますか？ y/n : ");
        if (!repair) {
            t.dirty = 0;
            dbf_close(t);
            return false;
        }
        c = dbf_repair_count(t);
        if (c != err::OK) {
            t.dirty = 0;
            dbf_close(t);
        }
    }
    if (c != err::OK) fail_with_name(path, c);
    if (t.header.record_length != record_length) {
        dbf_close(t);
        fail_with_name(path, err::NOT_A_TABLE);
    }
    return true;
}

OpenOutcome in_use(const std::string& path) {
    return {OpenResult::InUse,
            shown_text(path) + " is in use by another Kolvo TARNIK; end that one first (two programs must not "
                   "write the same log)"};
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
    (void)settings_store(settings_path, {{SETTINGS_MAIN_RECORD, settings_field::LOG_LIST_DEFINITION.offset, stem.data(), 8},
                                         {SETTINGS_AREA_RECORD, settings_field::QSL_DEFINITION.offset, stem.data(), 8},
                                         {8, 93, &mark, 1}});
}

// A fresh install: no settings file and no master file. Both are created when the user
// agrees (the master file with its three indexes); false when the user declined.
bool offer_fresh_install(AppState& state) {
    const DataPaths& p = state.paths;
    platform::Vfs& vfs = platform::vfs();
    if (vfs.exists(p.settings) || vfs.exists(p.master)) return true;
    console_write("\x1b[12;1H\x1b[33m" + shown_text(p.settings) + "\r\n" + shown_text(p.master) + "\r\n");
    if (!ask_at_row_14("がありません！ 新規作成しますか？ y/n : ")) return false;
    console_write("\r\n\n\t初期化中 ...");
    if (ErrorCode c = settings_create_default(p.settings); c != err::OK) fail_with_name(p.settings, c);
    name_sample_definitions(p.settings);
    SeedMasterPaths seed;
    seed.master = p.master;
    seed.indexes = {p.index[2], p.index[3], p.index[4]};
    ErrorCode c = create_seed_master(seed, [](const char*, std::uint32_t done, std::uint32_t total) {
        show_progress(done, total);
    });
    if (c != err::OK) fail_with_name(p.master, c);
    clear_rows(2, 25);  // the questions that may follow start on a clean screen
    return true;
}

// Steps 12 and 13. False when the user declined.
bool open_qso_table(AppState& state, OpenOutcome& outcome) {
    const DataPaths& p = state.paths;
    DataFiles& f = state.files;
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

// Step 14: a missing companion file is created empty and every record's link cleared.
bool open_companion(AppState& state) {
    const DataPaths& p = state.paths;
    DataFiles& f = state.files;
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

// Step 15.
void check_counts(DataFiles& f) {
    if (f.qso.record_count() == f.companion.entry_count()) return;
    console_write("\r\n\n\t\x1b[46m TARNIK.DBS \x1b[mと\x1b[43m TARNIK.DBR \x1b[mの登録件数が合いません！"
                  "\r\n\n\t強引に合わせますか？  y/n\a");
    if (read_key_translated(-1) == 'Y') companion_take_count(f.companion, f.qso);
}

// The index build's report: its message on row 20.
class StartUpBuildProgress final : public IndexBuildProgress {
public:
    void build_started(const std::string& index_path) override {
        std::string text = index_build_message(shown_text(index_path));
        const std::size_t room = 80 - INDEX_BUILD_MESSAGE_COL + 1;
        if (text.size() > room) text.resize(room);
        put_text(INDEX_BUILD_MESSAGE_COL, position_word(INDEX_BUILD_MESSAGE_ROW, INDEX_BUILD_MESSAGE_ATTR), text);
        console_flush();
    }
};

// Whether the open index in the slot holds each record of its table once, under the key the
// record has now. The keys are compared as well as the count: a crash between a corrected
// record and its new key leaves the old key behind with the count still right.
bool index_agrees(int slot, DbfTable& table) {
    IndexFile& x = index_slots().slot.at(static_cast<std::size_t>(slot));
    IndexKey key;
    if (index_key_parse(table, STANDARD_INDEXES[static_cast<std::size_t>(slot)].expression, key) != err::OK)
        return false;
    if (key.length != x.key_length()) return false;
    const std::uint32_t records = table.record_count();
    // Every record's key, read in record order (sequential reads are fast), then the index
    // walked against them: a decades-long log is checked in well under a second.
    const std::size_t k = key.length;
    std::vector<char> keys(static_cast<std::size_t>(records) * k);
    std::vector<std::uint8_t> data(table.data_length());
    for (std::uint32_t r = 1; r <= records; ++r) {
        if (dbf_read(table, r, data.data()) != err::OK) return false;
        const std::string kr = index_key_of(key, data.data());
        std::memcpy(keys.data() + static_cast<std::size_t>(r - 1) * k, kr.data(), std::min(k, kr.size()));
    }
    std::vector<bool> seen(records + 1u, false);
    try {
        for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) {
            if (r > records || seen[r]) return false;
            seen[r] = true;
            if (std::string_view(keys.data() + static_cast<std::size_t>(r - 1) * k, k) != ndx_current_key(x))
                return false;
        }
        ndx_first(x);
    } catch (const FatalError&) {
        return false;  // a damaged tree is rebuilt as well
    }
    return std::find(seen.begin() + 1, seen.end(), false) == seen.end();
}

// Step 18.
void open_indexes(AppState& state) {
    DataFiles& f = state.files;
    const DataPaths& p = state.paths;
    StandardIndexPaths paths;
    paths.qso_table = p.qso_table;
    paths.master_table = p.master;
    paths.index = p.index;
    StartUpBuildProgress progress;
    IndexRebuildContext ctx;
    ctx.work_dir = work_folder(state);
    ctx.starting_up = true;
    ctx.progress = &progress;
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) {
        const bool on_master = STANDARD_INDEXES[static_cast<std::size_t>(k)].on_master;
        const ErrorCode c = index_slot_open(f.indexes(), k, p.index[static_cast<std::size_t>(k)]);
        if (c == err::OK && index_agrees(k, on_master ? f.master : f.qso)) continue;
        // The build reads the table from its file: its header must be there.
        if (ErrorCode w = dbf_commit(on_master ? f.master : f.qso); w != err::OK)
            fail_with_name(on_master ? p.master : p.qso_table, w);
        rebuild_standard_indexes(f.indexes(), paths, 1u << k, ctx);
    }
}

}  // namespace

unsigned long count_index_entries(int slot) {
    IndexFile& x = index_slots().slot.at(static_cast<std::size_t>(slot));
    unsigned long n = 0;
    for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) ++n;
    ndx_first(x);
    return n;
}

OpenOutcome open_data_files(AppState& state) {
    OpenOutcome outcome;
    const OpenOutcome declined{OpenResult::Declined, {}};
    const DataPaths& p = state.paths;
    DataFiles& f = state.files;

    // The lock comes first, so that nothing below (a repair above all) touches the files of
    // a run still going on.
    if (!file_missing(p.qso_table) && f.qso_lock.acquire(p.qso_table) == platform::LockResult::HeldElsewhere)
        return in_use(p.qso_table);

    // Work that a crash interrupted is finished before anything is read: a pack's complete
    // copy is put in place, a companion optimisation's new offsets are applied.
    for (const std::string* table : {&p.master, &p.qso_table}) {
        if (file_missing(*table)) continue;
        if (ErrorCode c = dbf_pack_recover(*table); c != err::OK) fail_with_name(*table, c);
    }
    if (!file_missing(p.qso_table)) {
        if (ErrorCode c = companion_recover(p.qso_table, p.companion); c != err::OK) fail_with_name(p.companion, c);
    }

    if (!offer_fresh_install(state)) return declined;

    // Step 10.
    if (ErrorCode c = load_settings(p.settings); c != err::OK) fail_with_name(p.settings, c);
    // Step 11.
    if (!open_existing_table(p.master, f.master, MASTER_RECORD_LENGTH)) return declined;
    // Steps 12-15.
    if (!open_qso_table(state, outcome)) return outcome.result == OpenResult::Opened ? declined : outcome;
    if (!open_companion(state)) return declined;
    check_counts(f);
    // Steps 16-17: the drives preset, then the settings' records 2 and 3.
    settings().work_drive = 'A';
    settings().output_drive = 'A';
    load_settings_records_2_3();
    apply_function_key_strings(settings());
    // Step 18.
    open_indexes(state);
    // Step 19.
    state.starting_up = false;
    note_data_state(state);
    return outcome;
}

}  // namespace tarnik
