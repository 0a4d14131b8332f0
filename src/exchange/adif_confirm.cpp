/*
 * Matches the confirmations of an ADIF report with the QSOs of the log and stores them as service
 * states in the extension table and as RCV marks in the QSO records. confirm_log locks the log,
 * groups its undeleted QSOs by home call, then walks the report and picks the QSO nearest in time
 * on the same band. Nothing is written to the log during that walk: changed rows and marks are
 * gathered, and store_confirmations writes them at the end. Report records without a matching QSO
 * go to a separate rejects file.
 */
#include "exchange/adif_confirm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "exchange/adif_extension.h"
#include "exchange/adif_files.h"
#include "exchange/adif_rejects.h"
#include "exchange/adif_text.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/qso_record.h"
#include "db/registration_journal.h"
#include "platform/file_lock.h"
#include "settings/settings_file.h"
#include "platform/text.h"

namespace tarnik::adif {

namespace {

std::string shown(const std::string& s) {
    // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative,
    // count as below 0x20 and turn Japanese file names into question marks.
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

using platform::upper;

using platform::trimmed_field;

// The station behind a call with "/": its longest part.
std::string home_call(const std::string& call) {
    // "JA1ABC/1" gives "JA1ABC", as its parts have 6 and 1 characters. Of equally long parts the
    // first wins, and a call without "/" comes back whole. The log's calls and the report's must
    // both pass through here, or the lookup by call would miss.
    std::string best;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = call.find('/', from);
        const std::string part = call.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (part.size() > best.size()) best = part;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return best;
}

// A log QSO as the matching needs it. rcv follows the marks queued during the run, so it can be
// ahead of the byte on disk.
struct LogQso {
    std::uint32_t number;
    std::string band, group;
    long long minutes;
    char rcv;
    std::string key;  // its natural key in the extension table
};

// Gives the date only when it is exactly eight digits, otherwise an empty string; whether the
// month and day exist is not checked.
std::string date_field(const Record& r, const char* name) {
    const std::string d = trimmed_field(r.get(name));
    return d.size() == 8 && d.find_first_not_of("0123456789") == std::string::npos ? d : std::string();
}

}  // namespace

// Merging only adds: a mark that is set stays set, and a date already there is kept even when the
// other entry has a different one. The result tells whether `into` has to be stored.
bool merge_service_states(ExtensionEntry& into, const ExtensionEntry& from) {
    bool changed = false;
    for (std::size_t i = 0; i < into.service.size(); ++i) {
        ServiceState& to = into.service[i];
        const ServiceState& st = from.service[i];
        auto raise = [&](bool& mark, std::string& date, bool their_mark, const std::string& their_date) {
            if (!their_mark) return;
            // A new mark takes the other date even when that is empty; a later merge can then
            // still fill it in through the second branch.
            if (!mark) {
                mark = true;
                date = their_date;
                changed = true;
            } else if (date.empty() && !their_date.empty()) {
                date = their_date;
                changed = true;
            }
        };
        raise(to.sent, to.sent_date, st.sent, st.sent_date);
        raise(to.confirmed, to.confirmed_date, st.confirmed, st.confirmed_date);
    }
    return changed;
}

// A failure at one mark returns at once, leaving the extension rows and the earlier marks written.
// confirm_log judges row and mark separately, so the same report can still supply a missing mark
// when its row is already stored.
bool store_confirmations(DbfTable& t, const std::string& extension_path, const ExtensionRows& changes,
                         const std::vector<std::pair<std::uint32_t, char>>& marks, std::string& error) {
    if (ErrorCode rc = extension_update(extension_path, changes); rc != err::OK) {
        error = shown(extension_path) + " に書き込めません (エラー " + std::to_string(static_cast<int>(rc)) + ")";
        return false;
    }
    // In the offset, 1 steps over the deletion flag in front of the data and QSL + 2 reaches the
    // third QSL character, which is RCV.
    for (const auto& [n, mark] : marks)
        if (ErrorCode rc = dbf_write_bytes(t, n, &mark, 1 + qso_ofs::QSL + 2, 1); rc != err::OK) {
            error = shown(t.path) + " の記録 " + std::to_string(n) + " に書き込めません (エラー " +
                    std::to_string(static_cast<int>(rc)) + ")";
            return false;
        }
    if (dbf_commit(t) != err::OK) {
        error = shown(t.path) + " を保存できません";
        return false;
    }
    return true;
}

std::uint32_t move_marks_start_back(const std::string& settings_path, std::uint32_t first) {
    // 0 stands for no mark set, since records count from 1; the settings are then not even read.
    if (!first) return 0;
    std::optional<Settings> set = read_settings(settings_path);
    return set && set->lower_last_counted_record(first) ? first : 0;
}

bool confirm_log(const std::string& report, const LogPaths& log, const ConfirmOptions& opt, ConfirmSummary& summary,
                 std::string& error) {
    int err_no = 0;
    std::unique_ptr<Reader> reader = open_reader(report, format_of_name(report), err_no);
    if (!reader) {
        error = shown(report) + " が開けません (" + std::strerror(err_no) + ")";
        return false;
    }
    platform::FileLock lock;
    // Only a lock held elsewhere stops the run; with the other results it goes on.
    if (lock.acquire(log.table) == platform::LockResult::HeldElsewhere) {
        error = shown(log.table) + " は実行中の Kolvo TARNIK が使っています";
        return false;
    }
    // This has to come before the table is opened, so that the record count and the records read
    // below are those left after the recovery.
    if (ErrorCode rc = registration_journal_recover(log.table, log.companion); rc != err::OK) {
        error = shown(registration_journal_path(log.table)) + " が読めません (エラー " +
                std::to_string(static_cast<int>(rc)) + ")";
        return false;
    }
    DbfTable t;
    // The layout is checked only after a successful open, so rc still being OK inside the block
    // means that the layout was the trouble; the message depends on this.
    if (ErrorCode rc = dbf_open(log.table, t); rc != err::OK || qso_check_layout(t) != err::OK) {
        dbf_close(t);
        error =
            shown(log.table) + (rc != err::OK ? " が開けません (エラー " + std::to_string(static_cast<int>(rc)) + ")"
                                              : " は QSO のテーブルではありません");
        return false;
    }

    ExtensionRows known;
    if (extension_load(log.extension, known) != err::OK) {
        dbf_close(t);
        error = shown(log.extension) + " が読めません";
        return false;
    }
    ExtensionRows changes;                              // the rows to store, by key
    std::vector<std::pair<std::uint32_t, char>> marks;  // the RCV marks to set

    // The log's QSOs by home call (of the whole call the extension table keeps, when it does).
    std::unordered_map<std::string, std::vector<LogQso>> by_call;
    {
        // The buffer holds a whole record with the deletion flag in byte 0, hence the + 1 wherever
        // the QSO data is read.
        std::vector<std::uint8_t> raw(t.header.record_length);
        for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
            if (ErrorCode rc = dbf_read_record(t, n, raw.data()); rc != err::OK) {
                dbf_close(t);
                error = shown(log.table) + " の記録 " + std::to_string(n) + " が読めません";
                return false;
            }
            // Deleted records are left out and so can never be matched or marked.
            if (raw[0] == '*') continue;
            QsoRecord r;
            qso_unpack(raw.data() + 1, r);
            std::string key = extension_key_of_data(raw.data() + 1);
            std::string call = record_call(r);
            if (auto it = known.find(key); it != known.end() && !it->second.call.empty()) call = it->second.call;
            by_call[home_call(call)].push_back({n, band_of_log_text(freq_text(r.freq.data(), 7)),
                                                mode_group(adif_mode_of_log_text(std::string(r.mode.data(), 3))),
                                                utc_minutes(r), r.qsl[2], std::move(key)});
        }
    }

