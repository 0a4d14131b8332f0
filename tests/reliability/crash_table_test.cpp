// The crash loop over one table of writers: each row's operation runs in a child process on
// a real data folder and is killed (SIGKILL) just before a change to the files chosen at
// random among the changes the whole operation makes, so that every kill lands inside it.
// After each kill the program starts up on the folder (answering "y" to its repairs); then the
// checker finds nothing and the log is as before the operation or as after it (for the
// writers that commit QSO by QSO or batch by batch: the log before and a prefix of what the
// operation adds). The figures of every row are printed.
#include "harness_support.h"

#include "awards/wkd_cfm_marks.h"
#include "db/convert.h"
#include "db/convert_export.h"
#include "db/index_build.h"
#include "db/le_bytes.h"
#include "db/master_record.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "db/text_file.h"
#include "entry/registration.h"
#include "exchange/adif_log.h"
#include "maint/backup_ops.h"
#include "maint/master_ops.h"
#include "maint/qso_ops.h"
#include "platform/output_file.h"
#include "print/log_list.h"
#include "print/log_list_screen.h"
#include "print/print_job.h"
#include "qsl/qsl_run.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>

namespace tarnik::harness {
namespace {

// Several rows name fixed record numbers (the pack row goes up to 119, the issued marks up to
// 110), so the log must not get smaller than the highest of them.
constexpr std::size_t LOG_QSOS = 120;
// The test makes two rounds more than this. Rounds 0 and 1 kill at the first and the last change,
// rounds 2 to 19 at random changes, and the two extra ones are not killed.
constexpr int KILLED_ROUNDS = 20;

// Prefix: the log before and a prefix of what the operation adds. Marks: every QSO as before
// or as after, the changed ones a prefix of those the operation changes (in record order).
enum class Expect { BeforeOrAfter, Prefix, LogUnchanged, Converges, Marks };

// One writer and what must hold after it is killed. The rows fill this struct by position, so a
// new field belongs at the end with a default, or every row has to be gone through. prepare, extra
// and at_end run in the test's own process; op runs in the child.
struct Row {
    // Printed with the figures and, with other characters than letters and digits turned into '_',
    // used as the test's name. Two rows must still differ after that change, as test names have to
    // be unique.
    const char* name;
    // Once on the fresh folder, before its picture is taken.
    std::function<void(const std::string& dir, const CheckPaths& p)> prepare;
    // The operation in the child; 0 when it ended well.
    std::function<int(const std::string& dir, const CheckPaths& p)> op;
    // The strictest rule for a changing log is the default: a row that names none may leave the
    // log only wholly old or wholly new, never partly done.
    Expect expect = Expect::BeforeOrAfter;
    // More checks after start-up (empty: none); a text when something is wrong.
    std::function<std::string(const std::string& dir, const CheckPaths& p)> extra = {};
    // An output the operation writes in the log's folder over an earlier one: after every
    // round it is the earlier one or the whole new one, and no temporary is left beside it.
    const char* output = nullptr;
    // What differs from run to run in the output (a time stamp) made equal.
    std::function<std::string(std::string)> steady = [](std::string s) { return s; };
    // Once after the last round (empty: none); a text when something is wrong.
    std::function<std::string(const std::string& dir)> at_end = {};
};

// This text is compared after it has gone through the row's steady function, so no steady function
// may alter it. It must also differ from whatever the operation writes, which the test asserts on
// the whole run.
constexpr const char* EARLIER_OUTPUT = "THE LAST EXPORT\r\n";

// Runs one maintenance step as a child's operation: the session is open only for the step and is
// closed before the result is turned into an exit code. Any error code becomes 5, which fails the
// row at its unkilled runs.
int with_maint(const CheckPaths& p, const std::function<ErrorCode(maint::MaintFiles&)>& f) {
    Session s;
    s.open(p);
    const ErrorCode c = with_maint_files(s, p, f);
    s.close();
    return c == err::OK ? 0 : 5;
}

// Writes n generated QSOs as the text the importer reads, one line for each QSO with its companion
// texts, ended by a bare line feed.
void write_import_text(const std::string& path, std::size_t n, std::uint64_t seed) {
    TextFile f;
    text_open(f, path, "w");
    for (const auto& q : synthetic::generate_qsos(n, seed)) {
        text_write_string(qso_text_line(q.record, &q.entry).c_str(), f);
        text_write_char(f, '\n');
    }
    text_close(f);
}

// Turns the QSO table round in place, so that the sort has work to do. The records are swapped
// from both ends towards the middle, and the QSO indexes are then built anew from the closed
// table.
void reverse_records(const CheckPaths& p) {
    Session s;
    s.open(p);
    std::vector<std::uint8_t> a(QSO_DATA_LENGTH), b(QSO_DATA_LENGTH);
    // With 120 records the pairs are 1 and 120, 2 and 119, down to 60 and 61. An odd middle record
    // stays where it is, and an empty table gives j = 0 and no pass at all.
    for (std::uint32_t i = 1, j = s.qso.record_count(); i < j; ++i, --j) {
        dbf_read(s.qso, i, a.data());
        dbf_read(s.qso, j, b.data());
        dbf_write(s.qso, i, b.data());
        dbf_write(s.qso, j, a.data());
    }
    commit_session(s);
    s.close();
    // Indexes 0 and 1 belong to the QSO table. After the swaps a record number stands for another
    // QSO, so the old entries would point to the wrong records.
    for (int k : {0, 1}) build_index(p.qso_table, STANDARD_INDEXES[k].expression, p.index[k]);
}

void rebuild_master_indexes(const CheckPaths& p) {
    // Indexes 2, 3 and 4 belong to the master table. Preparations that write to the master
    // directly call this afterwards, so that the folder check before the picture finds no stale
    // index.
    for (int k : {2, 3, 4}) build_index(p.master, STANDARD_INDEXES[k].expression, p.index[k]);
}

// The whole file as a string, ready for comparing. A file that cannot be read gives an empty
// string, just as an empty file does.
std::string bytes_of(const std::string& path) {
    std::vector<std::uint8_t> b;
    if (platform::read_whole_file(path, b) != 0) return {};
    return std::string(b.begin(), b.end());
}

// The PDF's dates made equal (cairo writes the moment of the rendering).
std::string steady_pdf(std::string s) {
    // Each character between the key and the closing bracket becomes '0', signs included, and the
    // length stays: "(D:12+01)" turns into "(D:00000)". The search goes on one place after the
    // last hit, so repeated dates are covered too. A text without the keys comes back unchanged.
    for (const char* key : {"/CreationDate (D:", "/ModDate (D:"})
        for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1))
            for (std::size_t i = at + std::strlen(key); i < s.size() && s[i] != ')'; ++i) s[i] = '0';
    return s;
}

