// Every writing path of the engine under an injected failure at each of its file operations
// and under a crash at each of its changes to the files. Afterwards (and after the program's
// start-up with its repairs) the checker finds nothing and the log reads as it did before the operation
// or as it does after it, never as something in between; a failure reaches the caller as an
// I/O code.
#include "harness_support.h"

#include "db/companion_journal.h"
#include "db/convert.h"
#include "db/le_bytes.h"
#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "db/text_file.h"
#include "db/text_output.h"
#include "awards/locator_map.h"
#include "exchange/adif_log.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "entry/registration.h"
#include "exchange/adif_confirm.h"
#include "exchange/adif_log.h"
#include "exchange/qso_adif.h"
#include "exchange/wsjtx_feed.h"
#include "maint/backup_ops.h"
#include "maint/master_ops.h"
#include "maint/qso_ops.h"
#include "print/log_list.h"
#include "print/log_list_screen.h"
#include "print/print_job.h"
#include "refdata/reference_data.h"
#include "support/headless_console.h"
#include "support/reference_lists.h"
#include "support/synthetic_log.h"
#include "support/wsjtx_datagrams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>

namespace tarnik::harness {
namespace {

using platform::CrashModel;
using platform::FaultOp;
using platform::FaultVfs;
using platform::TornWrite;

// The log size decides the worked figures below: three deletions leave 59 records, and an import
// of three lines leaves 65.
constexpr std::size_t LOG_QSOS = 62;  // two full leaves in the CALLS and CODE indexes
constexpr std::size_t MASTER_CODES = 30;

struct PathCase {
    const char* name;
    // Runs once on the fresh folder before its picture is taken (e.g. to leave dead space).
    std::function<void(Session&, const CheckPaths&)> prepare;
    // The operation; returns its code or throws FatalError.
    std::function<ErrorCode(Session&, const CheckPaths&)> op;
    bool needs_session = true;
    // Several records, each written whole: after a failure any number of them may be there.
    bool stepwise = false;
    // Changes to QSOs already there, each whole: after a failure each QSO (its record and its
    // extension row apart) is as before or as after.
    bool per_qso = false;
};

// Companion offset of record n. dbf_read hands over the record without its leading deletion flag,
// so the field offset is used as it is. The return value is the offset itself, so a failed read
// has to leave by FatalError, which run() turns back into a code.
std::uint32_t ofs_of(DbfTable& t, std::uint32_t n) {
    std::vector<std::uint8_t> d(t.data_length());
    if (dbf_read(t, n, d.data()) != err::OK) raise_fatal(err::DB_READ);
    return le_u32(d.data() + qso_ofs::OFS);
}

// Counterpart of ofs_of. dbf_write_bytes counts from the deletion flag at the head of the record,
// hence the 1 added to the field offset.
ErrorCode set_ofs(DbfTable& t, std::uint32_t n, std::uint32_t o) {
    std::uint8_t b[4];
    put_le_u32(b, o);
    return dbf_write_bytes(t, n, b, 1 + qso_ofs::OFS, 4);
}

ErrorCode rebuild(Session& s, const CheckPaths& p, int slot) {
    ndx_close(s.index[slot]);
    const char* expr = slot == 0 ? "CALLS" : "CODE";
    if (ErrorCode c = build_index(p.qso_table, expr, p.index[slot]); c != err::OK) return c;
    return ndx_open(p.index[slot], s.index[slot]);
}

// After a preparation that rewrote records behind the indexes' back: the slots built anew.
void rebuild_slots(Session& s, const CheckPaths& p, std::initializer_list<int> which) {
    // build_index gets paths, not the open handles, so the rewritten records have to be in the
    // files before it runs.
    commit_session(s);
    for (int k : which) {
        ndx_close(s.index[k]);
        const StandardIndex& x = STANDARD_INDEXES[static_cast<std::size_t>(k)];
        if (build_index(x.on_master ? p.master : p.qso_table, x.expression, p.index[k]) != err::OK ||
            ndx_open(p.index[k], s.index[k]) != err::OK)
            raise_fatal(err::NDX_WRITE);
    }
}

// Another log on another disk, for the join.
constexpr const char* JOIN_SOURCE = "/disk";
// The backup disk.
constexpr const char* BACKUP_DISK = "/bak";

void write_text(const char* path, const std::string& text) {
    TextFile f;
    text_open(f, path, "w");
    text_write_string(text.c_str(), f);
    text_close(f);
}

std::string adif_field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
}

// QSOs of other programs: calls the record holds only in part, a report it cannot hold,
// fields without a home and a service's state, all for the extension table.
std::string adif_qsos() {
    const struct {
        const char *call, *time, *band, *mode, *extra;
    } qsos[] = {{"8J3OLYMPIC", "0100", "20M", "SSB", ""},
                {"HB0/OK6DJ/P", "0200", "40M", "CW", "<RST_SENT:3>5NN"},
                {"JA1XYZ", "0300", "15M", "FT8", ""},
                {"FP/G4EAG", "0400", "2M", "FM", "<PROP_MODE:3>SAT<SAT_NAME:5>AO-91<LOTW_QSL_SENT:1>Y"}};
    std::string out = "<EOH>\n";
    for (const auto& q : qsos)
        out += adif_field("CALL", q.call) + adif_field("QSO_DATE", "20240301") + adif_field("TIME_ON", q.time) +
               adif_field("BAND", q.band) + adif_field("MODE", q.mode) + q.extra + "<EOR>\n";
    return out;
}

// The QSOs of a LoTW report in the log (through the import), one row already there, and the
// report confirming three of them in /log/REPORT.ADI.
void prepare_lotw_report(Session& s, const CheckPaths& p) {
    s.close();
    write_text("/log/IN.ADI", adif_qsos());
    adif::ImportSummary im;
    std::string error;
    if (!adif::import_log("/log/IN.ADI", adif::log_paths(p.qso_table), im, error) || im.imported != 4)
        raise_fatal(err::DB_WRITE, 0, error);
    s.open(p);
    std::string report = "<PROGRAMID:4>LoTW<EOH>\n";
    for (const char* q : {"8J3OLYMPIC|0100|20M|SSB", "HB0/OK6DJ/P|0200|40M|CW", "FP/G4EAG|0400|2M|FM"}) {
        const std::string t = q;
        const std::size_t a = t.find('|'), b = t.find('|', a + 1), c = t.find('|', b + 1);
        report += adif_field("CALL", t.substr(0, a)) + adif_field("QSO_DATE", "20240301") +
                  adif_field("TIME_ON", t.substr(a + 1, b - a - 1)) + adif_field("BAND", t.substr(b + 1, c - b - 1)) +
                  adif_field("MODE", t.substr(c + 1)) + adif_field("APP_LOTW_OWNCALL", "JA1ZZZ") +
                  adif_field("QSL_RCVD", "Y") + "<EOR>\n";
    }
    write_text("/log/REPORT.ADI", report);
}

ErrorCode restore_code(maint::RestoreBuild::FileResult r) {
    switch (r) {
        case maint::RestoreBuild::FileResult::Added: return err::OK;
        case maint::RestoreBuild::FileResult::WriteFailed: return err::DB_WRITE;
        default: return err::CANNOT_OPEN;
    }
}

const std::vector<PathCase>& cases() {
    static const std::vector<PathCase> all = {
        {"registration", nullptr,
         [](Session& s, const CheckPaths&) -> ErrorCode {
             auto q = synthetic::generate_qsos(1, 4242)[0];
             q.entry = companion_build("TOKYO", "REMARK", "");
             store_new_qso(s.entry_files(), q.record, q.entry, true);
             return err::OK;
         }},
        // Several in a row through a journal made by an earlier run: a failure or crash at
        // any write keeps the QSOs before it, each with its texts.
        {"registrations through the journal",
         [](Session& s, const CheckPaths&) {
             auto q = synthetic::generate_qsos(1, 77)[0];
             store_new_qso(s.entry_files(), q.record, q.entry, true);
         },
         [](Session& s, const CheckPaths&) -> ErrorCode {
             std::size_t i = 0;
             for (auto q : synthetic::generate_qsos(3, 4343)) {
                 q.entry = i++ == 1 ? CompanionEntry{} : companion_build("OSAKA", "RMK " + std::to_string(i), "");
                 store_new_qso(s.entry_files(), q.record, q.entry, true);
             }
             return err::OK;
         },
         true, true},
        {"field rewrite", nullptr,
         [](Session& s, const CheckPaths&) -> ErrorCode {
             std::vector<std::uint8_t> d(s.qso.data_length());
             if (ErrorCode c = dbf_read(s.qso, 5, d.data())) return c;
             const std::string old_code(reinterpret_cast<const char*>(d.data() + qso_ofs::CODE), 6);
             const char* new_code = "100101";
             if (ErrorCode c = dbf_write_bytes(s.qso, 5, new_code, 1 + qso_ofs::CODE, 6)) return c;
             index_replace_key(s.index[1], 5, reinterpret_cast<const std::uint8_t*>(old_code.data()),
                               reinterpret_cast<const std::uint8_t*>(new_code));
             commit_session(s);
             return err::OK;
         }},
        {"companion rewrite", nullptr,
         [](Session& s, const CheckPaths&) -> ErrorCode {
             std::uint32_t o = ofs_of(s.qso, 7);
             const CompanionEntry e = companion_build("A QTH LONGER THAN IT WAS", "NEW REMARK", "AND ANOTHER");
             if (ErrorCode c = companion_rewrite(s.comp, e, o)) return c;
             if (ErrorCode c = set_ofs(s.qso, 7, o)) return c;
             commit_session(s);
             return err::OK;
         }},
        {"pack",
         [](Session& s, const CheckPaths&) {
             for (std::uint32_t n : {3u, 10u, 40u}) dbf_mark_deleted(s.qso, n);
             commit_session(s);
         },
         [](Session& s, const CheckPaths& p) -> ErrorCode {
             std::vector<std::uint8_t> work(10 * QSO_RECORD_LENGTH);
             if (ErrorCode c = dbf_pack(s.qso, work.data(), work.size())) return c;
             companion_take_count(s.comp, s.qso);
             commit_session(s);
             for (int slot : {0, 1})
                 if (ErrorCode c = rebuild(s, p, slot)) return c;
             return err::OK;
         }},
        {"index build", nullptr, [](Session& s, const CheckPaths& p) { return rebuild(s, p, 0); }},
        {"companion optimise",
         [](Session& s, const CheckPaths&) {
             // Dead space: some entries moved to the end by longer texts.
             for (std::uint32_t n = 2; n <= 20; n += 3) {
                 std::uint32_t o = ofs_of(s.qso, n);
                 companion_rewrite(s.comp, companion_build("MOVED TO THE END OF THE FILE", "X", ""), o);
                 set_ofs(s.qso, n, o);
             }
             commit_session(s);
         },
         [](Session& s, const CheckPaths& p) { return companion_optimise(s.qso, s.comp, p.companion); }},
        {"text import",
         [](Session&, const CheckPaths&) {
             TextFile f;
             text_open(f, "/log/IMPORT.TXT", "w");
             for (const auto& q : synthetic::generate_qsos(3, 77)) {
                 text_write_string(qso_text_line(q.record, &q.entry).c_str(), f);
                 text_write_char(f, '\n');
             }
             text_close(f);
         },
         [](Session&, const CheckPaths& p) -> ErrorCode {
             ConvertConsole console;
             ConvertOutcome o = convert_text_to_table("/log/IMPORT.TXT", p.qso_table, false, console);
             return o.end == ConvertEnd::Done ? err::OK : (o.code != err::OK ? o.code : err::WORK_IO);
         },
         false, true},
        {"delete and pack",
         [](Session& s, const CheckPaths&) {
             for (std::uint32_t n : {2u, 30u, 61u}) dbf_mark_deleted(s.qso, n);
             commit_session(s);
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [](maint::MaintFiles& f) {
                 std::vector<std::uint8_t> work(10242);
                 return maint::pack_deleted_qsos(f, work.data(), work.size());
             });
         }},
        {"date and time sort",
         [](Session& s, const CheckPaths& p) {
             // Reverse the log, so that the sort moves every record.
             std::vector<std::uint8_t> a(QSO_DATA_LENGTH), b(QSO_DATA_LENGTH);
             for (std::uint32_t i = 1, j = s.qso.record_count(); i < j; ++i, --j) {
                 dbf_read(s.qso, i, a.data());
                 dbf_read(s.qso, j, b.data());
                 dbf_write(s.qso, i, b.data());
                 dbf_write(s.qso, j, a.data());
             }
             rebuild_slots(s, p, {0, 1});
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [](maint::MaintFiles& f) { return maint::sort_qsos_by_date_time(f); });
         }},
        {"join", [](Session&, const CheckPaths&) { synthetic::write_log(JOIN_SOURCE, 6, 99); },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [](maint::MaintFiles& f) -> ErrorCode {
                 const CheckPaths src = log_paths(JOIN_SOURCE);
                 DbfTable t;
                 CompanionFile c;
                 if (ErrorCode e = dbf_open(src.qso_table, t, DbfAccess::ReadOnly)) return e;
                 if (ErrorCode e = companion_open(src.companion, c, DbfAccess::ReadOnly)) {
                     dbf_close(t);
                     return e;
                 }
                 maint::JoinRequest r;
                 r.first = 1;
                 r.last = 6;
                 r.check_duplicates = true;
                 const maint::JoinResult out = maint::join_qsos(f, t, c, r);
                 dbf_close(t);
                 companion_close(c);
                 return out.failure;
             });
         },
         true, true},
        {"master sort",
         [](Session& s, const CheckPaths& p) {
             // An added code at the end, out of order.
             std::vector<std::uint8_t> d(s.master.data_length());
             dbf_read(s.master, 3, d.data());
             std::memcpy(d.data(), "000001", 6);
             dbf_append(s.master, d.data());
             rebuild_slots(s, p, {2, 3, 4});
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(
                 s, p, [](maint::MaintFiles& f) { return maint::finish_master_maintenance(f, maint::MASTER_ADDED); });
         }},
        {"master maintenance write",
         [](Session& s, const CheckPaths& p) {
             std::vector<std::uint8_t> d(s.master.data_length());
             dbf_read(s.master, 5, d.data());
             std::memcpy(d.data(), "000002", 6);
             dbf_append(s.master, d.data());
             dbf_mark_deleted(s.master, 7);
             rebuild_slots(s, p, {2, 3, 4});
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [](maint::MaintFiles& f) {
                 return maint::finish_master_maintenance(f, maint::MASTER_ADDED | maint::MASTER_DELETED);
             });
         }},
        {"village merge",
         [](Session& s, const CheckPaths& p) {
             for (std::uint32_t n : {4u, 9u, 20u}) master_write_kind(s.master, n, '8');
             rebuild_slots(s, p, {3, 4});
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [](maint::MaintFiles& f) { return maint::merge_villages(f); });
         }},
        {"QTH transfer",
         [](Session& s, const CheckPaths& p) {
             // Three QSOs with a listed code and no QTH.
             std::vector<std::uint8_t> m(s.master.data_length());
             for (std::uint32_t n : {5u, 17u, 33u}) {
                 dbf_read(s.master, n % s.master.record_count() + 1, m.data());
                 dbf_write_bytes(s.qso, n, m.data(), 1 + qso_ofs::CODE, 6);
                 std::uint32_t o = ofs_of(s.qso, n);
                 companion_rewrite(s.comp, companion_build("", "ONLY A REMARK", ""), o);
                 set_ofs(s.qso, n, o);
             }
             rebuild_slots(s, p, {1});
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [](maint::MaintFiles& f) {
                 maint::TransferResult r;
                 return maint::transfer_qth(f, r);
             });
         }},
        {"restore",
         [](Session&, const CheckPaths&) {
             // A backup of another log.
             std::string bytes;
             for (const auto& q : synthetic::generate_qsos(40, 123)) {
                 std::string line = qso_text_line(q.record, &q.entry);
                 line.resize(200, ' ');
                 bytes += line + "\r\n";
             }
             int e = 0;
             platform::File f =
                 platform::File::open(maint::backup_file_name(BACKUP_DISK, 1), platform::OpenMode::Create, e);
             f.write_at(0, bytes.data(), bytes.size());
             f.close();
         },
         [](Session& s, const CheckPaths& p) {
             return with_maint_files(s, p, [&p](maint::MaintFiles& f) -> ErrorCode {
                 maint::RestoreBuild b;
                 if (ErrorCode c = b.begin(p.qso_table, p.companion)) return c;
                 if (ErrorCode c = restore_code(b.add_file(maint::backup_file_name(BACKUP_DISK, 1), 1))) return c;
                 return b.finish(f);
             });
         }},
        {"backup", nullptr,
         [](Session& s, const CheckPaths&) -> ErrorCode {
             const maint::BackupOutcome o = maint::backup_log(s.qso, s.comp, BACKUP_DISK, 1, 25, 0, {});
             return o.complete ? err::OK : err::DB_WRITE;
         }},
        {"WSJTX reports", nullptr,
         [](Session& s, const CheckPaths&) -> ErrorCode {
             // Three QSOs, the first reported twice as WSJT-X does.
             wsjtx::Feed feed;
             for (int i = 0; i < 3; ++i) {
                 tarnik::testing::WsjtxQso q;
                 q.call = "JH1AB" + std::string(1, static_cast<char>('A' + i));
                 q.mi = 10 * i;
                 const auto d = tarnik::testing::wsjtx_qso_logged(q);
                 feed.take(d.data(), d.size());
                 if (i == 0) {
                     const auto a = tarnik::testing::wsjtx_logged_adif(tarnik::testing::wsjtx_adif_fields(q));
                     feed.take(a.data(), a.size());
                 }
             }
             return feed.register_queued(s.entry_files(), adif::ImportOptions{}, true).size() == 3 ? err::OK
                                                                                                   : err::DB_WRITE;
         },
         true, true},
        {"text import in batches",
         [](Session&, const CheckPaths&) {
             TextFile f;
             text_open(f, "/log/IMPORT.TXT", "w");
             for (const auto& q : synthetic::generate_qsos(10, 78)) {
                 text_write_string(qso_text_line(q.record, &q.entry).c_str(), f);
                 text_write_char(f, '\n');
             }
             text_close(f);
         },
         [](Session&, const CheckPaths& p) -> ErrorCode {
             ConvertConsole console;
             // Four records a batch: three batches, the last one short.
             ConvertOutcome o =
                 convert_text_to_table("/log/IMPORT.TXT", p.qso_table, false, console, 4 * QSO_RECORD_LENGTH);
             return o.end == ConvertEnd::Done ? err::OK : (o.code != err::OK ? o.code : err::WORK_IO);
         },
         false, true},
        {"ADIF import with extension rows", [](Session&, const CheckPaths&) { write_text("/log/IN.ADI", adif_qsos()); },
         [](Session&, const CheckPaths& p) -> ErrorCode {
             adif::ImportSummary s;
             std::string error;
             return adif::import_log("/log/IN.ADI", adif::log_paths(p.qso_table), s, error) && s.imported == 4
                        ? err::OK
                        : err::DB_WRITE;
         },
         false, true},
        {"ADIF confirm", prepare_lotw_report,
         [](Session&, const CheckPaths& p) -> ErrorCode {
             adif::ConfirmSummary s;
             std::string error;
             return adif::confirm_log("/log/REPORT.ADI", adif::log_paths(p.qso_table), adif::ConfirmOptions{}, s,
                                      error) &&
                            s.matched == 3
                        ? err::OK
                        : err::DB_WRITE;
         },
         false, false, true},
        // The report imported instead: its QSOs are duplicates whose LoTW confirmations merge.
        {"ADIF import merging duplicates", prepare_lotw_report,
         [](Session&, const CheckPaths& p) -> ErrorCode {
             adif::ImportSummary s;
             std::string error;
             return adif::import_log("/log/REPORT.ADI", adif::log_paths(p.qso_table), s, error) && s.merged == 3
                        ? err::OK
                        : err::DB_WRITE;
         },
         false, false, true},
    };
    return all;
}

