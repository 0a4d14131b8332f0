#include "exchange/adif_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>

#include "exchange/adif_extension.h"
#include "exchange/adif_rejects.h"
#include "exchange/adif_text.h"
#include "exchange/adif_confirm.h"
#include "exchange/adif_merge.h"
#include "exchange/qso_duplicates.h"
#include "db/append_buffer.h"
#include "db/registration_journal.h"
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/log_files.h"
#include "db/master_record.h"
#include "db/ndx_file.h"
#include "db/output_target.h"
#include "db/qso_store.h"
#include "platform/durable_file.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "settings/settings_file.h"

namespace tarnik::adif {

namespace {

// A path that does not exist counts as no folder, so log_paths() then treats it as a file name.
bool is_folder(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string with_extension(const std::string& stem, const char* ext) { return platform::vfs().resolve(stem + ext); }

// Replaces control characters so that an odd file name cannot upset the line it is shown on. Bytes
// from 0x80 up are kept, which leaves Japanese names whole.
std::string shown(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// QSOs of an import written to the files at once (about 470 KB of records).
constexpr std::uint32_t IMPORT_BATCH_QSOS = 8192;

std::string code_message(ErrorCode rc) { return "エラー " + std::to_string(static_cast<int>(rc)); }

// The master file's codes and DX entity numbers (its DXCC field); empty without one.
MasterCodes master_codes(const std::string& master) {
    MasterCodes out;
    DbfTable t;
    if (dbf_open(master, t, DbfAccess::ReadOnly) != err::OK) return out;
    std::map<std::string, int> codes_of_number;
    std::map<std::string, std::string> main_entry;
    if (t.data_length() == MASTER_DATA_LENGTH) {
        std::vector<std::uint8_t> data(t.data_length());
        for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
            if (dbf_read(t, n, data.data()) != err::OK) break;
            MasterRecord m;
            master_unpack(data.data(), m);
            const std::string code(m.code.data(), 6);
            out.codes.insert(code);
            std::string number;
            for (std::uint8_t b : m.reserved)
                if (b >= '0' && b <= '9') number += static_cast<char>(b);
                else if (b != ' ' && b != 0) {
                    number.clear();
                    break;
                }
            if (!number.empty() && code_kind(m.code.data()) == 3) {
                out.dxcc_of_code[code] = number;
                // The entity's main entry ("724A") is its code; further prefixes of it
                // ("724B") only stand in when there is no main entry.
                if (code[3] == 'A') main_entry[number] = code;
                else if (++codes_of_number[number] == 1) out.code_of_dxcc[number] = code;
                else out.code_of_dxcc.erase(number);
            }
        }
    }
    dbf_close(t);
    for (const auto& [number, code] : main_entry) out.code_of_dxcc[number] = code;
    return out;
}

// The companion entries of an export, read 256 KB at a time: the records of a log mostly
// point one after another through the file. Each entry reads as companion_read gives it.
class CompanionWindow {
public:
    explicit CompanionWindow(CompanionFile& f) : file_(f) {}

    ErrorCode read(std::uint32_t offset, CompanionEntry& out) {
        if (offset < COMPANION_HEADER_LENGTH || (offset & 0x80000000u) || !file_.is_open())
            return companion_read(file_, offset, out);
        if (!holds(offset)) {
            bytes_.resize(WINDOW);
            const auto st = file_.file.read_at(offset, bytes_.data(), bytes_.size());
            if (!st.ok()) {
                bytes_.clear();
                out = CompanionEntry{};
                return err::DB_READ;
            }
            bytes_.resize(st.count);
            start_ = offset;
            at_end_ = st.count < WINDOW;
        }
        const std::size_t at = offset - start_;
        return companion_entry_parse(bytes_.data() + at, std::min(COMPANION_ENTRY_MAX, bytes_.size() - at), out);
    }

private:
    // Whether the window has the entry's bytes as one read at its offset would give them.
    bool holds(std::uint64_t offset) const {
        if (bytes_.empty() || offset < start_) return false;
        const std::uint64_t end = start_ + bytes_.size();
        return offset + COMPANION_ENTRY_MAX <= end || (at_end_ && offset <= end);
    }

    static constexpr std::size_t WINDOW = 256 * 1024;
    CompanionFile& file_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t start_ = 0;
    bool at_end_ = false;
};

}  // namespace

LogPaths log_paths(const std::string& given) {
    std::string stem = given;
    if (is_folder(given)) {
        stem = given + (given.empty() || given.back() == '/' ? "" : "/") + "TARNIK";
    } else {
        const std::size_t slash = given.find_last_of('/');
        const std::size_t dot = given.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem = given.substr(0, dot);
    }
    LogPaths p;
    p.table = with_extension(stem, ".DBS");
    p.companion = with_extension(stem, ".DBR");
    p.calls = with_extension(stem, ".DX0");
    p.code = with_extension(stem, ".DX1");
    p.master = with_extension(stem, ".MST");
    p.settings = with_extension(stem, ".SET");
    p.extension = with_extension(stem, ".DBX");
    return p;
}

namespace {

// The QSOs of a complete export marked as uploaded to the service, today. A running system on
// the log is not disturbed: its lock refuses the marks (the file stays complete).
void mark_uploaded(const LogPaths& log, const ServiceExport& how, const std::vector<std::string>& keys,
                   ExportSummary& summary) {
    platform::FileLock lock;
    if (lock.acquire(log.table) == platform::LockResult::HeldElsewhere) {
        summary.mark_error = shown(log.table) + " は実行中の Kolvo TARNIK が使っています";
        return;
    }
    ExtensionRows rows, changes;
    if (ErrorCode rc = extension_load(log.extension, rows); rc != err::OK) {
        summary.mark_error = shown(log.extension) + " が読めません (" + code_message(rc) + ")";
        return;
    }
    const std::string today = utc_date_today();
    for (const std::string& key : keys) {
        ExtensionEntry e;
        if (auto it = changes.find(key); it != changes.end()) e = it->second;
        else if (auto r = rows.find(key); r != rows.end()) e = r->second;
        ServiceState& s = e.of(how.service);
        if (s.sent) continue;
        s.sent = true;
        s.sent_date = today;
        changes[key] = e;
    }
    // All marks at once: a crash leaves every QSO of the file marked, or none.
    if (ErrorCode rc = extension_update(log.extension, changes); rc != err::OK) {
        summary.mark_error = shown(log.extension) + " に書き込めません (" + code_message(rc) + ")";
        return;
    }
    const std::uint64_t marked = changes.size();
    summary.marked = marked;
}

}  // namespace

bool export_log(const LogPaths& log, const std::string& out, std::uint32_t from, std::uint32_t to,
                ExportSummary& summary, std::string& error,
                const std::function<bool(const std::string&)>& replace_allowed, const ServiceExport* for_service) {
    // Never over a file of this log or of any other, nor over one a running system holds.
    ProtectedFiles own = {log.table, log.companion, log.calls, log.code, log.master, log.settings};
    switch (check_output_target(out, own)) {
        case OutputTarget::Fresh: break;
        case OutputTarget::Exists:
            if (replace_allowed && replace_allowed(out)) break;
            error = shown(out) + ": 既にあるファイルです（置き換えるには -y を付けてください）";
            return false;
        case OutputTarget::DataFile: error = shown(out) + ": " + OUTPUT_DATA_FILE_REFUSAL; return false;
        case OutputTarget::InUse: error = shown(out) + ": " + OUTPUT_IN_USE_REFUSAL; return false;
    }
    // Registrations a crash left in the log's journal are part of the log.
    if (ErrorCode rc = registration_journal_settle(log.table, log.companion); rc != err::OK) {
        error = shown(registration_journal_path(log.table)) + " が読めません (" + code_message(rc) + ")";
        return false;
    }
    DbfTable t;
    if (ErrorCode rc = dbf_open(log.table, t, DbfAccess::ReadOnly); rc != err::OK) {
        dbf_close(t);
        error = shown(log.table) + " が開けません (" + code_message(rc) + ")";
        return false;
    }
    if (qso_check_layout(t) != err::OK) {
        dbf_close(t);
        error = shown(log.table) + " は QSO のテーブルではありません";
        return false;
    }
    CompanionFile comp;
    const bool have_comp = companion_open(log.companion, comp, DbfAccess::ReadOnly) == err::OK;
    const MasterCodes master = master_codes(log.master);
    ExtensionRows extension;
    if (ErrorCode rc = extension_load(log.extension, extension); rc != err::OK) {
        dbf_close(t);
        error = shown(log.extension) + " が読めません (" + code_message(rc) + ")";
        return false;
    }
    std::vector<std::string> written_keys;  // the QSOs of an export for a service, to be marked

    ExportContext ctx;
    ctx.format = format_of_name(out);
    ctx.dxcc_of_code = &master.dxcc_of_code;
    Writer w(out, ctx.format);
    if (int e = w.open()) {
        error = shown(out) + " に書き込めません (" + std::strerror(e) + ")";
        return false;
    }
    const std::uint32_t last = (to == 0 || to > t.record_count()) ? t.record_count() : to;
    std::vector<std::uint8_t> raw(t.header.record_length);
    CompanionWindow comp_texts(comp);
    Record out_rec;    // one record's room for every QSO
    std::string line;  // the ADI text of the QSOs not yet written
    constexpr std::size_t LINES_AT = 256 * 1024;
    line.reserve(LINES_AT + 4096);
    // The gathered text to the file; false (and the error) when it could not be written.
    auto write_lines = [&]() {
        if (line.empty()) return true;
        if (int e = w.write_adi(line)) {
            error = shown(out) + " に書き込めません (" + std::strerror(e) + ")";
            return false;
        }
        line.clear();
        return true;
    };
    for (std::uint32_t n = from < 1 ? 1 : from; n <= last; ++n) {
        if (ErrorCode rc = dbf_read_record(t, n, raw.data()); rc != err::OK) {
            error = shown(log.table) + " の記録 " + std::to_string(n) + " が読めません (" + code_message(rc) + ")";
            return false;
        }
        if (raw[0] == '*') {
            ++summary.deleted_skipped;
            continue;
        }
        QsoRecord rec;
        qso_unpack(raw.data() + 1, rec);
        CompanionEntry texts;
        if (rec.ofs != 0) {
            if (!have_comp || comp_texts.read(rec.ofs, texts) != err::OK || (texts.empty() && rec.ofs != 0)) {
                texts = CompanionEntry{};
                summary.unreadable_texts.push_back(n);
            }
        }
        // The key only when there are rows to find or marks to make (most logs have no rows).
        const bool keyed = !extension.empty() || (for_service && for_service->mark);
        const std::string key = keyed ? extension_key_of_data(raw.data() + 1) : std::string();
        const auto ext = keyed ? extension.find(key) : extension.end();
        if (for_service && ext != extension.end() && ext->second.of(for_service->service).sent) {
            ++summary.already_uploaded;
            continue;
        }
        if (date_state(rec) == DateState::Impossible && summary.impossible_dates.size() < 100)
            summary.impossible_dates.push_back(n);
        if (ctx.format == Format::Adi && ext == extension.end() && !for_service) {
            // Nothing is added to the record: its text straight from the QSO, gathered with the
            // texts of the QSOs before it and written a stretch at a time.
            adi_text_of_qso(rec, texts, ctx, summary.notes, line);
            if (line.size() >= LINES_AT && !write_lines()) return false;
            ++summary.exported;
            continue;
        }
        if (!write_lines()) return false;
        adif_of_qso(rec, texts, ctx, summary.notes, out_rec);
        if (ext != extension.end()) add_extension(out_rec, ext->second, rec, texts, ctx.format);
        if (for_service) {
            if (!record_for_service(for_service->service, out_rec)) {
                if (summary.refused_by_service.size() < 100) summary.refused_by_service.push_back(n);
                ++summary.refused_count;
                continue;
            }
            if (for_service->mark) written_keys.push_back(key);
        }
        if (int e = w.write(out_rec)) {
            error = shown(out) + " に書き込めません (" + std::strerror(e) + ")";
            return false;
        }
        ++summary.exported;
    }
    if (!write_lines()) return false;
    if (int e = w.commit()) {
        error = shown(out) + " に書き込めません (" + std::strerror(e) + ")";
        return false;
    }
    dbf_close(t);
    if (for_service && for_service->mark && !written_keys.empty())
        mark_uploaded(log, *for_service, written_keys, summary);
    return true;
}

namespace {

// After a write failed part-way through a QSO (a full disk): the QSOs are those the table
// holds, the companion file counts them too, and the two indexes, whose pages may not all
// have reached the disk, are built again from the table or, when that fails as well, removed
// (the system's start builds them). Returns what the user is told.
std::string stop_after_failed_write(LogFiles& files, IndexFile& calls, IndexFile& code, const LogPaths& log,
                                    std::uint32_t start_count, ImportSummary& summary) {
    for (IndexFile* x : {&calls, &code}) {
        x->dirty = false;  // a header naming pages that are not there is never stored
        ndx_close(*x);
    }
    const std::uint32_t held = files.qso.record_count();
    summary.imported = held > start_count ? held - start_count : 0;
    companion_take_count(files.companion, files.qso);
    const ErrorCode texts = companion_close(files.companion);
    const ErrorCode table = dbf_close(files.qso);
    std::string told = std::to_string(summary.imported) + " 件まで取り込みました";
    if (texts != err::OK || table != err::OK) {
        told += "。" + shown(texts != err::OK ? log.companion : log.table) +
                " の件数を書けませんでした（tarnik の起動時に修復します）";
    }
    static constexpr int SLOTS[2] = {SLOT_QSO_CALLS, SLOT_QSO_CODE};
    const std::string* paths[2] = {&log.calls, &log.code};
    for (int k = 0; k < 2; ++k) {
        const ErrorCode c =
            build_index(log.table, STANDARD_INDEXES[static_cast<std::size_t>(SLOTS[k])].expression, *paths[k]);
        if (c == err::OK) continue;
        platform::vfs().remove(*paths[k]);
        told += "。" + shown(*paths[k]) + " は作り直せないので削除しました（次の起動で再構築されます）";
    }
    return told;
}

}  // namespace

bool import_log(const std::string& in, const LogPaths& log, ImportSummary& summary, std::string& error) {
    int err_no = 0;
    std::unique_ptr<Reader> reader = open_reader(in, format_of_name(in), err_no);
    if (!reader) {
        error = shown(in) + " が開けません (" + std::strerror(err_no) + ")";
        return false;
    }
    LogFiles files;
    IndexSlots slots;
    files.index_set = &slots;
    if (files.qso_lock.acquire(log.table) == platform::LockResult::HeldElsewhere) {
        error = shown(log.table) + " は実行中の Kolvo TARNIK が使っています";
        return false;
    }
    // Work files a killed run left beside the log (the duplicate check's above all).
    platform::clean_stale_work_files(platform::folder_of(log.table));
    auto close_all = [&] {
        if (files.calls()) ndx_close(*files.calls());
        if (files.code()) ndx_close(*files.code());
        companion_close(files.companion);
        dbf_close(files.qso);
    };
    if (ErrorCode rc = registration_journal_recover(log.table, log.companion); rc != err::OK) {
        error = shown(registration_journal_path(log.table)) + " が読めません (" + code_message(rc) + ")";
        return false;
    }
    if (ErrorCode rc = dbf_open(log.table, files.qso); rc != err::OK || qso_check_layout(files.qso) != err::OK) {
        close_all();
        error = shown(log.table) +
                (rc != err::OK ? " が開けません (" + code_message(rc) + ")" : " は QSO のテーブルではありません");
        if (rc == err::TABLE_SIZE_MISMATCH) error += "。先に tarnik を起動して修復してください";
        return false;
    }
    if (ErrorCode rc = companion_open(log.companion, files.companion); rc != err::OK) {
        close_all();
        error = shown(log.companion) + " が開けません (" + code_message(rc) + ")";
        return false;
    }
    // A new log (tarnik -c) has no indexes yet: they are built here. Indexes that exist but do
    // not fit are left to the repairs of the system's start.
    const unsigned missing =
        (platform::vfs().exists(log.calls) ? 0u : 1u) | (platform::vfs().exists(log.code) ? 0u : 2u);
    if (missing) {
        StandardIndexPaths paths;
        paths.qso_table = log.table;
        paths.index[SLOT_QSO_CALLS] = log.calls;
        paths.index[SLOT_QSO_CODE] = log.code;
        IndexRebuildContext ctx;
        ctx.starting_up = true;  // the two QSO indexes only
        try {
            IndexSlots built;
            rebuild_standard_indexes(built, paths, missing, ctx);
            index_slots_close(built);
        } catch (const FatalError& e) {
            close_all();
            error = shown(log.table) + " のインデックスが作れません (" + e.what() + ")";
            return false;
        }
    }
    IndexFile& calls = slots.slot[SLOT_QSO_CALLS];
    IndexFile& code = slots.slot[SLOT_QSO_CODE];
    if (ndx_open(log.calls, calls) != err::OK || ndx_open(log.code, code) != err::OK ||
        files.companion.entry_count() != files.qso.record_count()) {
        close_all();
        error = shown(log.table) +
                " のインデックスまたは付属ファイルが揃っていません。先に tarnik を起動して修復してください";
        return false;
    }

    // The log's own time zone; CNTY and DXCC checked against its master file.
    ImportOptions opt;
    if (const std::optional<Settings> set = read_settings(log.settings)) opt.utc = set->utc();
    summary.utc = opt.utc;
    const MasterCodes master = master_codes(log.master);
    if (!master.codes.empty()) opt.master = &master;

    // The refused records beside the input, however the import ends.
    RejectsFile rejects(in);
    struct KeepRejects {
        RejectsFile& file;
        ImportSummary& s;
        ~KeepRejects() {
            if (!file.used()) return;
            if (int e = file.commit()) s.rejects_error = std::strerror(e);
            else s.rejects_file = file.path();
        }
    } keep_rejects{rejects, summary};

    // The extension table: read for the whole calls of the log's QSOs, opened for writing
    // (created when missing) only when a QSO needs a row.
    ExtensionRows known;
    if (ErrorCode rc = extension_load(log.extension, known); rc != err::OK) {
        close_all();
        error = shown(log.extension) + " が読めません (" + code_message(rc) + ")";
        return false;
    }
    std::erase_if(known, [](const auto& row) { return row.second.call.empty(); });  // the duplicate check's calls
    ExtensionTable dbx;
    // The QSOs go to the files in batches (each durable before the headers count it); the two
    // indexes are built once at the end. They are removed before the first batch, so that a
    // crash leaves a log without indexes, which the system's start (and the next import)
    // builds, never indexes that lack QSOs the table holds.
    // Each batch's extension rows are made durable before its records are written, so that a
    // QSO the log keeps never lacks its row (a crash may leave a row whose QSO is gone:
    // harmless, and dropped by the next pack).
    AppendBuffer batch(files.qso, &files.companion, SIZE_MAX);
    bool indexes_removed = false;
    auto commit_all = [&] {
        if (batch.pending() == 0) return;
        if (ErrorCode rc = dbx.commit(); rc != err::OK) raise_fatal(rc, 0, log.extension);
        if (!indexes_removed) {
            for (IndexFile* x : {&calls, &code}) {
                x->dirty = false;
                ndx_close(*x);
            }
            platform::vfs().remove(log.calls);
            platform::vfs().remove(log.code);
            indexes_removed = true;
        }
        if (ErrorCode rc = batch.flush(); rc != err::OK) raise_fatal(rc, 0, log.table);
        commit_log_files(files);
    };

    // The duplicate check's work file (when its memory fills up) beside the log.
    Duplicates dups(platform::folder_of(log.table));
    {
        std::vector<std::uint8_t> raw(files.qso.header.record_length);
        for (std::uint32_t n = 1; n <= files.qso.record_count(); ++n) {
            if (dbf_read_record(files.qso, n, raw.data()) != err::OK) break;
            if (raw[0] == '*') continue;
            QsoRecord r;
            qso_unpack(raw.data() + 1, r);
            const auto ext = known.find(extension_key_of_data(raw.data() + 1));
            dups.add(r, ext == known.end() ? std::string() : ext->second.call);
        }
    }
    ExtensionRows().swap(known);  // the whole calls are in the duplicate check now

    const std::uint32_t start_count = files.qso.record_count();
    DuplicateMerges merges;  // duplicates that bring confirmations for the QSO the log holds
    Record record;
    try {
        while (reader->next(record)) {
            ++summary.read;
            QsoRecord rec;
            CompanionEntry texts;
            std::string why;
            if (!qso_of_adif(record, opt, rec, texts, why, summary.notes)) {
                ++summary.refused;
                if (summary.refusals.size() < 100)
                    summary.refusals.push_back("記録 " + std::to_string(summary.read) + ": " + why);
                ++summary.refusal_counts[why];
                if (summary.rejects_error.empty())
                    if (int e = rejects.add(summary.read, utf8_of_log_text(why), record))
                        summary.rejects_error = std::strerror(e);
                continue;
            }
            const ExtensionEntry ext = extension_of_adif(record, rec, texts, summary.notes);
            if (!dups.insert(rec, ext.call)) {
                // A duplicate of a QSO of the log or of the file: counted and skipped here, the
                // one place where what it carries could be taken over.
                ++summary.duplicates;
                merges.note(rec, ext);
                continue;
            }
            if (!ext.empty()) {
                if (!dbx.is_open())
                    if (ErrorCode rc = dbx.open(log.extension); rc != err::OK) raise_fatal(rc, 0, log.extension);
                if (ErrorCode rc = dbx.put(extension_key(rec), ext); rc != err::OK) raise_fatal(rc, 0, log.extension);
            }
            if (ErrorCode rc = batch.append_contact(rec, texts); rc != err::OK) raise_fatal(rc, 0, log.table);
            if (!ext.call.empty()) ++summary.notes.long_calls;
            ++summary.imported;
            if (batch.pending() >= IMPORT_BATCH_QSOS) commit_all();
        }
        commit_all();
        if (ErrorCode rc = dbx.close(); rc != err::OK) raise_fatal(rc, 0, log.extension);
    } catch (const FatalError& e) {
        dbx.close();
        error = std::string("書き込みに失敗しました (") + e.what() + ")。" +
                stop_after_failed_write(files, calls, code, log, start_count, summary);
        return false;
    }
    std::uint32_t first_marked = 0;
    std::string merge_error;  // the QSOs taken in stay; the indexes are still built
    merges.apply(files.qso, log.extension, summary.merged, first_marked, merge_error);
    close_all();
    dups = Duplicates();  // its memory back before the indexes' sort takes its own
    if (indexes_removed) {
        std::string told;
        ErrorCode first = err::OK;
        for (int k : {SLOT_QSO_CALLS, SLOT_QSO_CODE}) {
            const std::string& path = k == SLOT_QSO_CALLS ? log.calls : log.code;
            const ErrorCode rc = build_index(log.table, STANDARD_INDEXES[static_cast<std::size_t>(k)].expression, path);
            if (rc == err::OK) continue;
            if (first == err::OK) first = rc;
            platform::vfs().remove(path);
            told += "。" + shown(path) + " は作り直せないので削除しました（次の起動で再構築されます）";
        }
        if (first != err::OK) {
            error = "書き込みに失敗しました (" + code_message(first) + ")。" + std::to_string(summary.imported) +
                    " 件まで取り込みました" + told;
            return false;
        }
    }
    if (!merge_error.empty()) {
        error = merge_error;
        return false;
    }
    move_marks_start_back(log.settings, first_marked);
    if (reader->error()) {
        error = shown(in) + " の読込みに失敗しました (" + std::strerror(reader->error()) + ")";
        return false;
    }
    return true;
}

}  // namespace tarnik::adif