    RejectsFile not_found(report, ".notfound.adi", "QSOs of the report not found in the log");
    Record rec;
    bool failed = false;
    std::uint32_t first_confirmed = 0;
    while (reader->next(rec)) {
        ++summary.read;
        bool lotw_report = false;
        // Decided for each report record by its field names. In a record with such a field, the
        // plain QSL_RCVD counts as a LoTW confirmation and not as a paper card.
        for (const Field& f : rec.fields) lotw_report = lotw_report || f.name.rfind("APP_LOTW_", 0) == 0;
        auto yes = [&](const char* name) { return upper(trimmed_field(rec.get(name))) == "Y"; };
        char mark = 0;
        int service = -1;
        std::string confirmed_on;
        // The order of the branches decides when several are true: a record confirmed by both LoTW
        // and eQSL is taken as LoTW alone.
        if (yes("LOTW_QSL_RCVD") || (lotw_report && yes("QSL_RCVD"))) {
            mark = opt.lotw_mark;
            service = static_cast<int>(Service::Lotw);
            confirmed_on = date_field(rec, "LOTW_QSLRDATE");
            if (confirmed_on.empty() && lotw_report) confirmed_on = date_field(rec, "QSLRDATE");
        } else if (yes("EQSL_QSL_RCVD")) {
            mark = opt.eqsl_mark;
            service = static_cast<int>(Service::Eqsl);
            confirmed_on = date_field(rec, "EQSL_QSLRDATE");
        } else if (yes("QSL_RCVD")) {
            mark = opt.card_mark;
        }
        // A blank mark means that no RCV mark is wanted; the confirmation itself still goes into
        // the extension table.
        if (service >= 0 && !opt.service_marks) mark = ' ';
        // Without a service only the mark could be stored, so a card with no mark configured is
        // counted here together with the unconfirmed records.
        if (service < 0 && (!mark || mark == ' ')) {
            ++summary.not_confirmations;
            continue;
        }
        const std::string call = home_call(upper(trimmed_field(rec.get("CALL"))));
        const long long minutes = utc_minutes(rec);
        std::string band = upper(trimmed_field(rec.get("BAND")));
        if (band.empty()) band = band_of_mhz(mhz_of_text(rec.get("FREQ")));
        const std::string group = mode_group(rec.get("MODE"));

        // Points into by_call, which must not gain or lose entries during this loop; only the rcv
        // of a found QSO is changed.
        LogQso* best = nullptr;
        if (auto it = by_call.find(call); it != by_call.end() && minutes != NO_MINUTES)
            for (LogQso& q : it->second) {
                // The band must agree exactly, while a mode group unknown on either side matches
                // whatever the other has.
                if (q.minutes == NO_MINUTES || q.band != band) continue;
                if (!group.empty() && !q.group.empty() && q.group != group) continue;
                const long long d = q.minutes > minutes ? q.minutes - minutes : minutes - q.minutes;
                if (d > CONFIRM_WINDOW_MINUTES) continue;
                const long long bd =
                    best ? (best->minutes > minutes ? best->minutes - minutes : minutes - best->minutes) : 0;
                // With the report at minute 1000 and QSOs at 997 and 1002, both inside the window,
                // the distances are 3 and 2 and the second is taken. At equal distances the lower
                // record number stays.
                if (!best || d < bd) best = &q;
            }
        if (!best) {
            ++summary.not_found;
            // After the first write error no more records are added, and that error is the one
            // reported.
            if (summary.not_found_error.empty())
                if (int e = not_found.add(summary.read, utf8_of_log_text("ログに見つかりません"), rec))
                    summary.not_found_error = std::strerror(e);
            continue;
        }
        // The service's confirmation into the extension table, and the RCV mark only where it
        // is blank (and the settings want one).
        ExtensionEntry ext;
        // Rows changed earlier in this run come before the loaded ones; otherwise a second
        // confirmation of the same QSO would start from the old row and lose the first.
        if (auto it = changes.find(best->key); it != changes.end()) ext = it->second;
        else if (auto k = known.find(best->key); k != known.end()) ext = k->second;
        // Must be worked out before the merge below, which would make a new confirmation look like
        // an old one.
        bool was_confirmed = best->rcv != ' ' && best->rcv != '\0';
        for (const ServiceState& st : ext.service) was_confirmed = was_confirmed || st.confirmed;
        ExtensionEntry reported;
        if (service >= 0) {
            ServiceState& st = reported.service[static_cast<std::size_t>(service)];
            st.confirmed = true;
            // A missing or malformed date is replaced by today's UTC date.
            st.confirmed_date = confirmed_on.empty() ? utc_date_today() : confirmed_on;
        }
        // For a card `reported` is still empty, so the merge changes nothing and the mark alone
        // decides.
        const bool new_in_table = merge_service_states(ext, reported);
        const bool new_mark = rcv_mark_rises(best->rcv, mark);
        if (!new_in_table && !new_mark) {
            ++summary.already_confirmed;
            continue;
        }
        if (new_in_table) changes[best->key] = ext;
        // Counted as new only for a QSO that had no confirmation of any kind.
        ++(was_confirmed ? summary.already_confirmed : summary.matched);
        if (!new_mark) continue;
        marks.emplace_back(best->number, mark);
        // Keeps a later report record for the same QSO from being judged against the old mark.
        best->rcv = mark;
        if (!first_confirmed || best->number < first_confirmed) first_confirmed = best->number;
    }
    // The extension table first, whole (as it was or with every confirmation), then the marks,
    // one byte each in place.
    if (!failed && !store_confirmations(t, log.extension, changes, marks, error)) failed = true;
    dbf_close(t);
    // The confirmations of QSOs the marks pass (H) has already counted are taken in when it
    // starts again from the first of them (marks only rise, so the QSOs after it change
    // nothing). The start number only moves back, after the log is durable.
    if (!failed) summary.marks_from = move_marks_start_back(log.settings, first_confirmed);
    // The rejects are kept even when storing the confirmations failed.
    if (not_found.used()) {
        if (int e = not_found.commit()) summary.not_found_error = std::strerror(e);
        else summary.not_found_file = not_found.path();
    }
    // Checked last, so confirmations read before a read error are already stored although the
    // function returns false. An earlier storing error keeps its own message.
    if (!failed && reader->error()) {
        error = shown(report) + " の読込みに失敗しました (" + std::strerror(reader->error()) + ")";
        failed = true;
    }
    return !failed;
}

}  // namespace tarnik::adif