class FaultSweep : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        const PathCase& c = cases()[GetParam()];
        make_log("/log", LOG_QSOS, MASTER_CODES, 8);
        if (c.prepare) {
            Session s;
            s.open(paths_);
            c.prepare(s, paths_);
            s.close();
        }
        ASSERT_TRUE(check_data_folder(paths_).clean()) << check_report_text(check_data_folder(paths_));
        base_ = vfs_.image();
        before_ = read_content(paths_);
        // The operation once without faults: its result and its number of operations.
        if (std::getenv("TARNIK_SWEEP_TRACE")) vfs_.trace = &trace_;
        Outcome o = run(
            c, [] {}, true);
        vfs_.trace = nullptr;
        for (const std::string& line : trace_) std::printf("  %s\n", line.c_str());
        ASSERT_EQ(o.code, err::OK) << c.name;
        for (int k = 0; k <= static_cast<int>(FaultOp::Size); ++k) ops_[k] = o.counts[k];
        mutations_ = o.mutations;
        peak_growth_ = o.peak > o.used_before ? o.peak - o.used_before : 0;
        after_ = read_content(paths_);
        const CheckReport r = check_data_folder(paths_);
        ASSERT_TRUE(r.clean()) << check_report_text(r);
    }

    struct Outcome {
        ErrorCode code = err::OK;
        unsigned counts[8] = {};
        unsigned mutations = 0;
        unsigned failures = 0;
        std::uint64_t used_before = 0, peak = 0;
    };

    // Runs the case on the base picture with arm() setting up faults; close: the session
    // ends through the exit path (else the process dies with the files as they are).
    Outcome run(const PathCase& c, const std::function<void()>& arm, bool close) {
        vfs_.load(base_);
        Outcome o;
        {
            Session s;
            if (c.needs_session) s.open(paths_);
            vfs_.reset_counts();
            o.used_before = vfs_.used_bytes();
            arm();
            try {
                o.code = c.op(s, paths_);
            } catch (const FatalError& e) {
                o.code = e.code();
            }
            for (int k = 0; k <= static_cast<int>(FaultOp::Size); ++k)
                o.counts[k] = vfs_.count(static_cast<FaultOp>(k));
            o.mutations = vfs_.mutations();
            o.failures = vfs_.failures();
            o.peak = vfs_.peak_bytes();
            vfs_.clear_faults();
            vfs_.set_disk_size(0);
            if (close) {
                s.close();
            } else {
                vfs_.restart();  // the handles of the dead process go nowhere
            }
        }
        return o;
    }

    // The folder after the program's start-up: clean, and the log before or after.
    void expect_before_or_after(const std::string& where) {
        const CheckReport r = start_up_repair(paths_);
        if (r.errors() != 0) {
            problems_.push_back(where + ": after repair: " + check_report_text(r));
            return;
        }
        const LogContent now = read_content(paths_);
        if (now == before_ || now == after_) return;
        if (cases()[GetParam()].stepwise && now.master == before_.master && now.qsos.size() > before_.qsos.size() &&
            now.qsos.size() < after_.qsos.size() && std::equal(now.qsos.begin(), now.qsos.end(), after_.qsos.begin()))
            return;  // the records before the failing one
        if (cases()[GetParam()].per_qso && now.master == before_.master && now.qsos.size() == after_.qsos.size()) {
            bool each = true;
            for (std::size_t i = 0; i < now.qsos.size() && each; ++i) {
                const LoggedQso &n = now.qsos[i], &b = before_.qsos[i], &a = after_.qsos[i];
                each = (n.data == b.data || n.data == a.data) && n.texts == a.texts &&
                       (n.extension == b.extension || n.extension == a.extension);
            }
            if (each) return;
        }
        problems_.push_back(where + ": the log is neither as before nor as after");
    }

    void report(const char* sweep, unsigned points) {
        std::printf("[ sweep    ] %s / %s: %u failure points\n", cases()[GetParam()].name, sweep, points);
        for (std::size_t i = 0; i < problems_.size() && i < 15; ++i) ADD_FAILURE() << problems_[i];
        if (problems_.size() > 15) ADD_FAILURE() << problems_.size() << " problems in all";
    }

    FaultVfs vfs_;
    platform::ScopedVfs scoped_{vfs_};
    CheckPaths paths_ = log_paths();
    FaultVfs::FileImage base_;
    LogContent before_, after_;
    unsigned ops_[8] = {};
    unsigned mutations_ = 0;
    std::uint64_t peak_growth_ = 0;  // the most the operation's files grew by at any moment
    std::vector<std::string> problems_;
    std::vector<std::string> trace_;
};

