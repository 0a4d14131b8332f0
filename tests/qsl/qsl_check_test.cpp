/*
 * Checks the list of QSOs whose cards are still missing, from the rule that selects a record to
 * the finished list on printer, file or screen. The first tests call the selection and the line
 * layout directly. The others run the whole screen with scripted keys on a small log in a
 * temporary folder, with settings that lead the printer and the file names back into the test. All
 * keys must be queued before the screen starts, since it returns only when it is left.
 */
#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "qsl/qsl_check.h"
#include "qsl_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using namespace qsltest;

TEST(QslCheck, WhichQsosAreListed) {
    struct Case {
        const char* qsl;
        bool not_received, not_sent;
    } cases[] = {
        {"   ", true, true}, {"N  ", false, false}, {" * ", true, false}, {"  *", false, true}, {"J**", false, false},
    };
    // The three characters are read by place: N in the first takes the record off both lists, a
    // star in the second means sent, and a star in the third means received. So " * " is still
    // waiting for a card but needs none sent.
    for (const Case& c : cases) {
        Qso q;
        q.qsl = c.qsl;
        QsoRecord r = record_of(q);
        EXPECT_EQ(qsl_check_listed(r, QslCheckList::NotReceived), c.not_received) << c.qsl;
        EXPECT_EQ(qsl_check_listed(r, QslCheckList::NotSent), c.not_sent) << c.qsl;
    }
}

TEST(QslCheck, ScreenLineColumnsFallUnderTheHeader) {
    Qso q;
    q.potbl = "3  ";
    q.freq = "7.050";
    q.name = "HANAKO TANAKA";
    q.qth = "TOKYO CHIYODA-KU MARUNOUCHI";
    q.utc = true;
    QsoRecord r = record_of(q);
    const std::string line = qsl_check_line_text(r, companion_build(q.qth, "", ""));
    EXPECT_EQ(line.size(), 80u);
    // The portable suffix is joined to the call: the field "3  " gives /3 without its blanks.
    EXPECT_EQ(line.substr(0, 12), "JA1ABC/3    ");
    EXPECT_EQ(line.substr(12, 8), "24-05-06");
    EXPECT_EQ(line.substr(23, 6), "12:34U");
    EXPECT_EQ(line.substr(32, 4), "7.05");
    EXPECT_EQ(line.substr(38, 3), "SSB");
    // Long texts are cut at their column: the name keeps 8 characters, and the place keeps 18,
    // which ends the line at 62 + 18 = 80.
    EXPECT_EQ(line.substr(44, 8), "HANAKO T");
    EXPECT_EQ(line.substr(54, 6), "100101");
    EXPECT_EQ(line.substr(62, 18), "TOKYO CHIYODA-KU M");
    EXPECT_EQ(qsl_check_header().size(), 80u);
}

// The screen takes ownership of the sink that make_sink returns. This one passes the calls on to a
// sink the fixture owns, so the jobs can still be read after the screen has gone.
struct Forward final : platform::PrinterSink {
    explicit Forward(platform::MemorySink& m) : m_(m) {}
    bool ready() override { return m_.ready(); }
    platform::SinkResult deliver(std::string_view job) override { return m_.deliver(job); }
    platform::MemorySink& m_;
};

struct CheckFixture {
    testing::HeadlessConsole hc;
    SmallLog log;
    PrintSettings s;
    platform::MemorySink sink;

    explicit CheckFixture(const std::vector<Qso>& qsos) : log(qsos) {
        // The stem LIST in the settings leads to this file. The third and fourth lines describe
        // one QSO: number, call, date, time and mode, as the text file test shows.
        std::ofstream(log.dir.file("LIST.CFG"), std::ios::binary)
            << "1\r\nNOT RECEIVED  !D\r\nB\r\n!n !c !d !t !M\r\nE\r\n-- end --\r\n";
        s.printer_type = PRINTER_ESCP;
        s.lines_per_page = 2;
        s.left_margin = 2;
        s.definition_stem = "LIST";
        s.definition_folder = log.dir.path();
        s.output_drive = 'A';
        // Drops the two characters of the drive, so A:LOGLST.TXT lands in the temporary folder.
        // The function holds this, so a fixture must not be copied or moved.
        s.map_path = [this](const std::string& p) { return log.dir.file(p.substr(2)); };
        s.data_files = {log.dir.file("TARNIK.DBS"), log.dir.file("TARNIK.DBR")};
        s.make_sink = [this] { return std::unique_ptr<platform::PrinterSink>(new Forward(sink)); };
    }
    // Queues the choices, then 30 idle polls and a last Return, and only then starts the screen,
    // which takes them in this order.
    void run(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) hc.type_keys({k});
        for (int i = 0; i < 30; ++i) hc.push_idle();
        hc.type_keys({KEY_RETURN});
        qsl_check_screen(s, log.qso, log.companion);
    }
};

