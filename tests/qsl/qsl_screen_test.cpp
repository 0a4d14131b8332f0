#include <gtest/gtest.h>

#include "console/charset.h"
#include "console/console_state.h"
#include "console/key_codes.h"
#include "db/extension_table.h"
#include "qsl/qsl_check.h"
#include "qsl/qsl_run.h"
#include "qsl/qsl_screen.h"
#include "qsl_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using namespace qsltest;

// The screen owns its sink for one job; the jobs stay in the fixture.
struct Forward final : platform::PrinterSink {
    // Keeps a reference, so the jobs and the fail flag stay with the fixture's sink after the
    // screen has destroyed this object.
    explicit Forward(platform::MemorySink& m) : m_(m) {}
    bool ready() override { return m_.ready(); }
    platform::SinkResult deliver(std::string_view job) override { return m_.deliver(job); }
    platform::MemorySink& m_;
};

// The lambdas in the settings capture this, so a fixture must stay where it was built. A
// stored_start of -1 means that the screen never stored a number.
struct ScreenFixture {
    testing::HeadlessConsole hc;
    SmallLog log;
    QslSettings s;
    platform::MemorySink sink;
    long stored_start = -1;
    std::string stored_comments;

    explicit ScreenFixture(const std::vector<Qso>& qsos) : log(qsos) {
        s.print.printer_type = PRINTER_ESCP;
        s.print.make_sink = [this] { return std::unique_ptr<platform::PrinterSink>(new Forward(sink)); };
        s.bands.entry[3].value = "* ";
        s.store_start_number = [this](long n) { stored_start = n; };
        s.read_comments = [] { return std::string(QSL_COMMENTS_SIZE, ' '); };
        s.store_comments = [this](const std::string& b) { stored_comments = b; };
        // The definition is looked for beside the log, so a test supplies one by writing CARD.QSL
        // into log.dir.
        s.definition_folder = log.dir.path();
        s.definition_stem = "CARD";
    }
    // Leaves the settings screen, takes the range as offered and the three choices, then
    // leaves menu Q once the run is over.
    void run_once(std::initializer_list<KeyCode> choices = {KEY_RETURN, KEY_RETURN, KEY_RETURN}) {
        hc.type_keys({KEY_TAB, KEY_RETURN, KEY_RETURN});
        for (KeyCode k : choices) hc.type_keys({k});
        // The idle turns keep ESC back until the run has had time to end.
        for (int i = 0; i < 40; ++i) hc.push_idle();
        hc.type_keys({KEY_ESC});
        qsl_print_screen(s, log.qso, log.companion);
    }
};

TEST(QslPrintScreen, LabelRunMarksExactlyThePrintedQsosAndOffersTheNextStart) {
    Qso issued;
    issued.qsl = " #R";
    Qso no_card;
    no_card.qsl = "N  ";
    ScreenFixture f({Qso{}, issued, Qso{}, no_card, Qso{}, Qso{}});
    f.run_once();
    ASSERT_EQ(f.sink.jobs.size(), 1u);
    // One character per record: 1, 3, 5 and 6 were printed and got "*", record 2 keeps its "#",
    // and record 4 with route N stays blank.
    EXPECT_EQ(f.log.send_marks(), "*#* **");
    // The last record is 6, so the next run is offered from 7.
    EXPECT_EQ(f.stored_start, 7);
    // The same range again with "M": nothing left to print, no job.
    f.run_once();
    EXPECT_EQ(f.sink.jobs.size(), 1u);
}