// Indexed by the value of the enumerator, so the order has to follow that of FaultOp.
const char* op_name(FaultOp k) {
    static const char* names[] = {"read", "write", "sync", "truncate", "rename", "remove", "open", "size"};
    return names[static_cast<int>(k)];
}

// Tries each operation of the faultless run as the point of failure. Writes get three variants and
// the other kinds two, so a run with 10 writes and 5 other operations gives 40 points.
TEST_P(FaultSweep, AnInjectedFailureAtEveryOperation) {
    const PathCase& c = cases()[GetParam()];
    unsigned points = 0;
    for (int k = 0; k <= static_cast<int>(FaultOp::Size); ++k) {
        const FaultOp op = static_cast<FaultOp>(k);
        for (unsigned i = 1; i <= ops_[k]; ++i) {
            // Once, with the session closed normally afterwards; from then on (the disk is
            // gone), the process ending with the files as they are; a write that stops
            // half-way through its bytes, like a full disk.
            struct Variant {
                const char* name;
                bool persistent;
                bool close;
                std::size_t partial;
            } variants[] = {{"once", false, true, 0}, {"from then on", true, false, 0}, {"short", false, true, 7}};
            for (const Variant& v : variants) {
                if (v.partial && op != FaultOp::Write) continue;
                ++points;
                char where[160];
                std::snprintf(where, sizeof where, "%s %u of %u %s", op_name(op), i, ops_[k], v.name);
                const Outcome o = run(
                    c, [&] { vfs_.fail(op, i, EIO, v.persistent, v.partial); }, v.close);
                if (o.failures == 0) continue;  // the operation took another way
                if (o.code == err::OK) {
                    // Reported as success: then nothing may be lost.
                    const CheckReport r = check_data_folder(paths_);
                    if (v.close && r.errors() != 0)
                        problems_.push_back(std::string(where) + ": success reported, but " + check_report_text(r));
                    else if (v.close && read_content(paths_) != after_)
                        problems_.push_back(std::string(where) + ": success reported, but the log differs");
                } else if (!is_io_code(o.code)) {
                    problems_.push_back(std::string(where) + ": code " + std::to_string(o.code));
                }
                expect_before_or_after(where);
            }
        }
    }
    report("injected failures", points);
}