// Tells a finished PDF by its two ends: the header at byte 0 and the end mark within the last 16
// bytes. The size test keeps the unsigned subtraction from wrapping round on a shorter file, which
// is searched from its start.
bool whole_pdf(const std::string& s) {
    return s.rfind("%PDF-", 0) == 0 && s.find("%%EOF", s.size() > 16 ? s.size() - 16 : 0) != std::string::npos;
}

// A job of n lines of a list, as the printer family's bytes.
std::string job_lines(int n) {
    // Each line carries its own number, so no two lines of the job are alike and a lost or
    // repeated piece changes the bytes.
    std::string job;
    for (int i = 0; i < n; ++i)
        job += printer_text_bytes(PRINTER_ESCP, 0, "LINE " + std::to_string(i) + " JA1ABC") + "\r\n";
    return job;
}

// Sends the lines through a print job into the sink given by the caller. The result is known only
// from finish(); a job that did not end well becomes exit code 6.
int print_job_to(platform::PrinterSink& sink, int lines) {
    PrintJob job(sink);
    job.put(job_lines(lines));
    return job.finish().ok ? 0 : 6;
}

Paper a4_paper() {
    Paper a4;
    parse_paper("a4", a4);
    return a4;
}

// The table is built on the first call and then shared by the suite's registration, the test names
// and the tests. The tests know a row by its index, which also seeds the random kill points, so a
// row put in the middle shifts the points of those after it.
const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"registration", nullptr,
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             // The QSOs are stored one by one, so a kill may leave any number of the 25: with 120
             // QSOs before, the row accepts 120 to 145, provided they are the first ones in order.
             for (auto q : synthetic::generate_qsos(25, 501)) store_new_qso(s.entry_files(), q.record, q.entry, true);
             s.close();
             return 0;
         },
         Expect::Prefix},
        {"text import (-s)",
         [](const std::string& dir, const CheckPaths&) { write_import_text(dir + "/IMPORT.TXT", 60, 502); },
         [](const std::string& dir, const CheckPaths& p) {
             ConvertConsole console;
             // The last argument is the size of 16 records, against 60 QSOs in the file. Any end
             // other than Done counts as a failed operation.
             const ConvertOutcome o =
                 convert_text_to_table(dir + "/IMPORT.TXT", p.qso_table, false, console, 16 * QSO_RECORD_LENGTH);
             return o.end == ConvertEnd::Done ? 0 : 4;
         },
         Expect::Prefix},
        {"text import, K3 lines (-sK)",
         [](const std::string& dir, const CheckPaths&) {
             // As write_import_text, but with the K3 form of the line; the operation passes true
             // to the converter to match it.
             TextFile f;
             text_open(f, dir + "/IMPORT.K3", "w");
             for (const auto& q : synthetic::generate_qsos(60, 506)) {
                 text_write_string(qso_k3_line(q.record, &q.entry).c_str(), f);
                 text_write_char(f, '\n');
             }
             text_close(f);
         },
         [](const std::string& dir, const CheckPaths& p) {
             ConvertConsole console;
             const ConvertOutcome o =
                 convert_text_to_table(dir + "/IMPORT.K3", p.qso_table, true, console, 16 * QSO_RECORD_LENGTH);
             return o.end == ConvertEnd::Done ? 0 : 4;
         },
         Expect::Prefix},
        {"ADIF import",
         [](const std::string& dir, const CheckPaths&) {
             // The input is made from a second log of 80 QSOs in a subfolder, exported to ADIF.
             // The import therefore reads what the program's own exporter writes.
             const std::string src = dir + "/other";
             ::mkdir(src.c_str(), 0700);
             synthetic::write_log(src, 80, 503);
             adif::ExportSummary ex;
             std::string error;
             adif::export_log(adif::log_paths(src + "/TARNIK.DBS"), dir + "/IN.ADI", 0, 0, ex, error);
         },
         [](const std::string& dir, const CheckPaths& p) {
             adif::ImportSummary s;
             std::string error;
             return adif::import_log(dir + "/IN.ADI", adif::log_paths(p.qso_table), s, error) ? 0 : 4;
         },
         Expect::Prefix},
        {"date and time sort", [](const std::string&, const CheckPaths& p) { reverse_records(p); },
         [](const std::string&, const CheckPaths& p) {
             // The records are reversed beforehand because the test demands that the whole run
             // changes the log: sorting a log already in order would leave it equal and fail that
             // check.
             return with_maint(p, [](maint::MaintFiles& f) { return maint::sort_qsos_by_date_time(f); });
         }},
        {"join",
         [](const std::string& dir, const CheckPaths&) {
             const std::string src = dir + "/disk";
             ::mkdir(src.c_str(), 0700);
             synthetic::write_log(src, 40, 504);
         },
         [](const std::string& dir, const CheckPaths& p) {
             // The source log is opened read-only inside the operation, next to the maintenance
             // files of the log being extended. A source that does not open is reported as
             // CANNOT_OPEN and so ends as exit code 5, like a failure of the join itself.
             return with_maint(p, [&](maint::MaintFiles& f) -> ErrorCode {
                 const CheckPaths sp = log_paths(dir + "/disk");
                 DbfTable t;
                 CompanionFile comp;
                 if (dbf_open(sp.qso_table, t, DbfAccess::ReadOnly) != err::OK ||
                     companion_open(sp.companion, comp, DbfAccess::ReadOnly) != err::OK)
                     return err::CANNOT_OPEN;
                 maint::JoinRequest r;
                 // As many QSOs as the preparation wrote into the source log; the two numbers have
                 // to be changed together.
                 r.last = 40;
                 r.check_duplicates = true;
                 return maint::join_qsos(f, t, comp, r).failure;
             });
         },
         Expect::Prefix},
        {"delete and pack", nullptr,
         [](const std::string&, const CheckPaths& p) {
             return with_maint(p, [](maint::MaintFiles& f) {
                 std::vector<std::uint8_t> work(10242);
                 // The record numbers cover a single record, two neighbours (50 and 51) and the
                 // last but one of the 120. After a kill the log has all four or none of them; a
                 // partly packed table fails the row.
                 return maint::pack_deleted_qsos(f, work.data(), work.size(), {3, 50, 51, 119});
             });
         }},
        {"restore",
         [](const std::string& dir, const CheckPaths&) {
             const std::string bak = dir + "/bak";
             ::mkdir(bak.c_str(), 0700);
             std::string bytes;
             // The backup file is built by hand: each text line is padded with blanks, or cut, to
             // 200 characters and ended by CR LF. 70 QSOs thus make 70 * 202 = 14140 bytes, with
             // every line at a fixed place.
             for (const auto& q : synthetic::generate_qsos(70, 505)) {
                 std::string line = qso_text_line(q.record, &q.entry);
                 line.resize(200, ' ');
                 bytes += line + "\r\n";
             }
             int e = 0;
             platform::File f = platform::File::open(maint::backup_file_name(bak, 1), platform::OpenMode::Create, e);
             f.write_at(0, bytes.data(), bytes.size());
             f.close();
         },
         [](const std::string& dir, const CheckPaths& p) {
             return with_maint(p, [&](maint::MaintFiles& f) -> ErrorCode {
                 maint::RestoreBuild b;
                 // The restore goes in three steps that must keep this order: begin on the log's
                 // paths, add the backup file, then finish with the open maintenance files. Since
                 // the row allows only before or after, a log with part of the backup's QSOs in it
                 // is an error.
                 if (ErrorCode c = b.begin(p.qso_table, p.companion)) return c;
                 if (b.add_file(maint::backup_file_name(dir + "/bak", 1), 1) != maint::RestoreBuild::FileResult::Added)
                     return err::DB_WRITE;
                 return b.finish(f);
             });
         }},
        {"backup at exit",
         [](const std::string& dir, const CheckPaths& p) {
             // An earlier backup of the first 40 QSOs: the new one rewrites and extends it.
             ::mkdir((dir + "/bak").c_str(), 0700);
             Session s;
             s.open(p);
             std::string bytes;
             char line[maint::BACKUP_LINE_LENGTH];
             for (std::uint32_t n = 1; n <= 40; ++n) {
                 maint::backup_line(s.qso, s.comp, n, line);
                 // The length is given explicitly, as the line is a fixed number of bytes and not
                 // a C string ended by a zero.
                 bytes.append(line, sizeof line);
             }
             s.close();
             int e = 0;
             platform::File f =
                 platform::File::open(maint::backup_file_name(dir + "/bak", 1), platform::OpenMode::Create, e);
             f.write_at(0, bytes.data(), bytes.size());
             f.close();
         },
         [](const std::string& dir, const CheckPaths& p) {
             Session s;
             s.open(p);
             // The exit code depends on the outcome's complete flag, so a backup that stopped
             // early does not pass as a whole run.
             const maint::BackupOutcome o = maint::backup_log(s.qso, s.comp, dir + "/bak", 20, 7, 0, {});
             s.close();
             return o.complete ? 0 : 4;
         },
         Expect::LogUnchanged,
         [](const std::string& dir, const CheckPaths& p) -> std::string {
             // Whole lines only, each the line of its QSO.
             const std::string bak = bytes_of(maint::backup_file_name(dir + "/bak", 1));
             if (bak.size() % maint::BACKUP_LINE_LENGTH != 0) return "a backup file ends inside a line";
             Session s;
             s.open(p);
             std::string wrong;
             char line[maint::BACKUP_LINE_LENGTH];
             for (std::size_t n = 1; n * maint::BACKUP_LINE_LENGTH <= bak.size() && wrong.empty(); ++n) {
                 maint::backup_line(s.qso, s.comp, static_cast<std::uint32_t>(n), line);
                 if (bak.compare((n - 1) * maint::BACKUP_LINE_LENGTH, sizeof line, line, sizeof line) != 0)
                     wrong = "backup line " + std::to_string(n) + " is not its QSO";
             }
             s.close();
             return wrong;
         }},
        {"index rebuild", nullptr,
         [](const std::string&, const CheckPaths& p) {
             return build_index(p.qso_table, "CALLS", p.index[0]) == err::OK ? 0 : 5;
         },
         Expect::LogUnchanged},
        {"companion optimisation",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             std::vector<std::uint8_t> d(QSO_DATA_LENGTH);
             // Records 2, 9, 16 and so on to 100, 15 in all, get a longer companion entry. The
             // offset is read from the record, handed to the rewrite and stored back, so that the
             // record points to where its entry now lies.
             for (std::uint32_t n = 2; n <= 100; n += 7) {
                 dbf_read(s.qso, n, d.data());
                 std::uint32_t o = le_u32(d.data() + qso_ofs::OFS);
                 companion_rewrite(s.comp, companion_build("MOVED TO THE END OF THE FILE", "X", ""), o);
                 std::uint8_t b[4];
                 put_le_u32(b, o);
                 // The added 1 skips the deletion flag that begins a dBASE record. dbf_read gives
                 // the data without that byte, whereas dbf_write_bytes counts positions with it;
                 // leaving out the 1 would write one byte too early.
                 dbf_write_bytes(s.qso, n, b, 1 + qso_ofs::OFS, 4);
             }
             commit_session(s);
             s.close();
         },
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             // The texts may move within the companion file and the records' offsets with them,
             // yet the log's content must read the same, hence LogUnchanged even on the whole run.
             const ErrorCode c = companion_optimise(s.qso, s.comp, p.companion);
             s.close();
             return c == err::OK ? 0 : 5;
         },
         Expect::LogUnchanged},
        {"master maintenance (M: added and deleted codes)",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             std::vector<std::uint8_t> d(s.master.data_length());
             dbf_read(s.master, 5, d.data());
             // The copy of record 5 gets a code of its own in its first six bytes before it is
             // appended. Together with record 7 marked as deleted, it gives the finishing step one
             // added and one deleted code to work on.
             std::memcpy(d.data(), "000002", 6);
             dbf_append(s.master, d.data());
             dbf_mark_deleted(s.master, 7);
             commit_session(s);
             s.close();
             rebuild_master_indexes(p);
         },
         [](const std::string&, const CheckPaths& p) {
             return with_maint(p, [](maint::MaintFiles& f) {
                 // The two flags match the two changes of the preparation; both are needed for the
                 // finishing step to be told of the added and the deleted code.
                 return maint::finish_master_maintenance(f, maint::MASTER_ADDED | maint::MASTER_DELETED);
             });
         }},
        {"master maintenance (D: village merge)",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             // Three master records of kind '8' give the merge something to do. Without them the
             // whole run could leave the log as it was, and the test would stop at its check that
             // before and after differ.
             for (std::uint32_t n : {4u, 9u, 20u}) master_write_kind(s.master, n, '8');
             commit_session(s);
             s.close();
             rebuild_master_indexes(p);
         },
         [](const std::string&, const CheckPaths& p) {
             return with_maint(p, [](maint::MaintFiles& f) { return maint::merge_villages(f); });
         }},
        {"master maintenance (D: QTH transfer)",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             std::vector<std::uint8_t> m(s.master.data_length()), d(QSO_DATA_LENGTH);
             for (std::uint32_t n : {5u, 17u, 33u, 90u}) {
                 // The remainder plus 1 keeps the record number between 1 and the master's count:
                 // with 40 master records, QSO 90 would take record 90 % 40 + 1 = 11. The code is
                 // the first six bytes of that record.
                 dbf_read(s.master, n % s.master.record_count() + 1, m.data());
                 dbf_write_bytes(s.qso, n, m.data(), 1 + qso_ofs::CODE, 6);
                 dbf_read(s.qso, n, d.data());
                 std::uint32_t o = le_u32(d.data() + qso_ofs::OFS);
                 // The new entry has only its middle text filled, the other two are empty. As the
                 // entry may move, its offset is written back to the QSO record just below.
                 companion_rewrite(s.comp, companion_build("", "ONLY A REMARK", ""), o);
                 std::uint8_t b[4];
                 put_le_u32(b, o);
                 dbf_write_bytes(s.qso, n, b, 1 + qso_ofs::OFS, 4);
             }
             commit_session(s);
             s.close();
             // The codes were written straight into the records, so the index on them has to be
             // built anew, and only after the session is closed.
             build_index(p.qso_table, "CODE", p.index[1]);
         },
         [](const std::string&, const CheckPaths& p) {
             return with_maint(p, [](maint::MaintFiles& f) {
                 maint::TransferResult r;
                 return maint::transfer_qth(f, r);
             });
         }},
        {"H pass (worked/confirmed marks)",
         [](const std::string&, const CheckPaths& p) {
             // QSOs with the master's codes, some of them confirmed.
             Session s;
             s.open(p);
             std::vector<std::uint8_t> m(s.master.data_length());
             // QSOs 1, 4, 7 and so on to 100 take a master code, 34 in all. The odd ones among
             // them (1, 7, 13 up to 97) also get '*' in the third byte of the QSL field, so the
             // pass meets both confirmed and unconfirmed QSOs.
             for (std::uint32_t n = 1; n <= 100; n += 3) {
                 dbf_read(s.master, n % s.master.record_count() + 1, m.data());
                 dbf_write_bytes(s.qso, n, m.data(), 1 + qso_ofs::CODE, 6);
                 if (n % 2) dbf_write_bytes(s.qso, n, "*", 1 + qso_ofs::QSL + 2, 1);
             }
             commit_session(s);
             s.close();
             build_index(p.qso_table, "CODE", p.index[1]);
         },
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             MarksFiles m{s.master, s.index[2]};
             // A kill may leave some marks raised and others not, which is neither before nor
             // after. The row is therefore judged only after the operation has run once more on
             // the repaired folder.
             check_log_for_marks(m, s.qso, 1);
             s.close();
             return 0;
         },
         Expect::Converges},
        {"QSL print's issued marks (Q)", nullptr,
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             std::vector<std::uint32_t> printed;
             // Records 2, 6, 10 and so on to 110, 28 in all and in rising order. The Marks check
             // depends on that order: it accepts only a leading part of these records as marked.
             for (std::uint32_t n = 2; n <= 110; n += 4) printed.push_back(n);
             write_issued_marks(s.qso, printed, '*');
             commit_session(s);
             s.close();
             return 0;
         },
         Expect::Marks},
        {"text export (-t) over the last one",
         nullptr,
         [](const std::string& dir, const CheckPaths& p) {
             // The earlier LOG.TXT is in the folder at the start of every round, so the export
             // needs leave to replace it; this console gives it without asking.
             struct Replacing final : ConvertConsole {
                 bool replace_allowed(const std::string&) override { return true; }  // -y
             } console;
             const ConvertOutcome o = convert_table_to_text(p.qso_table, dir + "/LOG.TXT", false, "", console);
             return o.end == ConvertEnd::Done ? 0 : 4;
         },
         Expect::LogUnchanged,
         {},
         "LOG.TXT"},
        {"log list file (P, LOGLST.TXT)",
         [](const std::string& dir, const CheckPaths&) {
             // The stream is a temporary, so the file is closed at the end of this statement and
             // is complete when the folder's picture is taken.
             std::ofstream(dir + "/LOG.CFG", std::ios::binary)
                 << "1\r\nLOG LIST\r\nB\r\n!n !c  !d !M\r\nE\r\n- end -\r\n";
         },
         [](const std::string& dir, const CheckPaths& p) {
             LogListDefinition def;
             if (!parse_log_list_definition(dir + "/LOG.CFG", def)) return 3;
             Session s;
             s.open(p);
             platform::OutputFile out;
             int e = out.open(dir + "/LOGLST.TXT");
             if (e == 0) {
                 LogListEngine engine(def, ListTarget{nullptr, {}, &out}, 20);
                 list_range(engine, s.qso, s.comp, 1, s.qso.record_count());
                 // The list is committed only after every record has gone through the engine.
                 // Until then the earlier LOGLST.TXT has to keep its name and bytes, which the
                 // torn output check relies on.
                 e = out.commit();
             }
             s.close();
             return e == 0 ? 0 : 4;
         },
         Expect::LogUnchanged,
         {},
         "LOGLST.TXT"},
        {"search output as a dBASE table (L)",
         nullptr,
         [](const std::string& dir, const CheckPaths& p) {
             // As letter L writes it: the table writer on the output's new file, which takes
             // the name once the table is closed.
             ExportWidths widths;
             widths.fill(255);
             Session s;
             s.open(p);
             platform::OutputFile out;
             DbfTable table;
             bool ok =
                 out.open(dir + "/SEARCH.DBF") == 0 && create_export_table(out.temp_path(), widths, table) == err::OK;
             // dbf_read_record gives the record with its deletion flag in front, so the buffer is
             // one byte longer than the data and unpacking starts at data() + 1.
             std::vector<std::uint8_t> data(QSO_DATA_LENGTH + 1);
             for (std::uint32_t n = 1; ok && n <= s.qso.record_count(); ++n) {
                 QsoRecord rec;
                 CompanionEntry texts;
                 ok = dbf_read_record(s.qso, n, data.data()) == err::OK;
                 qso_unpack(data.data() + 1, rec);
                 companion_read(s.comp, rec.ofs, texts);
                 const std::vector<std::uint8_t> r = export_record(qso_text_line(rec, &texts), widths);
                 ok = ok && dbf_append(table, r.data()) == err::OK;
             }
             ok = ok && dbf_commit(table) == err::OK;
             // The close stands on the left of && so that it runs even after an earlier failure.
             // The table must be closed before commit() gives the file its final name.
             ok = dbf_close(table) == err::OK && ok;
             // The new file takes the name only if every step went well; otherwise it is discarded
             // and the earlier table stays.
             ok = ok && out.commit() == 0;
             if (!ok) out.discard();
             s.close();
             return ok ? 0 : 4;
         },
         Expect::LogUnchanged,
         {},
         "SEARCH.DBF"},
        {"ADIF export (tarnik_adif)",
         nullptr,
         [](const std::string& dir, const CheckPaths& p) {
             adif::ExportSummary summary;
             std::string error;
             return adif::export_log(adif::log_paths(p.qso_table), dir + "/LOG.ADI", 0, 0, summary, error,
                                     [](const std::string&) { return true; })
                        ? 0
                        : 4;
         },
         Expect::LogUnchanged,
         {},
         "LOG.ADI",
         [](std::string s) {
             // The tag is 22 characters long, so the 15 characters of the time stamp begin at at +
             // 22. They become zeros, which makes two exports of the same log comparable. A text
             // without the tag, such as the earlier output, is returned as it is.
             const std::size_t at = s.find("<CREATED_TIMESTAMP:15>");
             if (at != std::string::npos) s.replace(at + 22, 15, 15, '0');
             return s;
         }},
        {"PDF print job (JOB.PDF)",
         nullptr,
         [](const std::string& dir, const CheckPaths&) {
             PdfSink sink(dir + "/JOB.PDF", PRINTER_ESCP, a4_paper());
             return print_job_to(sink, 400);
         },
         Expect::LogUnchanged,
         {},
         "JOB.PDF",
         steady_pdf},
        {"spooled job to a file",
         nullptr,
         [](const std::string& dir, const CheckPaths&) {
             platform::FileSink sink(dir + "/PRN.OUT");
             return print_job_to(sink, 400);
         },
         Expect::LogUnchanged,
         {},
         "PRN.OUT"},
        {"PDF job into the print folder",
         [](const std::string& dir, const CheckPaths&) { ::mkdir((dir + "/PRINT").c_str(), 0700); },
         [](const std::string& dir, const CheckPaths&) {
             // Given a folder instead of a file name, the sink chooses the job's file name itself.
             // The row therefore cannot name an output and looks through the folder in extra and
             // at_end.
             PdfSink sink(dir + "/PRINT", PRINTER_ESCP, a4_paper());
             return print_job_to(sink, 400);
         },
         Expect::LogUnchanged,
         // Every job's file there is a whole PDF; what a killed job left under its work name
         // stays only until the next job.
         [](const std::string& dir, const CheckPaths&) -> std::string {
             for (const auto& e : std::filesystem::directory_iterator(dir + "/PRINT")) {
                 const std::string name = e.path().filename().string();
                 if (name.find('~') != std::string::npos) continue;
                 if (!whole_pdf(bytes_of(e.path().string()))) return name + " is not a whole PDF";
             }
             return "";
         },
         nullptr, [](std::string s) { return s; },
         [](const std::string& dir) -> std::string {
             // The last rounds ran to the end: nothing of the killed jobs is left.
             for (const auto& e : std::filesystem::directory_iterator(dir + "/PRINT"))
                 if (e.path().filename().string().find('~') != std::string::npos)
                     return e.path().filename().string() + " is left in the print folder";
             return "";
         }},
    };
    return all;
}