// A call the record holds only in part (FP/G4EAG kept beside the log as FP/G4EA): the sorted
// run puts it after the QSO whose call is FP/G4EA and its label gives the whole call.
TEST(QslPrintScreen, ASortedLabelRunTakesTheWholeCallsKeptBesideTheLog) {
    console_run_state().zero_slash = false;
    Qso whole, part;
    whole.call = part.call = "FP/G4EA";
    whole.hh = 10;
    part.hh = 11;
    ScreenFixture f({whole, part});
    ExtensionTable x;
    ASSERT_EQ(x.open(extension_path_of(f.log.qso.path)), err::OK);
    ExtensionEntry e;
    e.call = "FP/G4EAG";
    ASSERT_EQ(x.put(extension_key(f.log.read(1)), e), err::OK);
    ASSERT_EQ(x.close(), err::OK);
    f.run_once({KEY_RETURN, 'S', KEY_RETURN});
    console_run_state().zero_slash = true;
    ASSERT_EQ(f.sink.jobs.size(), 1u);
    const auto at = [&f](const char* call) {
        return f.sink.jobs[0].find(printer_text_bytes(PRINTER_ESCP, 1, full_width_call(call)));
    };
    ASSERT_NE(at("FP/G4>"), std::string::npos);
    ASSERT_NE(at("FP/G4E"), std::string::npos);
    EXPECT_LT(at("FP/G4E"), at("FP/G4>")) << "FP/G4EA sorts before FP/G4EAG";
}

// The offered start is a QSO of the log that is not yet issued: the stored number may lie past
// the end (after a run up to the last QSO) or name an issued QSO (after a sort).
TEST(QslPrintScreen, OffersAnUnissuedQsoOfTheLogOrSaysThereIsNone) {
    Qso issued;
    issued.qsl = " * ";
    Qso no_card;
    no_card.qsl = "N  ";
    SmallLog log({issued, issued, Qso{}, no_card, issued});
    struct Case {
        long stored, number;
        bool nothing_new;
    } cases[] = {{1, 3, false}, {0, 3, false}, {3, 3, false}, {4, 4, true}, {9, 5, true}};
    for (const Case& c : cases) {
        const OfferedStart o = offered_start_number(log.qso, c.stored);
        EXPECT_EQ(o.number, c.number) << c.stored;
        EXPECT_EQ(o.nothing_new, c.nothing_new) << c.stored;
    }

    ScreenFixture f({issued, Qso{}, issued});
    f.s.start_number = 4;  // the record after the last run
    f.hc.type_keys({KEY_TAB});
    f.hc.push_idle();
    f.hc.type_keys({KEY_ESC});
    std::u8string start, note;
    f.hc.console.idle_hook = [&] {
        start = f.hc.text_at(17, 29, 6);
        note = f.hc.text_at(22, 20, 40);
    };
    qsl_print_screen(f.s, f.log.qso, f.log.companion);
    EXPECT_EQ(start, u8"3     ");
    EXPECT_EQ(note.substr(0, note.find_last_not_of(u8' ') + 1), u8"3 番から後に未発行のＱＳＯはありません");
    EXPECT_EQ(f.stored_start, -1);  // the stored number is kept as it was
}

TEST(QslPrintScreen, FailedJobLeavesEveryQsoUnmarked) {
    ScreenFixture f({Qso{}, Qso{}, Qso{}});
    f.sink.fail = true;
    // Spelled out instead of using run_once, because a failed job needs one more key between the
    // idle turns and ESC. The five RETURNs are two for the range and three for the choices.
    f.hc.type_keys({KEY_TAB, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN});
    for (int i = 0; i < 40; ++i) f.hc.push_idle();
    f.hc.type_keys({KEY_RETURN});  // the failure message waits for a key
    for (int i = 0; i < 5; ++i) f.hc.push_idle();
    f.hc.type_keys({KEY_ESC});
    qsl_print_screen(f.s, f.log.qso, f.log.companion);
    EXPECT_EQ(f.log.send_marks(), "   ");
    EXPECT_EQ(f.stored_start, -1);
}