// Crashes at each change the faultless run made, once for each model, so 20 changes give 60
// points. The files are then judged as the next start-up leaves them.
TEST_P(FaultSweep, ACrashAtEveryChangeToTheFiles) {
    const PathCase& c = cases()[GetParam()];
    // The first model keeps the changes made before the crash point, the second also keeps the
    // part of the broken write that lies before a sector boundary, and the third keeps only what
    // had been synced.
    struct Model {
        const char* name;
        CrashModel model;
        TornWrite torn;
    } models[] = {{"killed", CrashModel::ProcessKill, TornWrite::None},
                  {"killed in a write", CrashModel::ProcessKill, TornWrite::Sector},
                  {"power lost", CrashModel::PowerLoss, TornWrite::None}};
    unsigned points = 0;
    for (const Model& m : models) {
        for (unsigned i = 1; i <= mutations_; ++i) {
            ++points;
            run(
                c, [&] { vfs_.crash_at(i, m.model, m.torn); }, false);
            char where[160];
            std::snprintf(where, sizeof where, "%s at change %u of %u", m.name, i, mutations_);
            expect_before_or_after(where);
        }
    }
    report("crashes", points);
}

// Whole lines only in the backup files on the disk.
bool backup_files_whole(FaultVfs& vfs) {
    for (const std::string& name : vfs.names()) {
        if (name.rfind(std::string(BACKUP_DISK) + "/", 0) != 0) continue;
        std::vector<std::uint8_t> bytes;
        vfs.get(name, bytes);
        if (bytes.size() % maint::BACKUP_LINE_LENGTH != 0) return false;
    }
    return true;
}

