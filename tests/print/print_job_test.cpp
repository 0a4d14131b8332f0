/*
 * Checks how printed bytes travel from the Printer calls to a finished output, and how files
 * already on disk are kept from harm on the way. A PrintJob gathers the bytes of a run and
 * finish_print_job hands them to its sink, which here keeps them in memory, stands for a device or
 * draws a PDF. List files go through OutputFile instead, where only a commit changes what stands
 * under the final name. Tests that expect a question or a message queue their keys first, because
 * the call under test reads them itself and a script that runs out throws.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/fault_vfs.h"
#include "console/key_codes.h"
#include "db/convert_export.h"
#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "print/output_file.h"
#include "print/print_job.h"
#include "support/file_text.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

TEST(PrintJob, SpooledUntilTheRunEndsAndAbandonedByEsc) {
    testing::HeadlessConsole hc;
    platform::MemorySink sink;
    {
        // The inner block ends the job before the sink is counted, so a second delivery from its
        // destructor would show up as an extra entry.
        PrintJob job(sink);
        Printer p{job, PRINTER_FM};
        printer_write_text(p, 1, "A");
        printer_byte(p, 0x0C);
        EXPECT_TRUE(sink.jobs.empty());  // nothing before the end of the run
        EXPECT_TRUE(finish_print_job(job));
    }
    ASSERT_EQ(sink.jobs.size(), 1u);
    // The length is given because the text holds a NUL: ESC K, FS A, 0 and 'A', ESC E and the form
    // feed make 2 + 2 + 2 + 2 + 1 = 9 bytes. The literal is split where a letter such as A or E
    // would otherwise be read as one more digit of the hex escape before it.
    EXPECT_EQ(sink.jobs[0], std::string("\x1bK\x1c"
                                        "A\0A\x1b"
                                        "E\f",
                                        9));
    EXPECT_NE(hc.row_text(25).find(u8"印刷しました"), std::u8string::npos);

    PrintJob abandoned(sink);
    Printer p{abandoned, PRINTER_FM};
    printer_write_text(p, 1, "A");
    abandoned.abandon();
    // Writing after abandon() must be harmless: the caller may go on printing, but neither A nor B
    // reaches the sink, whose count stays at the one job from above.
    printer_write_text(p, 1, "B");
    EXPECT_FALSE(finish_print_job(abandoned));
    EXPECT_EQ(sink.jobs.size(), 1u);
}

TEST(PrintJob, SinkFailureIsReportedAndNotPrinted) {
    testing::HeadlessConsole hc;
    platform::MemorySink sink;
    sink.fail = true;
    PrintJob job(sink);
    Printer p{job, PRINTER_ESCP};
    printer_write_text(p, 1, "A");
    // Queued before the call, since finish_print_job itself reads the keyboard while it reports
    // the failure.
    hc.push_idle();
    hc.push_keys({' '});
    EXPECT_FALSE(finish_print_job(job));
    EXPECT_TRUE(sink.jobs.empty());
}

TEST(PrintJob, NotReadyDeviceWaitsAndEscAbandons) {
    testing::HeadlessConsole hc;
    TempDir dir;
    // Nothing creates lp0 in the fresh folder, so the device cannot become ready and only the
    // queued ESC ends the wait, with 1 as the result.
    platform::DeviceSink sink(dir.file("lp0"));
    PrintJob job(sink);
    Printer p{job, PRINTER_ESCP};
    hc.push_keys({KEY_ESC});
    EXPECT_EQ(printer_ready_wait(p), 1);
}

// The files of the folder beside the list file itself (its temporary while it is written).
std::size_t files_beside(const TempDir& dir, const std::string& name) {
    // Counting whatever is not the list itself finds the temporary file without the test having to
    // know its name.
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != name) ++n;
    return n;
}

TEST(OutputFile, ReplacedOnlyWhenComplete) {
    TempDir dir;
    const std::string path = dir.file("LOGLST.TXT");
    // The stream is a temporary object, closed at the end of this statement, so "old" is on disk
    // before the file is opened for replacement.
    std::ofstream(path) << "old";
    {
        OutputFile out;
        ASSERT_EQ(out.open(path), 0);
        out.write("new line\r\n");
        EXPECT_EQ(read_whole_file(path), "old");  // still the old file while writing
        EXPECT_EQ(files_beside(dir, "LOGLST.TXT"), 1u);
        // Dropped without commit: the old file stays, the temporary one goes.
    }
    EXPECT_EQ(read_whole_file(path), "old");
    EXPECT_EQ(files_beside(dir, "LOGLST.TXT"), 0u);

    OutputFile out;
    ASSERT_EQ(out.open(path), 0);
    out.write("new line\r\n");
    EXPECT_EQ(out.commit(), 0);
    EXPECT_EQ(read_whole_file(path), "new line\r\n");
    EXPECT_EQ(files_beside(dir, "LOGLST.TXT"), 0u);
}

TEST(OutputFile, DataFilesAreKnownByDeviceAndInode) {
    TempDir dir;
    std::ofstream(dir.file("TARNIK.DBS")) << "x";
    ::symlink(dir.file("TARNIK.DBS").c_str(), dir.file("OTHER.TXT").c_str());
    // Only one spelling is listed. The two checks below reach the same file through a symbolic
    // link and through "/./", which a comparison of path strings would miss.
    const ProtectedFiles data = {dir.file("TARNIK.DBS")};
    EXPECT_EQ(check_output_target(dir.file("OTHER.TXT"), data), OutputTarget::DataFile);
    EXPECT_EQ(check_output_target(dir.path() + "/./TARNIK.DBS", data), OutputTarget::DataFile);
    std::ofstream(dir.file("LIST.TXT")) << "x";
    EXPECT_EQ(check_output_target(dir.file("LIST.TXT"), data), OutputTarget::Exists);
    EXPECT_EQ(check_output_target(dir.file("NEW.TXT"), data), OutputTarget::Fresh);
    // An earlier dBASE export may be replaced; a table of a log under such a name may not.
    ExportWidths widths{};
    for (std::size_t i = 0; i < EXPORT_ITEM_COUNT; ++i) widths[i] = EXPORT_ITEMS[i].largest;
    DbfTable t;
    ASSERT_EQ(create_export_table(dir.file("OUT.DBF"), widths, t), err::OK);
    dbf_close(t);
    EXPECT_EQ(check_output_target(dir.file("OUT.DBF"), data), OutputTarget::Exists);
    // LOG.DBF is not in the protected list, yet it must count as a data file, while the export
    // table above, equally unlisted, may be replaced.
    ASSERT_EQ(qso_create_table(dir.file("LOG.DBF")), err::OK);
    EXPECT_EQ(check_output_target(dir.file("LOG.DBF"), data), OutputTarget::DataFile);

    testing::HeadlessConsole hc;
    // No key is queued here, so the refusal has to come without a question; the same holds for the
    // acceptance of NEW.TXT at the end.
    EXPECT_FALSE(confirm_output_path(dir.file("OTHER.TXT"), "A:OTHER.TXT", data));
    hc.type_keys({'n'});
    EXPECT_FALSE(confirm_output_path(dir.file("LIST.TXT"), "A:LIST.TXT", data));
    hc.type_keys({'y'});
    EXPECT_TRUE(confirm_output_path(dir.file("LIST.TXT"), "A:LIST.TXT", data));
    EXPECT_TRUE(confirm_output_path(dir.file("NEW.TXT"), "A:NEW.TXT", data));
}

// Another local user plants links where the job is drawn: under the name the temporary had,
// and in place of the job folder. Neither is followed.
TEST(PdfSink, PlantedLinksAreNeverFollowed) {
    TempDir dir;
    const std::string victim = dir.file("TARNIK.DBS");
    std::ofstream(victim) << "log";
    // The sink names a job in a folder after the time. With the clock fixed at 12:30:00 on 4 May
    // 2026 the name is JOB-260504-123000.PDF, so a link can be planted under its temporary name
    // beforehand.
    platform::FixedClock clock;
    clock.set_jst(2026, 5, 4, 12, 30, 0);
    platform::ScopedClock use_clock(clock);
    ::mkdir(dir.file("PRINT").c_str(), 0700);
    for (const char* name : {"PRINT/JOB-260504-123000.PDF.$$$", "list.pdf.$$$"})
        ASSERT_EQ(::symlink(victim.c_str(), dir.file(name).c_str()), 0);

    // The first target is a folder, in which the sink picks the file name; the second is the file
    // itself. On success the message is the path of the file written, which the checks below rely
    // on.
    for (const std::string& target : {dir.file("PRINT"), dir.file("list.pdf")}) {
        PdfSink sink(target, PRINTER_ESCP);
        const platform::SinkResult r = sink.deliver("JA1ABC\r\n");
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(read_whole_file(victim), "log");
        struct stat st {};
        // lstat does not follow links, so a link left in place of the PDF would fail the regular
        // file check instead of passing for its target.
        ASSERT_EQ(::lstat(r.message.c_str(), &st), 0) << r.message;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(read_whole_file(r.message).substr(0, 5), "%PDF-");
        if (target == dir.file("PRINT")) {
            EXPECT_EQ(r.message, dir.file("PRINT/JOB-260504-123000.PDF"));
        }
    }

    // A job folder that is a link, or that another user owns, is refused by name.
    ::mkdir(dir.file("elsewhere").c_str(), 0700);
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("LINKED").c_str()), 0);
    // The trailing slash is a case of its own: with it, path lookup goes through the link to the
    // folder behind, so a plain lstat would no longer see a link.
    std::vector<std::string> refused = {dir.file("LINKED"), dir.file("LINKED") + "/"};
    // Only root can give a folder to another user, so this case is left out of an ordinary run.
    if (::geteuid() == 0) {
        ::mkdir(dir.file("THEIRS").c_str(), 0777);
        ASSERT_EQ(::chown(dir.file("THEIRS").c_str(), 65534, 65534), 0);
        refused.push_back(dir.file("THEIRS"));
    }
    for (const std::string& folder : refused) {
        PdfSink sink(folder, PRINTER_ESCP);
        const platform::SinkResult r = sink.deliver("JA1ABC\r\n");
        EXPECT_FALSE(r.ok) << folder;
        // Trailing slashes are cut before the search, so "LINKED/" is looked for as "LINKED" and
        // both spellings accept the same message.
        EXPECT_NE(r.message.find(folder.substr(0, folder.find_last_not_of('/') + 1)), std::string::npos) << r.message;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere")));
}

TEST(PdfSink, FullDiskIsNamedAndLeavesNoFile) {
    platform::FaultVfs fs;
    fs.put("/spool/old.pdf", {'o', 'l', 'd'});
    platform::ScopedVfs use(fs);
    fs.fail(platform::FaultOp::Write, 2, ENOSPC, true);
    PdfSink sink("/spool/old.pdf", PRINTER_ESCP);
    const platform::SinkResult r = sink.deliver(printer_text_bytes(PRINTER_ESCP, 1, "JA1ABC"));
    EXPECT_FALSE(r.ok);
    const std::u8string full = u8"/spool/old.pdf: ディスクがいっぱいです";
    // A char8_t string does not convert to std::string, so the bytes are copied over for the
    // comparison.
    EXPECT_EQ(r.message, std::string(full.begin(), full.end()));
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(fs.get("/spool/old.pdf", kept));
    EXPECT_EQ(kept, (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // The old PDF is the only name left, which shows that the unfinished output was removed as
    // well.
    EXPECT_EQ(fs.names().size(), 1u);
}

// The one question for an output's file: a typed path of this machine keeps the case of its
// folders, a protected file is refused and asked again, and the file is opened.
TEST(OutputFile, AskOutputPathKeepsTheFoldersOfAPathAndRefusesAProtectedFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("Lists"));
    std::ofstream(dir.file("TARNIK.DBS")) << "x";
    OutputPathContext c;
    c.protect = {dir.file("TARNIK.DBS")};
    OutputPathPrompt p{7, 14, 40, 0xE1};
    p.width = 60;
    testing::HeadlessConsole hc;
    const auto type_path = [&](const std::string& path) {
        hc.push_idle();
        hc.push_key(KEY_ESC, true);  // SHIFT+ESC: the offered name cleared
        testing::type_text(hc, path);
        hc.type_keys({KEY_RETURN});
    };
    // Both answers are queued before the single call below: the first is refused as protected, and
    // the second answers the repeated question.
    type_path(dir.file("TARNIK.DBS"));
    type_path(dir.file("Lists/out.txt"));
    OutputFile out;
    // The callback opens the file and returns the error code of open(), so out is ready for
    // writing once a path comes back.
    const auto a = ask_output_path(c, "LOGLST.TXT", p, [&out](const std::string& path) { return out.open(path); });
    ASSERT_TRUE(a.has_value());
    // Only the file name is put in capitals: out.txt becomes OUT.TXT, while Lists keeps its case
    // and so still names the existing folder.
    EXPECT_EQ(a->path, dir.file("Lists/OUT.TXT"));
    EXPECT_EQ(out.write("a list\r\n"), 0);
    EXPECT_EQ(out.commit(), 0);
    EXPECT_EQ(read_whole_file(dir.file("Lists/OUT.TXT")), "a list\r\n");
    EXPECT_EQ(read_whole_file(dir.file("TARNIK.DBS")), "x");
}

// A list output that could not be written names the file and, for a full disk, says so.
TEST(OutputFile, TheFailureNamesTheFileAndAFullDisk) {
    // A full disk and an exhausted quota share one text. An error code of 0 carries no reason, so
    // it is shown like EIO.
    const struct {
        int err;
        const char8_t* reason;
    } cases[] = {{ENOSPC, u8"ディスクがいっぱいです"},
                 {EDQUOT, u8"ディスクがいっぱいです"},
                 {EIO, u8"Input/output error"},
                 {0, u8"Input/output error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        testing::HeadlessConsole hc;
        // Read while the message waits for its key.
        EXPECT_THROW(show_output_failure("A:LOGLST.TXT", c.err), platform::KeyScriptExhausted);
        const std::u8string want = std::u8string(u8"※ A:LOGLST.TXT に書き込めません：") + c.reason + u8" ※";
        EXPECT_NE(hc.row_text(25).find(want), std::u8string::npos)
            << std::string(hc.row_text(25).begin(), hc.row_text(25).end());
    }
}

}  // namespace
}  // namespace tarnik
