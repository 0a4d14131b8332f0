/*
 * Drives the log list screen from the first key to its output, with a scripted keyboard and a
 * small synthetic log. Each test builds a LogFixture, queues its keys, runs log_list_screen until
 * it returns or the script runs out, and then looks at the text file, the jobs caught in memory,
 * the stored start number or the screen rows. The script has to follow the order in which the
 * screen reads the keyboard, with idle entries where a run polls it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "print/log_list_screen.h"
#include "support/file_text.h"
#include "support/headless_console.h"
#include "support/message_rows.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

// dir is declared first and so destroyed last: both tables are closed before the folder goes. The
// lambdas in settings hold this, so the fixture has to stay alive and in place while the screen
// uses them.
struct LogFixture {
    TempDir dir;
    DbfTable qso;
    CompanionFile companion;
    PrintSettings settings;
    platform::MemorySink* sink = nullptr;
    // Stays -1 as long as the screen has not stored a start number.
    long stored_start = -1;

    explicit LogFixture(std::size_t n = 30) {
        EXPECT_EQ(synthetic::write_log(dir.path(), n, 7), 0);
        EXPECT_EQ(dbf_open(dir.file("TARNIK.DBS"), qso), 0);
        EXPECT_EQ(companion_open(dir.file("TARNIK.DBR"), companion), 0);
        std::ofstream(dir.file("LOGLIST.CFG"), std::ios::binary) << "1\r\nNo.   CALL\r\nB\r\n!n!c\r\nE\r\n--\r\n";
        settings.printer_type = PRINTER_ESCP;
        settings.lines_per_page = 2;
        settings.output_drive = 'A';
        settings.definition_stem = "LOGLIST";
        settings.definition_folder = dir.path();
        // Cuts off the two characters of the drive: "A:LOGLST.TXT" becomes LOGLST.TXT in the
        // temporary folder.
        settings.map_path = [this](const std::string& p) { return dir.file(p.substr(2)); };
        settings.data_files = {dir.file("TARNIK.DBS"), dir.file("TARNIK.DBR")};
        settings.store_log_list_start = [this](long n) { stored_start = n; };
        settings.make_sink = [this] {
            auto s = std::make_unique<platform::MemorySink>();
            sink = s.get();
            jobs = &s->jobs;
            // The vector holds pointers, so sink, jobs and the reference inside Forward stay valid
            // when a later run adds another sink.
            sinks.push_back(std::move(s));
            return std::unique_ptr<platform::PrinterSink>(new Forward(*sinks.back()));
        };
    }
    ~LogFixture() {
        dbf_close(qso);
        companion_close(companion);
    }
    // The screen owns its sink for one job; the jobs stay here for the test.
    struct Forward final : platform::PrinterSink {
        explicit Forward(platform::MemorySink& m) : m_(m) {}
        bool ready() override { return m_.ready(); }
        platform::SinkResult deliver(std::string_view job) override { return m_.deliver(job); }
        platform::MemorySink& m_;
    };
    std::vector<std::unique_ptr<platform::MemorySink>> sinks;
    std::vector<std::string>* jobs = nullptr;
};

// Answers n keyboard polls with no key. Without these entries a run would take the ESC queued for
// later and be abandoned.
void idle(testing::HeadlessConsole& hc, int n) {
    for (int i = 0; i < n; ++i) hc.push_idle();
}

TEST(LogListScreen, RangeToATextFileThenLeave) {
    testing::HeadlessConsole hc;
    LogFixture f;
    // F, the default path, start 1, end "5", yes; the run polls the keyboard per record.
    hc.type_keys({'F', KEY_RETURN, KEY_RETURN, '5', ' ', KEY_RETURN, 'y'});
    idle(hc, 10);
    hc.type_keys({KEY_ESC});
    log_list_screen(f.settings, f.qso, f.companion);
    std::string text = read_whole_file(f.dir.file("LOGLST.TXT"));
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 12u) << text;  // pages of 2: header, 2 records, footer, FF; the last one open
    EXPECT_EQ(got[0], "No.   CALL\r");
    EXPECT_EQ(got[1].substr(0, 6), "1     ");
    EXPECT_EQ(got[3], "--\r");
    // getline drops the LF and leaves the CR. Index 4 ends the first page of five lines; index 11
    // = 5 + 5 + 1 is the record under the third header.
    EXPECT_EQ(got[4], "\f\r");
    EXPECT_EQ(got[11].substr(0, 6), "5     ");
    EXPECT_EQ(f.stored_start, 5);
    EXPECT_FALSE(temporary_left(f.dir.path(), "LOGLST.TXT"));
}

TEST(LogListScreen, InvalidRangeIsRefused) {
    testing::HeadlessConsole hc;
    LogFixture f;
    f.settings.log_list_start = 5;
    // Start 5 and end 5: refused; then ESC leaves without output.
    hc.type_keys({'P', KEY_RETURN, '5', ' ', KEY_RETURN});
    idle(hc, 3);
    hc.type_keys({KEY_ESC});
    log_list_screen(f.settings, f.qso, f.companion);
    // P was chosen, but a sink is made only once a range has been accepted.
    EXPECT_TRUE(f.sinks.empty());
    EXPECT_EQ(f.stored_start, -1);
}

// Each message of the range takes row 21 alone: none keeps the ends of the guide it replaces.
TEST(LogListScreen, RangeMessagesStandAloneOnTheirRow) {
    struct Case {
        const char* what;
        std::initializer_list<KeyCode> keys;
        int column;
        const char8_t* message;
    } cases[] = {
        {"refused range", {'P', KEY_RETURN, '5', ' ', KEY_RETURN}, 26, u8"  ナンバーの指定が違います  "},
        {"question", {'P', KEY_RETURN, '9', ' ', KEY_RETURN}, 30, u8"よろしいですか？　 y/n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::HeadlessConsole hc;
        testing::PauseScreens pauses(hc);
        LogFixture f;
        f.settings.log_list_start = 5;
        hc.type_keys(c.keys);
        // The question waits for its answer: the screen stops there.
        EXPECT_THROW(log_list_screen(f.settings, f.qso, f.companion), platform::KeyScriptExhausted);
        const std::u8string want = testing::row_with_only(c.column, c.message);
        // A message may already be replaced when the keys run out, so the screens recorded at
        // pauses count as well as the row now shown.
        EXPECT_TRUE(pauses.any_row_is(21, want) || hc.row_text(21) == want) << pauses.rows(21);
    }
}

TEST(LogListScreen, PrinterRunIsOneJobAndEscAbandonsIt) {
    testing::HeadlessConsole hc;
    LogFixture f;
    hc.type_keys({'P', KEY_RETURN, '3', ' ', KEY_RETURN, 'y'});
    idle(hc, 10);
    // The second run, from 4 to 9: stopped by ESC during printing, nothing sent.
    hc.type_keys({KEY_RETURN, '9', ' ', KEY_RETURN, 'y', KEY_ESC});
    idle(hc, 3);
    hc.type_keys({KEY_ESC});
    log_list_screen(f.settings, f.qso, f.companion);
    // One sink for each run. The second was made because its run had started, but a job is
    // delivered only when the list is complete, so ESC leaves it empty.
    ASSERT_EQ(f.sinks.size(), 2u);
    ASSERT_EQ(f.sinks[0]->jobs.size(), 1u);
    EXPECT_NE(f.sinks[0]->jobs[0].find("\r\n\f"), std::string::npos);
    EXPECT_TRUE(f.sinks[1]->jobs.empty());
}

TEST(LogListScreen, MissingDefinitionLeavesTheScreen) {
    testing::HeadlessConsole hc;
    LogFixture f;
    f.settings.definition_stem = "NONE";
    // One key answers the message. No ESC follows, so a screen that went on to offer its choice
    // would run out of keys and throw.
    hc.type_keys({' '});
    log_list_screen(f.settings, f.qso, f.companion);
    EXPECT_TRUE(f.sinks.empty());
}

TEST(LogListScreen, DataFileIsNeverTheOutput) {
    testing::HeadlessConsole hc;
    LogFixture f;
    // The typed path maps to a file named in data_files, so its bytes must be the same before and
    // after.
    std::string before = read_whole_file(f.dir.file("TARNIK.DBS"));
    // F, then the path of the QSO table: refused, back to the choice; ESC leaves.
    hc.type_keys({'F', KEY_HOME_CLR});
    hc.type_keys({'A', ':', 'T', 'A', 'R', 'N', 'I', 'K', '.', 'D', 'B', 'S', KEY_RETURN});
    idle(hc, 4);
    hc.type_keys({KEY_ESC});
    log_list_screen(f.settings, f.qso, f.companion);
    EXPECT_EQ(read_whole_file(f.dir.file("TARNIK.DBS")), before);
}

}  // namespace
}  // namespace tarnik