// The disk fills up at every size from what the files hold before the operation to what they
// need at its peak: the operation reports the failure (or has the room), no output ends
// inside a line, and after the program's start-up (the disk emptied) the log is as before or
// as after.
TEST_P(FaultSweep, AFullDiskAtEverySize) {
    const PathCase& c = cases()[GetParam()];
    unsigned points = 0, full = 0;
    const std::uint64_t step = std::max<std::uint64_t>(1, peak_growth_ / 150);
    for (std::uint64_t room = 0; room < peak_growth_; room += step) {
        ++points;
        char where[160];
        std::snprintf(where, sizeof where, "%llu of %llu bytes free", static_cast<unsigned long long>(room),
                      static_cast<unsigned long long>(peak_growth_));
        const Outcome o = run(
            c, [&] { vfs_.set_disk_size(vfs_.used_bytes() + room); }, true);
        full += o.failures;
        if (o.failures > 0 && o.code == err::OK && read_content(paths_) != after_)
            problems_.push_back(std::string(where) + ": success reported, but the log differs");
        if (o.code != err::OK && !is_io_code(o.code) && o.code != err::NO_WORK_SPACE)
            problems_.push_back(std::string(where) + ": code " + std::to_string(o.code));
        if (!backup_files_whole(vfs_)) problems_.push_back(std::string(where) + ": a backup file ends inside a line");
        expect_before_or_after(where);
    }
    std::printf("[ sweep    ] %s / full disk: %u sizes, %u writes cut short\n", c.name, points, full);
    report("full disk", points);
}