std::vector<Qso> mixed_log() {
    std::vector<Qso> v;
    const char* calls[] = {"JA1AAA ", "JA2BBB ", "JA3CCC ", "JA4DDD ", "JA5EEE ", "JA6FFF ", "JA7GGG "};
    // Not received leaves records 7, 5, 4 and 1; not sent leaves 7, 5, 2 and 1. Record 3 has N and
    // record 6 both stars, so they are on neither list.
    const char* marks[] = {"   ", "  *", "N  ", " * ", "   ", " **", "   "};
    for (int i = 0; i < 7; ++i) {
        Qso q;
        q.call = calls[i];
        q.qsl = marks[i];
        q.dd = 1 + i;
        v.push_back(q);
    }
    return v;
}

TEST(QslCheckScreen, NotReceivedPageOnThePrinterNewestFirst) {
    CheckFixture f(mixed_log());
    f.run({'R', 'P'});
    ASSERT_EQ(f.sink.jobs.size(), 1u);
    expect_golden("check_list_escp.bin", f.sink.jobs[0]);
    const std::string& job = f.sink.jobs[0];
    // Newest first: 7, 5, 4, 1; two a page, a footer after each full page.
    EXPECT_LT(job.find(printer_text_bytes(PRINTER_ESCP, 1, "7      JA7GGG")),
              job.find(printer_text_bytes(PRINTER_ESCP, 1, "1      JA1AAA")));
    EXPECT_EQ(job.find(printer_text_bytes(PRINTER_ESCP, 1, "3      ")), std::string::npos);
}

TEST(QslCheckScreen, NotSentListToATextFile) {
    CheckFixture f(mixed_log());
    f.run({'S', 'F', KEY_RETURN});
    const std::string text = read_whole_file(f.log.dir.file("LOGLST.TXT"));
    // The heading says NOT RECEIVED here too because it is fixed text from the definition file,
    // not derived from the chosen list. Four QSOs at two lines a page give two pages, each with
    // its own heading, footer and form feed.
    EXPECT_EQ(text,
              "NOT RECEIVED  24-05-06\r\n"
              "7      JA7GGG     24-05-07 12:34J SSB\r\n"
              "5      JA5EEE     24-05-05 12:34J SSB\r\n"
              "-- end --\r\n\f\r\n"
              "NOT RECEIVED  24-05-06\r\n"
              "2      JA2BBB     24-05-02 12:34J SSB\r\n"
              "1      JA1AAA     24-05-01 12:34J SSB\r\n"
              "-- end --\r\n\f\r\n");
}

TEST(QslCheckScreen, ScreenListStopsWhenTheRowsAreFull) {
    std::vector<Qso> many(25);
    CheckFixture f(many);
    for (KeyCode k : {'R', ' '}) f.hc.type_keys({k});
    for (int i = 0; i < 30; ++i) f.hc.push_idle();
    // No key at the "more" prompt: the screen stops there.
    EXPECT_THROW(qsl_check_screen(f.s, f.log.qso, f.log.companion), platform::KeyScriptExhausted);
    EXPECT_EQ(f.hc.text_at(24, 15, 26), u8"登録データがまだあります．");
    EXPECT_EQ(f.hc.text_at(23, 1, 6), u8"JA1ABC");
    // The list starts at record 25 and shows 19 QSOs, down to record 7, so No6 is the next one.
    EXPECT_EQ(f.hc.text_at(3, 59, 16), u8"    19件 ／ No6 ");
}

}  // namespace
}  // namespace tarnik