// The parameter is the row's index in rows(), not the row itself.
class CrashTable : public ::testing::TestWithParam<std::size_t> {};

// First the operation runs once to its end, which gives the log and output afterwards and the
// number of changes. Then each round puts the folder back, runs the operation with or without a
// kill, starts up with repairs and judges the log by the row's rule. Output, extra check and final
// check follow for the rows that have them.
TEST_P(CrashTable, EveryKillLeavesTheLogBeforeOrAfter) {
    const Row& row = rows()[GetParam()];
    TempDir dir;
    const std::string folder = dir.path();
    const CheckPaths p = log_paths(folder);
    make_log(folder, LOG_QSOS, 40, 77);
    if (row.prepare) row.prepare(folder, p);
    // Written before the picture is taken, so that every round starts with the earlier output in
    // place.
    if (row.output) std::ofstream(folder + "/" + row.output, std::ios::binary) << EARLIER_OUTPUT;
    const auto output_now = [&] {
        return row.output ? row.steady(bytes_of(folder + "/" + row.output)) : std::string();
    };
    // The folder must be free of errors before the picture is taken; otherwise an error found
    // after a kill could come from the preparation.
    ASSERT_EQ(check_data_folder(p).errors(), 0u) << check_report_text(check_data_folder(p));
    const FolderImage base = folder_image(folder);
    const LogContent before = read_content(p);
    auto op = [&] { return row.op(folder, p); };

    // Change number 0 means no kill. This run counts the changes to the files, and that count is
    // the range from which the kill points are drawn.
    const KilledRun whole = run_killed_at(0, op);
    ASSERT_EQ(whole.exit_code, 0);
    // An operation without changes would leave nothing to kill, and the random range from 1 to 0
    // would be invalid.
    ASSERT_GT(whole.changes, 0u);
    LogContent after = read_content(p);
    const std::string output_after = output_now();
    if (row.output) {
        // If the new output equalled the earlier one, the later comparison could not tell whether
        // the file had been replaced.
        ASSERT_NE(output_after, EARLIER_OUTPUT);
    }
    // The row's rule is first tried on the whole run. Where the log should change, before and
    // after must differ, or the checks after a kill would prove nothing; Converges rows are held
    // to neither here.
    if (row.expect == Expect::LogUnchanged) {
        ASSERT_EQ(after, before);
    } else if (row.expect != Expect::Converges) {
        ASSERT_NE(after, before);
    }

    // The seed comes from the row's index alone, so a failing round meets the same kill points
    // when the test is run again; row 2 gets 2 * 7919 + 13 = 15851.
    std::mt19937 rng(static_cast<unsigned>(GetParam()) * 7919u + 13u);
    unsigned kills = 0;
    std::vector<unsigned> points;
    for (int round = 0; round < KILLED_ROUNDS + 2; ++round) {
        // Every round starts from the same bytes. The kill points counted on the whole run and the
        // expected log afterwards hold only for this starting state.
        put_folder_image(folder, base);
        // The first and the last change, then random ones; two rounds run to the end.
        unsigned k = round == 0   ? 1
                     : round == 1 ? whole.changes
                                  : std::uniform_int_distribution<unsigned>(1, whole.changes)(rng);
        if (round >= KILLED_ROUNDS) k = 0;
        const KilledRun r = run_killed_at(k, op);
        // The child must have been killed exactly when a kill was asked for. An operation that
        // ended before reaching change k made fewer changes than the counted run, and the round
        // fails here.
        ASSERT_EQ(r.killed, k != 0) << "round " << round;
        if (k != 0) {
            ++kills;
            points.push_back(k);
        } else {
            ASSERT_EQ(r.exit_code, 0);
        }
        const std::string where =
            std::string(row.name) + ", killed at change " + std::to_string(k) + " of " + std::to_string(whole.changes);
        // The repairs come before the log is read, as the rules apply to the log the user meets
        // after starting up, not to the raw files left by the kill.
        const CheckReport rep = start_up_repair(p);
        ASSERT_EQ(rep.errors(), 0u) << where << "\n" << check_report_text(rep);
        LogContent now = read_content(p);
        if (row.expect == Expect::Converges) {
            // The pass once more from the start raises what the kill left out.
            row.op(folder, p);
            now = read_content(p);
            ASSERT_EQ(now, after) << where;
        } else if (row.expect == Expect::Marks) {
            ASSERT_EQ(now.master, before.master) << where;
            ASSERT_EQ(now.qsos.size(), before.qsos.size()) << where;
            // True as long as every QSO that the operation changes has been found changed. If it
            // marks 2, 6, 10 and 14, then 2 and 6 marked alone is accepted, but 14 marked with 10
            // left out is not.
            bool changing = true;
            for (std::size_t i = 0; i < now.qsos.size(); ++i) {
                // A QSO that the operation does not touch must be as before, and it says nothing
                // about how far the operation got, so changing is left alone.
                if (before.qsos[i] == after.qsos[i]) {
                    ASSERT_EQ(now.qsos[i], before.qsos[i]) << where << ", QSO " << i + 1;
                    continue;
                }
                const bool changed = now.qsos[i] == after.qsos[i];
                // Each changed record is wholly old or wholly new; a record with only part of its
                // change fails.
                ASSERT_TRUE(changed || now.qsos[i] == before.qsos[i]) << where << ", QSO " << i + 1;
                ASSERT_TRUE(changing || !changed) << where << ": QSO " << i + 1 << " marked after one left out";
                changing = changing && changed;
            }
        } else if (row.expect == Expect::LogUnchanged) {
            ASSERT_EQ(now, before) << where;
        } else if (row.expect == Expect::Prefix) {
            ASSERT_EQ(now.master, before.master) << where;
            ASSERT_GE(now.qsos.size(), before.qsos.size()) << where;
            // The upper bound has to be checked before std::equal, which reads now.size() QSOs
            // from after. With 120 QSOs before and 180 after, any count from 120 to 180 passes if
            // the QSOs equal the first ones of after.
            ASSERT_LE(now.qsos.size(), after.qsos.size()) << where;
            ASSERT_TRUE(std::equal(now.qsos.begin(), now.qsos.end(), after.qsos.begin())) << where;
        } else {
            ASSERT_TRUE(now == before || now == after) << where;
        }
        // A round without a kill must reach the full result whatever the row's rule; the looser
        // rules above would also accept an operation that did nothing.
        if (k == 0) {
            ASSERT_EQ(now, after) << where;
        }
        if (row.output) {
            const std::string out = output_now();
            // After a kill at any change the output is one of two whole texts. Both have gone
            // through steady, so a new time stamp does not look like a torn file.
            ASSERT_TRUE(out == output_after || out == EARLIER_OUTPUT) << where << ": a torn output file";
            ASSERT_FALSE(temporary_left(folder, row.output)) << where << ": the output's temporary is left beside it";
        }
        if (row.extra) {
            ASSERT_EQ(row.extra(folder, p), "") << where;
        }
    }
    if (row.at_end) {
        // A failure here does not end the test, so the row's figures are still printed.
        EXPECT_EQ(row.at_end(folder), "");
    }
    std::printf("[ crash    ] %s: %u of %d rounds killed (changes 1-%u)\n", row.name, kills, KILLED_ROUNDS + 2,
                whole.changes);
}

// The range leaves out its end, so the indexes run from 0 to the last row and a new row joins the
// suite by itself.
INSTANTIATE_TEST_SUITE_P(Writers, CrashTable, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // other character becomes '_': "text import (-s)" turns into
                             // "text_import___s_".
                             std::string n;
                             for (char c : std::string(rows()[info.param].name))
                                 n += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c
                                                                                                                 : '_';
                             return n;
                         });

}  // namespace
}  // namespace tarnik::harness