INSTANTIATE_TEST_SUITE_P(WritingPaths, FaultSweep, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "delete and pack" becomes delete_and_pack.
                             std::string n = cases()[info.param].name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// ---- Outputs ----------------------------------------------------------------------------------
// Every writer of an output (tarnik_adif export, the text conversion, the list files, the Wkd/Cfm
// list, the map) under the same faults and crashes, over an earlier output of the same name:
// afterwards the file is the earlier output or the whole new one, never a torn one, and a
// failure is reported as one.

constexpr const char* EARLIER_OUTPUT = "an earlier output\r\n";

struct OutputCase {
    const char* name;
    std::string target;
    std::function<int()> op;  // 0, or non-zero when it reports a failure
    // What differs from run to run (a time stamp) made equal.
    std::function<std::string(std::string)> steady = [](std::string s) { return s; };
    // The inputs it needs besides the log.
    std::function<void()> prepare = [] {};
    // A print job: what the operator is told of a failure (sink_message) names the file, and a
    // full disk as such.
    bool print_job = false;
};

class ReplaceAnyway final : public ConvertConsole {
public:
    bool replace_allowed(const std::string&) override { return true; }
};

// A file written through the Vfs in force.
void put_file(const std::string& path, const std::string& bytes) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::Create, e);
    f.write_at(0, bytes.data(), bytes.size());
    f.close();
}

// What the last print job's sink said.
std::string sink_message;

// A job of n lines of a list, as the printer family's bytes.
std::string job_lines(int n) {
    std::string job;
    for (int i = 0; i < n; ++i)
        job += printer_text_bytes(PRINTER_ESCP, 0, "LINE " + std::to_string(i) + " JA1ABC") + "\r\n";
    return job;
}

// The PDF's dates made equal (cairo writes the moment of the rendering).
std::string steady_pdf(std::string s) {
    for (const char* key : {"/CreationDate (D:", "/ModDate (D:"})
        for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1))
            for (std::size_t i = at + std::strlen(key); i < s.size() && s[i] != ')'; ++i) s[i] = '0';
    return s;
}

int print_outcome(const platform::SinkResult& r) {
    sink_message = r.message;
    return r.ok ? 0 : 1;
}

std::string text_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "LINE " + std::to_string(i) + " OF A LIST THAT NEEDS SEVERAL WRITES ........\r\n";
    return s;
}