TEST(QslPrintScreen, RefusedDefinitionPrintsNothingAndNamesTheLine) {
    ScreenFixture f({Qso{}, Qso{}});
    f.s.by_definition = true;
    std::ofstream(f.log.dir.file("CARD.QSL"), std::ios::binary) << "**\r\n!c^R\r\n!Z^R\r\n";
    f.hc.type_keys({KEY_TAB, KEY_RETURN, KEY_RETURN});
    // No key after the message: the screen stops while it shows it.
    EXPECT_THROW(qsl_print_screen(f.s, f.log.qso, f.log.companion), platform::KeyScriptExhausted);
    const std::u8string row20 = f.hc.row_text(20);
    EXPECT_NE(row20.find(u8"CARD.QSL 3行目：!Z という指令はありません"), std::u8string::npos)
        << std::string(row20.begin(), row20.end());
    EXPECT_EQ(row20.find(u8"終了"), std::u8string::npos) << std::string(row20.begin(), row20.end());
    EXPECT_TRUE(f.sink.jobs.empty());
    EXPECT_EQ(f.log.send_marks(), "  ");
}

TEST(QslPrintScreen, CardRunThroughTheDefinitionFile) {
    ScreenFixture f({Qso{},
                     [] {
                         Qso q;
                         q.call = "JA2XYZ ";
                         return q;
                     }(),
                     Qso{}});
    f.s.by_definition = true;
    std::ofstream(f.log.dir.file("CARD.QSL"), std::ios::binary) << "**\r\nTo !c^R\r\n^F\r\n";
    f.run_once();
    // Three cards go out as one job, and the second is found by its call sign, filled up to the 10
    // columns of !c.
    ASSERT_EQ(f.sink.jobs.size(), 1u);
    const std::string& job = f.sink.jobs[0];
    EXPECT_NE(job.find(printer_text_bytes(PRINTER_ESCP, 1, "To JA2XYZ    \r\n")), std::string::npos);
    EXPECT_EQ(f.log.send_marks(), "***");
    EXPECT_EQ(f.stored_start, 4);
}

// Confirming each QSO: the form shows the QSO being confirmed, its call sign included.
TEST(QslPrintScreen, ConfirmedRunShowsEachQsosCallSign) {
    Qso second;
    second.call = "7L1PY  ";
    second.name = "HANAKO";
    ScreenFixture f({Qso{}, second});
    f.hc.type_keys({KEY_TAB, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, 'K', KEY_RETURN});
    f.hc.type_keys({KEY_RETURN});  // the first QSO's band text
    // No key for the second: the screen stops while it asks.
    EXPECT_THROW(qsl_print_screen(f.s, f.log.qso, f.log.companion), platform::KeyScriptExhausted);
    EXPECT_EQ(f.hc.text_at(8, 4, 7), u8"7L1PY  ");
    EXPECT_EQ(f.hc.text_at(4, 6, 6), u8"2     ");
}

// Row 1 loses the settings screen's key guide: blank while the range is asked, and the
// definition file's path alone there once it is loaded.
TEST(QslPrintScreen, RowOneKeepsNoKeyGuide) {
    for (bool by_definition : {false, true}) {
        SCOPED_TRACE(by_definition);
        ScreenFixture f({Qso{}, Qso{}});
        f.s.by_definition = by_definition;
        std::ofstream(f.log.dir.file("CARD.QSL"), std::ios::binary) << "**\r\nTo !c^R\r\n^F\r\n";
        f.hc.type_keys({KEY_TAB});
        if (by_definition) f.hc.type_keys({KEY_RETURN, KEY_RETURN});
        EXPECT_THROW(qsl_print_screen(f.s, f.log.qso, f.log.companion), platform::KeyScriptExhausted);
        const std::u8string row1 = f.hc.row_text(1);
        if (!by_definition) {
            EXPECT_EQ(row1, std::u8string(80, u8' '));
        } else {
            EXPECT_EQ(row1.substr(0, 5), u8"  （") << std::string(row1.begin(), row1.end());
            EXPECT_EQ(row1.find(u8"次頁"), std::u8string::npos);
        }
    }
}

}  // namespace
}  // namespace tarnik
