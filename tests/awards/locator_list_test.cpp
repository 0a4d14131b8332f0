// Options 3 and 4 of menu G: the log in locator order through the log-list definition.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "awards/grid_locator_screen.h"
#include "awards/locator_list.h"
#include "awards_fixture.h"
#include "console/key_codes.h"
#include "db/extension_table.h"
#include "db/whole_calls.h"
#include "platform/printer_sink.h"
#include "print/printer.h"
#include "support/file_text.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::master_entry;
using testing::Qso;

struct Forward final : platform::PrinterSink {
    explicit Forward(platform::MemorySink& to) : to(to) {}
    bool ready() override { return to.ready(); }
    platform::SinkResult deliver(std::string_view job) override { return to.deliver(job); }
    platform::MemorySink& to;
};

class LocatorList : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(log.path("GLIST.CFG"), std::ios::binary) << "1\r\nHDR\r\nB\r\n!g|!n|!c\r\nE\r\nFTR\r\n";
        PrintSettings& p = log.settings.print;
        p.definition_stem = "GLIST";
        p.definition_folder = log.dir.path();
        p.lines_per_page = 2;
        p.make_sink = [this] { return std::make_unique<Forward>(sink); };
        p.data_files = {log.path("TARNIK.DBS")};
    }
    // Lists through the screen side with the locator index open in its slot.
    LocatorWalk run(bool to_printer) {
        LocatorIndex gl(log.files, log.settings);
        EXPECT_NE(gl.open(), LocatorIndex::Open::OpenFailed);
        const LocatorWalk w = list_by_locator(gl.index(), log.files, log.settings, to_printer);
        gl.close();
        return w;
    }

    AwardsLog log{{master_entry("1001", '4')},
                  std::vector<Qso>{{.gl = "QM05AA"}, {.gl = "PM95AA"}, {.call = "JA2BBB"}, {.gl = "PM95VQ"}}};
    testing::HeadlessConsole hc;
    platform::MemorySink sink;
};

TEST_F(LocatorList, TextFileInAscendingLocatorOrderWithoutBlankLocators) {
    hc.push_idle();
    hc.push_text("GLLIST01.TXT\r");  // twelve characters over the default name
    EXPECT_EQ(run(false), LocatorWalk::Done);
    EXPECT_EQ(read_whole_file(log.path("GLLIST01.TXT")),
              "HDR\r\nPM95AA|2     |JA1AAA\r\nPM95VQ|4     |JA1AAA\r\nFTR\r\n\f\r\nHDR\r\nQM05AA|1     |JA1AAA\r\n");
    EXPECT_EQ(hc.text_at(1, 68, 4), u8"3 件");
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(LocatorList, TheDefinitionFileIsNeverTheOutput) {
    hc.push_idle();
    hc.push_text("GLIST.CFG   \r");
    for (int i = 0; i < 3; ++i) hc.push_idle();  // the refusal stands for two seconds
    hc.push_keys({KEY_ESC});                     // asked again: leave
    EXPECT_EQ(run(false), LocatorWalk::Stopped);
    EXPECT_EQ(read_whole_file(log.path("GLIST.CFG")), "1\r\nHDR\r\nB\r\n!g|!n|!c\r\nE\r\nFTR\r\n");
}

TEST_F(LocatorList, PrinterGetsOneJobAndNoneWhenTheIndexIsOutOfStep) {
    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        sink.jobs.clear();
        log.settings.print.printer_type = type;
        EXPECT_EQ(run(true), LocatorWalk::Done);
        ASSERT_EQ(sink.jobs.size(), 1u) << type;
        const std::string& job = sink.jobs[0];
        // The page header, then the first record in the definition's mode, each after the
        // (empty) margin.
        const auto text = [type](const char* t) { return printer_text_bytes(type, 1, t); };
        EXPECT_EQ(job.rfind(text("") + text("HDR\r\n") + text("") + text("PM95AA|2     |JA1AAA") + "\r\n", 0), 0u)
            << type;
        EXPECT_NE(job.find(printer_text_bytes(type, 1, "QM05AA|1     |JA1AAA")), std::string::npos) << type;
    }
    // A QSO changed behind the index: the list stops and nothing is printed.
    sink.jobs.clear();
    LocatorIndex gl(log.files, log.settings);
    ASSERT_NE(gl.open(), LocatorIndex::Open::OpenFailed);
    ASSERT_EQ(dbf_write_bytes(log.qso, 4, "QN", 1 + qso_ofs::GL, 2), err::OK);
    EXPECT_EQ(list_by_locator(gl.index(), log.files, log.settings, true), LocatorWalk::OutOfStep);
    gl.close();
    EXPECT_TRUE(sink.jobs.empty());
}

// Calls the records hold only in part (an ADIF import of 8J3OLYMPIC and FP/G4EAG): the list
// gives the whole calls the extension table keeps.
TEST_F(LocatorList, TheListGivesTheWholeCallsKeptBesideTheLog) {
    const Qso olympic{.call = "8J3OLYM", .gl = "PM95AB"}, fp{.call = "FP/G4EA", .gl = "PM95AC"};
    log.append(olympic);  // 5
    log.append(fp);       // 6
    ExtensionTable x;
    ASSERT_EQ(x.open(extension_path_of(log.path("TARNIK.DBS"))), err::OK);
    for (const auto& [q, call] : {std::pair{olympic, "8J3OLYMPIC"}, std::pair{fp, "FP/G4EAG"}}) {
        ExtensionEntry e;
        e.call = call;
        ASSERT_EQ(x.put(extension_key(testing::qso_record(q)), e), err::OK);
    }
    ASSERT_EQ(x.close(), err::OK);
    WholeCalls calls;
    calls.load(log.path("TARNIK.DBS"));
    log.files.whole_calls = &calls;
    for (bool to_printer : {false, true}) {
        SCOPED_TRACE(to_printer);
        if (!to_printer) {
            hc.push_idle();
            hc.push_text("GLLIST02.TXT\r");
        }
        EXPECT_EQ(run(to_printer), LocatorWalk::Done);
        const std::string out = to_printer ? sink.jobs.at(0) : read_whole_file(log.path("GLLIST02.TXT"));
        const auto line = [to_printer](const char* t) {
            return to_printer ? printer_text_bytes(PRINTER_ESCP, 1, t) : std::string(t);
        };
        EXPECT_NE(out.find(line("PM95AA|2     |JA1AAA")), std::string::npos) << out;
        EXPECT_NE(out.find(line("PM95AB|5     |8J3OLYMPIC")), std::string::npos) << out;
        EXPECT_NE(out.find(line("PM95AC|6     |FP/G4EAG")), std::string::npos) << out;
    }
}

// The G menu comes back with row 25 saying where the job went.
TEST_F(LocatorList, MenuKeepsWhereThePrintJobWent) {
    hc.type_keys({'3', 'y'});
    EXPECT_THROW(grid_locator_screen(log.files, log.settings), platform::KeyScriptExhausted);
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(hc.text_at(25, 3, 15), u8"印刷しました →");
    EXPECT_EQ(hc.text_at(17, 13, 22), u8"処理を選択してください");
}

}  // namespace
}  // namespace tarnik