const std::vector<OutputCase>& output_cases() {
    static const std::vector<OutputCase> all = {
        {"ADIF export", "/out/LOG.ADI",
         [] {
             adif::ExportSummary s;
             std::string error;
             return adif::export_log(adif::log_paths("/log/TARNIK.DBS"), "/out/LOG.ADI", 0, 0, s, error,
                                     [](const std::string&) { return true; })
                        ? 0
                        : 1;
         },
         [](std::string s) {
             const std::size_t at = s.find("<CREATED_TIMESTAMP:15>");
             if (at != std::string::npos) s.replace(at + 22, 15, 15, '0');
             return s;
         }},
        {"text export", "/out/LOG.TXT",
         [] {
             ReplaceAnyway console;
             return convert_table_to_text("/log/TARNIK.DBS", "/out/LOG.TXT", false, "", console).end == ConvertEnd::Done
                        ? 0
                        : 1;
         }},
        {"list file", "/out/LOGLST.TXT",
         [] {
             platform::OutputFile out;
             if (const int e = out.open("/out/LOGLST.TXT")) return e;
             const std::string lines = text_lines(3000);
             for (std::size_t at = 0; at < lines.size(); at += 50000)
                 out.write(std::string_view(lines).substr(at, 50000));
             return out.commit();
         }},
        {"Wkd/Cfm list file", "/out/WKDLST.TXT",
         [] {
             TextOutputFile out;
             if (const int e = out.open("/out/WKDLST.TXT")) return e;
             const std::string lines = text_lines(3000);
             text_write_string(lines.c_str(), out.text);
             return out.commit();
         }},
        {"E key cache", "/ref/ESET.IDX",
         [] {
             ReferenceData refs;
             reference_reset(refs);
             const ErrorCode c = reference_load(refs, REFERENCE_SLOT_E, "/ref/ESET.DAT");
             reference_reset(refs);
             return c == err::OK ? 0 : 1;
         },
         [](std::string s) { return s; }, [] { put_file("/ref/ESET.DAT", reflists::plain_e_file(3000)); }},
        {"V table", "/ref/VSET.IDB",
         [] {
             ReferenceData refs;
             reference_reset(refs);
             ErrorCode c = err::OK;
             try {
                 c = reference_load(refs, REFERENCE_SLOT_V, "/ref/VSET.TXT");
             } catch (const FatalError& e) {
                 c = e.code();
             }
             reference_reset(refs);
             return c == err::OK ? 0 : 1;
         },
         [](std::string s) { return s; },
         [] {
             std::string list = "1CLUB ROSTER\r\n";
             for (int i = 0; i < 400; ++i)
                 list += "'" + reflists::call_for(static_cast<std::uint64_t>(i)) + reflists::name_for(i) +
                         reflists::code_for(i) + "QTH\r\n";
             put_file("/ref/VSET.TXT", list);
         }},
        {"log list LOGLST", "/out/LOGLST.TXT",
         [] {
             try {
                 LogListDefinition def;
                 if (!parse_log_list_definition("/log/LOG.CFG", def)) return 1;
                 Session s;
                 s.open(log_paths());
                 platform::OutputFile out;
                 int e = out.open("/out/LOGLST.TXT");
                 if (e == 0) {
                     LogListEngine engine(def, ListTarget{nullptr, {}, &out}, 20);
                     list_range(engine, s.qso, s.comp, 1, s.qso.record_count());
                     e = out.commit();
                 }
                 s.close();
                 return e;
             } catch (const std::runtime_error&) {
                 return 1;  // the log could not be read
             }
         },
         [](std::string s) { return s; },
         [] { put_file("/log/LOG.CFG", "1\r\nLOG LIST\r\nB\r\n!n !c  !d !M\r\nE\r\n- end -\r\n"); }},
        {"PDF print job", "/out/JOB.PDF",
         [] {
             Paper a4;
             parse_paper("a4", a4);
             PdfSink sink("/out/JOB.PDF", PRINTER_ESCP, a4);
             PrintJob job(sink);
             job.put(job_lines(150));
             return print_outcome(job.finish());
         },
         steady_pdf, [] {}, true},
        {"spooled job to a file", "/out/PRN.OUT",
         [] {
             platform::FileSink sink("/out/PRN.OUT");
             PrintJob job(sink);
             job.put(job_lines(3000));
             return print_outcome(job.finish());
         },
         [](std::string s) { return s; }, [] {}, true},
        {"map", "/out/GLMAP.PNG",
         [] {
             const WorkedSquares squares = {{"PM95", SquareState::Confirmed}, {"QM05", SquareState::Worked}};
             return write_locator_map(squares, "/out/GLMAP.PNG", MapFormat::Png, "Worked grid squares") ? 0 : 1;
         }},
    };
    return all;
}

class OutputSweep : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        const OutputCase& c = output_cases()[GetParam()];
        make_log("/log", LOG_QSOS, MASTER_CODES, 8);
        c.prepare();
        vfs_.put(c.target, std::vector<std::uint8_t>(EARLIER_OUTPUT, EARLIER_OUTPUT + std::strlen(EARLIER_OUTPUT)));
        base_ = vfs_.image();
        vfs_.load(base_);
        const std::uint64_t used = vfs_.used_bytes();
        const Outcome o = run([] {}, true);
        ASSERT_EQ(o.code, 0) << c.name;
        peak_growth_ = o.peak > used ? o.peak - used : 0;
        for (int k = 0; k <= static_cast<int>(FaultOp::Size); ++k) ops_[k] = o.counts[k];
        mutations_ = o.mutations;
        after_ = target_now();
        ASSERT_NE(after_, EARLIER_OUTPUT);
    }

    struct Outcome {
        int code = 0;
        unsigned counts[8] = {};
        unsigned mutations = 0;
        unsigned failures = 0;
        std::uint64_t peak = 0;
    };

    Outcome run(const std::function<void()>& arm, bool close) {
        vfs_.load(base_);
        Outcome o;
        vfs_.reset_counts();
        sink_message.clear();
        arm();
        try {
            o.code = output_cases()[GetParam()].op();
        } catch (const FatalError& e) {
            o.code = e.code() != 0 ? e.code() : 1;
        }
        for (int k = 0; k <= static_cast<int>(FaultOp::Size); ++k) o.counts[k] = vfs_.count(static_cast<FaultOp>(k));
        o.mutations = vfs_.mutations();
        o.failures = vfs_.failures();
        o.peak = vfs_.peak_bytes();
        vfs_.clear_faults();
        vfs_.set_disk_size(0);
        if (!close) vfs_.restart();
        return o;
    }

    std::string target_now() {
        std::vector<std::uint8_t> b;
        if (!vfs_.get(output_cases()[GetParam()].target, b)) return "(missing)";
        return output_cases()[GetParam()].steady(std::string(b.begin(), b.end()));
    }

    // The files beside the target that are not the target itself (a temporary left behind).
    bool temporary_left() {
        const std::string& target = output_cases()[GetParam()].target;
        std::vector<std::string> names;
        vfs_.list_folder(platform::folder_of(target), names);
        const std::string base = platform::base_name(target);
        for (const std::string& n : names)
            if (n != base && n.rfind(base, 0) == 0) return true;
        return false;
    }

    // input: a fault in opening, sizing or reading an input. A record or a companion entry that cannot
    // be read gives blanks where the operator is told so, and the rest of a damaged log is still
    // saved: the output then differs from the one without faults (it was written whole all the
    // same, which the faults of the output's own writes check), so only no temporary may stay.
    void expect_old_or_new(const std::string& where, int code, bool closed, bool input = false) {
        const std::string now = target_now();
        if (input) {
            if (closed && temporary_left()) problems_.push_back(where + ": a temporary was left beside the output");
            return;
        }
        if (now != EARLIER_OUTPUT && now != after_) problems_.push_back(where + ": the output is torn or missing");
        else if (code != 0 && now != EARLIER_OUTPUT && closed)
            problems_.push_back(where + ": a failure reported, yet the new output took the name");
        else if (code == 0 && closed && now != after_)
            problems_.push_back(where + ": success reported, but the earlier output is still there");
        if (closed && temporary_left()) problems_.push_back(where + ": a temporary was left beside the output");
    }

    void report(const char* sweep, unsigned points) {
        std::printf("[ sweep    ] %s / %s: %u failure points\n", output_cases()[GetParam()].name, sweep, points);
        for (std::size_t i = 0; i < problems_.size() && i < 15; ++i) ADD_FAILURE() << problems_[i];
        if (problems_.size() > 15) ADD_FAILURE() << problems_.size() << " problems in all";
    }

    FaultVfs vfs_;
    platform::ScopedVfs scoped_{vfs_};
    testing::HeadlessConsole console_;  // what the reference loads show
    FaultVfs::FileImage base_;
    std::string after_;
    unsigned ops_[8] = {};
    unsigned mutations_ = 0;
    std::uint64_t peak_growth_ = 0;  // the most the files grew by at any moment of the output
    std::vector<std::string> problems_;
};

