// Links planted (and files made beforehand) under the names the writers use: no writer ever
// writes through a link into the file it names. A writer that works under a name of its own
// removes what it finds there first; one that rewrites a file in place refuses a link.
#include "harness_support.h"

#include "db/convert.h"
#include "db/convert_export.h"
#include "maint/backup_ops.h"
#include "maint/qso_ops.h"
#include "platform/output_file.h"
#include "print/log_list.h"
#include "print/log_list_screen.h"
#include "print/print_job.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnik::harness {
namespace {

// Agrees to replace whatever stands under the output's name, so the -t export goes on to its write
// with the link still in place and isn't stopped by the question.
struct Replacing final : ConvertConsole {
    bool replace_allowed(const std::string&) override { return true; }  // -y
};

// One writer and the name it is tested under. The flags tell the loop what to make at the link's
// far end and what result to expect; a row that leaves the last two out gets false for both.
struct Row {
    const char* name;
    const char* planted;  // the name under the log's folder
    // Runs after the link is planted and returns err::OK only when the writer reports that its
    // whole work succeeded. Operations on the log open their own Session and close it before
    // returning, so the closing folder check finds no session of theirs open.
    std::function<ErrorCode(const std::string& dir, const CheckPaths& p)> op;
    bool refuses;            // the writer refuses the link instead of working beside it
    bool to_folder = false;  // the link leads to a folder (which must stay empty)
    bool output = false;     // an output: its whole new file takes the link's place
};

// Shared by the rows that differ only in their sink. The result comes from finish(), so a sink
// that could not deliver the job shows up as DB_WRITE.
ErrorCode print_to(platform::PrinterSink& sink) {
    PrintJob job(sink);
    job.put(printer_text_bytes(PRINTER_ESCP, 0, "JA1ABC 599") + "\r\n");
    return job.finish().ok ? err::OK : err::DB_WRITE;
}

// Each row runs twice, each time in fresh folders: a sound log is made, the link is planted, the
// writer runs, then the link's target, the planted name and the log itself are examined.
TEST(PlantedLinks, NoWriterWritesThroughALink) {
    const Row rows[] = {
        {"-t export", "LOG.TXT",
         [](const std::string& dir, const CheckPaths& p) {
             Replacing console;
             return convert_table_to_text(p.qso_table, dir + "/LOG.TXT", false, "", console).end == ConvertEnd::Done
                        ? err::OK
                        : err::DB_WRITE;
         },
         false, false, true},
        {"backup file", "bak/BAK0001.TXT",
         [](const std::string& dir, const CheckPaths& p) {
             Session s;
             s.open(p);
             maint::BackupDialogue d;
             // Declines every retry, so a refused backup file ends the backup as incomplete.
             d.retry = [](const std::string&) { return false; };
             const maint::BackupOutcome o = maint::backup_log(s.qso, s.comp, dir + "/bak", 1, 50, 0, d);
             s.close();
             return o.complete ? err::OK : err::DB_WRITE;
         },
         true},
        {"pack's copy", "TARNIK.DBS.pk~",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             const ErrorCode c = with_maint_files(s, p, [](maint::MaintFiles& f) {
                 std::vector<std::uint8_t> work(10242);
                 return maint::pack_deleted_qsos(f, work.data(), work.size(), {2, 9});
             });
             s.close();
             return c;
         },
         false},
        {"sort's copy", "TARNIK.DBS.so~",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             const ErrorCode c =
                 with_maint_files(s, p, [](maint::MaintFiles& f) { return maint::sort_qsos_by_date_time(f); });
             s.close();
             return c;
         },
         false},
        {"companion optimisation's new file", "TARNIK.DB$",
         [](const std::string&, const CheckPaths& p) {
             Session s;
             s.open(p);
             const ErrorCode c = companion_optimise(s.qso, s.comp, p.companion);
             s.close();
             return c;
         },
         false},
        {"restore's table", "TARNIK.DBS.rs~",
         [](const std::string& dir, const CheckPaths& p) {
             Session s;
             s.open(p);
             const ErrorCode c = with_maint_files(s, p, [&](maint::MaintFiles& f) -> ErrorCode {
                 maint::RestoreBuild b;
                 if (ErrorCode e = b.begin(p.qso_table, p.companion)) return e;
                 // Reads the set the test made in "disk" before planting. That folder is separate
                 // from "bak", where the backup row's link goes.
                 if (b.add_file(dir + "/disk/BAK0001.TXT", 1) != maint::RestoreBuild::FileResult::Added)
                     return err::DB_WRITE;
                 return b.finish(f);
             });
             s.close();
             return c;
         },
         false},
        {"log list file (P)", "LOGLST.TXT",
         [](const std::string& dir, const CheckPaths& p) {
             LogListDefinition def;
             // The stream is a temporary, closed at the end of this statement, so the definition
             // is on disk before the parser reads it.
             std::ofstream(dir + "/LOG.CFG", std::ios::binary) << "1\r\nB\r\n!n !c\r\n";
             if (!parse_log_list_definition(dir + "/LOG.CFG", def)) return err::DB_READ;
             Session s;
             s.open(p);
             platform::OutputFile out;
             // A failure here is kept in e, which skips both the listing and the commit and
             // becomes DB_WRITE below.
             int e = out.open(dir + "/LOGLST.TXT");
             if (e == 0) {
                 LogListEngine engine(def, ListTarget{nullptr, {}, &out}, 20);
                 list_range(engine, s.qso, s.comp, 1, s.qso.record_count());
                 e = out.commit();
             }
             s.close();
             return e == 0 ? err::OK : err::DB_WRITE;
         },
         false, false, true},
        {"search output as a dBASE table (L)", "SEARCH.DBF",
         [](const std::string& dir, const CheckPaths&) {
             ExportWidths widths;
             widths.fill(255);
             platform::OutputFile out;
             DbfTable table;
             bool ok =
                 out.open(dir + "/SEARCH.DBF") == 0 && create_export_table(out.temp_path(), widths, table) == err::OK;
             const std::vector<std::uint8_t> r = export_record("JA1ABC", widths);
             ok = ok && dbf_append(table, r.data()) == err::OK && dbf_commit(table) == err::OK;
             // The close stands before "&& ok" so that it runs even after an earlier failure. It
             // must also come before out.commit(), which is skipped unless every step so far
             // succeeded.
             ok = dbf_close(table) == err::OK && ok;
             ok = ok && out.commit() == 0;
             return ok ? err::OK : err::DB_WRITE;
         },
         false, false, true},
        {"PDF print job", "JOB.PDF",
         [](const std::string& dir, const CheckPaths&) {
             PdfSink sink(dir + "/JOB.PDF", PRINTER_ESCP);
             return print_to(sink);
         },
         false, false, true},
        {"spooled job to a file", "PRN.OUT",
         [](const std::string& dir, const CheckPaths&) {
             platform::FileSink sink(dir + "/PRN.OUT");
             return print_to(sink);
         },
         false, false, true},
        {"print job folder", "PRINT",
         [](const std::string& dir, const CheckPaths&) {
             PdfSink sink(dir + "/PRINT", PRINTER_ESCP);
             return print_to(sink);
         },
         true, true},
    };
    // Counts links, two for each row: 11 rows give 22.
    unsigned planted = 0;
    for (const Row& row : rows) {
        // A link to something real shows up overwriting; a dangling one shows up a writer that
        // creates the missing target by opening through the link.
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (dangling ? ", dangling link" : ", link to a file"));
            // The target lies outside the log's folder, so the check of that folder cannot notice
            // a change to it; the test examines it directly.
            TempDir dir, elsewhere;
            make_log(dir.path(), 30, 10, 9);
            const CheckPaths p = log_paths(dir.path());
            ::mkdir(dir.file("bak").c_str(), 0700);
            ::mkdir(dir.file("disk").c_str(), 0700);
            {
                // A backup set for the restore, made before anything is planted.
                Session s;
                s.open(p);
                ASSERT_TRUE(maint::backup_log(s.qso, s.comp, dir.file("disk"), 1, 200, 0, {}).complete);
                s.close();
            }
            const std::string victim = elsewhere.file("victim");
            // A dangling link gets neither branch: its target must not exist before the writer
            // runs.
            if (!dangling && row.to_folder) ::mkdir(victim.c_str(), 0700);
            else if (!dangling) std::ofstream(victim, std::ios::binary) << "NOT YOURS";
            // symlink() fails if the name is taken, so this also proves that nothing made so far
            // already uses the planted name.
            ASSERT_EQ(::symlink(victim.c_str(), dir.file(row.planted).c_str()), 0);
            ++planted;
            const ErrorCode c = row.op(dir.path(), p);
            if (row.refuses) {
                EXPECT_NE(c, err::OK);
            } else {
                // Success is required here, or a writer that gave up early would pass merely by
                // leaving the target untouched.
                EXPECT_EQ(c, err::OK);
            }
            struct stat st {};
            if (dangling) {
                // lstat fails only if nothing at all is there, not even another link.
                EXPECT_NE(::lstat(victim.c_str(), &st), 0) << "the link's target was made";
            } else if (row.to_folder) {
                EXPECT_TRUE(std::filesystem::is_empty(victim)) << "written into the linked folder";
            } else {
                EXPECT_EQ(read_whole_file(victim), "NOT YOURS");
            }
            // A writer that works beside the link puts its whole file in the link's place.
            if (row.output) {
                // lstat looks at the name itself; stat would follow a surviving link and could
                // report its target as a regular file.
                EXPECT_EQ(::lstat(dir.file(row.planted).c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode)) << row.planted << " is still a link";
            }
            // Holds for refusals too: whether the writer worked or declined, the log must still
            // check without errors. The report text is built only on failure.
            EXPECT_EQ(check_data_folder(p).errors(), 0u) << check_report_text(check_data_folder(p));
        }
    }
    std::printf("[ links    ] %u links planted under %zu names, none written through\n", planted, std::size(rows));
}

}  // namespace
}  // namespace tarnik::harness