TEST_P(OutputSweep, AnInjectedFailureAtEveryOperation) {
    unsigned points = 0;
    for (int k = 0; k <= static_cast<int>(FaultOp::Size); ++k) {
        const FaultOp op = static_cast<FaultOp>(k);
        for (unsigned i = 1; i <= ops_[k]; ++i) {
            for (const bool persistent : {false, true}) {
                for (const std::size_t partial : {std::size_t{0}, std::size_t{7}}) {
                    if (partial && (op != FaultOp::Write || persistent)) continue;
                    ++points;
                    char where[160];
                    std::snprintf(where, sizeof where, "%s %u of %u%s%s", op_name(op), i, ops_[k],
                                  persistent ? " from then on" : "", partial ? " short" : "");
                    const Outcome o = run([&] { vfs_.fail(op, i, EIO, persistent, partial); }, !persistent);
                    if (o.failures == 0) continue;
                    expect_old_or_new(where, o.code, !persistent,
                                      op == FaultOp::Read || op == FaultOp::Open || op == FaultOp::Size);
                }
            }
        }
    }
    report("injected failures", points);
}

TEST_P(OutputSweep, ACrashAtEveryChangeToTheFiles) {
    struct Model {
        const char* name;
        CrashModel model;
        TornWrite torn;
    } models[] = {{"killed", CrashModel::ProcessKill, TornWrite::None},
                  {"killed in a write", CrashModel::ProcessKill, TornWrite::Sector},
                  {"power lost", CrashModel::PowerLoss, TornWrite::None}};
    unsigned points = 0;
    for (const Model& m : models) {
        for (unsigned i = 1; i <= mutations_; ++i) {
            ++points;
            run([&] { vfs_.crash_at(i, m.model, m.torn); }, false);
            char where[160];
            std::snprintf(where, sizeof where, "%s at change %u of %u", m.name, i, mutations_);
            expect_old_or_new(where, 1, false);
        }
    }
    report("crashes", points);
}

// The disk fills up at every size from nothing free to what the output needs at its peak: the
// earlier output or the whole new one, no temporary, a failure reported as one; a print job's
// message names the file and says that the disk is full.
TEST_P(OutputSweep, AFullDiskAtEverySize) {
    const OutputCase& c = output_cases()[GetParam()];
    ASSERT_GT(peak_growth_, 0u);
    unsigned points = 0, full = 0;
    const std::uint64_t step = std::max<std::uint64_t>(1, peak_growth_ / 150);
    const std::u8string disk_full = u8"ディスクがいっぱいです";
    const std::string full_text(disk_full.begin(), disk_full.end());
    for (std::uint64_t room = 0; room < peak_growth_; room += step) {
        ++points;
        char where[160];
        std::snprintf(where, sizeof where, "%llu of %llu bytes free", static_cast<unsigned long long>(room),
                      static_cast<unsigned long long>(peak_growth_));
        const Outcome o = run([&] { vfs_.set_disk_size(vfs_.used_bytes() + room); }, true);
        full += o.failures;
        if (o.failures > 0 && o.code == 0) problems_.push_back(std::string(where) + ": the full disk went unreported");
        expect_old_or_new(where, o.code, true);
        if (c.print_job && o.code != 0 &&
            (sink_message.find(c.target) == std::string::npos || sink_message.find(full_text) == std::string::npos))
            problems_.push_back(std::string(where) + ": the message is \"" + sink_message + "\"");
    }
    std::printf("[ sweep    ] %s / full disk: %u sizes, %u writes cut short\n", c.name, points, full);
    report("full disk", points);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputSweep, ::testing::Range<std::size_t>(0, output_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string n = output_cases()[info.param].name;
                             for (char& ch : n)
                                 if (ch == ' ' || ch == '/') ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace tarnik::harness
