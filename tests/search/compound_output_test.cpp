// Letter L: the questions, the outputs chosen by the file name, and the safety of the
// output file.
#include "search_test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/dbf_table.h"
#include "db/qso_text_line.h"
#include "platform/printer_sink.h"
#include "print/log_list.h"
#include "print/printer.h"
#include "search/log_list_output.h"
#include "search/output_file.h"
#include "support/file_text.h"
#include "support/message_rows.h"

namespace tarnik::testing {
namespace {

class CompoundOutput : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        add(q("JA1AAA", "1001", sjis(u8"東京")));  // 1
        add(q("JA2BBB", "2001", ""));              // 2
        add(q("JA1CCC", "1001", ""));              // 3
        add(q("JA1DDD", "1002", ""));              // 4
    }
    static TestQso q(const char* call, const char* code, const std::string& qth) {
        TestQso t;
        t.call = call;
        t.code = code;
        t.qth = qth;
        return t;
    }
    std::string out(const std::string& name) const { return log->dir.file(name); }
    // Method B, output to the file (the 12 typed characters cover the default name), the
    // order letter; then JA1 as the one criterion, a key at the end of the walk and ESC.
    void to_file(const std::string& name12, KeyCode order = KEY_RETURN, bool ja1_search = true) {
        keys({KEY_RETURN, 'F', KEY_RETURN});
        text(name12);
        key(KEY_RETURN);
        if (order != KEY_RETURN) key(order);
        key(KEY_RETURN);
        if (!ja1_search) return;
        hc.push_idle();  // the criteria form discards pending keys
        text("JA1");
        keys({KEY_F1, KEY_SPACE, KEY_ESC});
    }
    std::string k3_line(std::uint32_t n) {
        std::uint8_t data[QSO_DATA_LENGTH];
        EXPECT_EQ(dbf_read(log->qso, n, data), err::OK);
        QsoRecord r;
        qso_unpack(data, r);
        CompanionEntry e;
        if (r.ofs != 0) {
            EXPECT_EQ(companion_read(log->companion, r.ofs, e), err::OK);
        }
        return qso_k3_line(r, &e) + "\r\n";
    }
};

TEST_F(CompoundOutput, K3ByTheFinalExtension) {
    to_file("ABCDEFGHI.K3");
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_EQ(read_whole_file(out("ABCDEFGHI.K3")), k3_line(1) + k3_line(3) + k3_line(4));
    EXPECT_FALSE(temporary_left(log->dir.path(), "ABCDEFGHI.K3"));
}

TEST_F(CompoundOutput, DbaseTableInTheExportLayout) {
    search.export_widths = {7, 0, 6, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    to_file("ABCDEFGH.DBF");
    compound_output(tarnik::testing::test_run_context(), search);
    DbfTable t;
    ASSERT_EQ(dbf_open(out("ABCDEFGH.DBF"), t, DbfAccess::ReadOnly), err::OK);
    EXPECT_EQ(t.header.version, DBF_VERSION_DBASE3);
    ASSERT_EQ(t.record_count(), 3u);
    ASSERT_EQ(t.fields.size(), 3u);
    EXPECT_EQ(t.fields[0].name, "CALLS");
    EXPECT_EQ(t.fields[2].name, "CODE");
    std::string rec(t.data_length(), ' ');
    ASSERT_EQ(dbf_read(t, 2, rec.data()), err::OK);
    EXPECT_EQ(rec, "JA1CCC 2405061001  ");
    dbf_close(t);
}

TEST_F(CompoundOutput, CodeOrderWithoutRepeatsWritesEachCodeOnce) {
    to_file("ABCDEFGHI.K3", 'D');
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_EQ(read_whole_file(out("ABCDEFGHI.K3")), k3_line(1) + k3_line(4));
}

TEST_F(CompoundOutput, SeveralSearchesGoToTheSameOutput) {
    keys({KEY_RETURN, 'F', KEY_RETURN});
    text("ABCDEFGHI.K3");
    keys({KEY_RETURN, KEY_RETURN});
    hc.push_idle();
    text("JA2");
    keys({KEY_F1, KEY_SPACE});
    hc.push_idle();
    text("JA1DDD");
    keys({KEY_F1, KEY_SPACE, KEY_ESC});
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_EQ(read_whole_file(out("ABCDEFGHI.K3")), k3_line(2) + k3_line(4));
}

TEST_F(CompoundOutput, AnOpenDataFileIsNeverTheOutput) {
    const std::string before = read_whole_file(log->path(".DBS"));
    // The same file under other spellings of its name.
    for (const char* name : {"TARNIK.DBS  ", "./TARNIK.DBS", "tarnik.dbs  ", "TARNIK.DX1  "}) {
        hc.terminal = platform::HeadlessTerminal{};
        keys({KEY_RETURN, 'F', KEY_RETURN});
        text(name);
        keys({KEY_RETURN, KEY_RETURN});  // refused each time: the order is never asked
        run_until_waiting([this] { compound_output(tarnik::testing::test_run_context(), search); });
        EXPECT_EQ(shown_text(20, 14, 26), u8"出力先のパス・ファイル名 [") << name;
        EXPECT_NE(shown_text(19, 14, 12), u8"★  検索デー") << name;
    }
    EXPECT_EQ(read_whole_file(log->path(".DBS")), before);
    EXPECT_FALSE(temporary_left(log->dir.path(), "TARNIK.DBS"));
}

// The messages of row 24 stand alone there, over the list definition's path shown before.
TEST_F(CompoundOutput, MessagesOfRow24ClearTheDefinitionsPath) {
    struct Case {
        const char* name;  // the output file typed
        int column;
        const char8_t* message;
    } cases[] = {
        {"TARNIK.DBS  ", 14, u8" データファイルには出力できません "},
        {"ABCDEFGHI.K3", 30, u8"  確定しました  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hc.terminal = platform::HeadlessTerminal{};
        PauseScreens pauses(hc);
        search.log_list.load_definition = [] {
            put_text(3, position_word(24), sjis(u8"（/home/operator/tarnik/LOGLIST.CFG）"));
            return true;
        };
        keys({KEY_RETURN, 'F', KEY_RETURN});
        text(c.name);
        keys({KEY_RETURN, KEY_RETURN});
        run_until_waiting([this] { compound_output(tarnik::testing::test_run_context(), search); });
        EXPECT_TRUE(pauses.any_row_is(24, row_with_only(c.column, c.message))) << pauses.rows(24);
    }
}

// An answered question keeps its answer in its bracket while the next one is asked.
TEST_F(CompoundOutput, AnsweredQuestionsKeepTheirAnswers) {
    keys({'E', KEY_RETURN, KEY_RETURN});
    run_until_waiting([this] { compound_output(tarnik::testing::test_run_context(), search); });
    EXPECT_EQ(shown_text(18, 63, 3), u8"[E]");
    EXPECT_EQ(shown_text(19, 63, 3), u8"[P]");
}

TEST_F(CompoundOutput, AnExistingFileIsReplacedOnlyAfterYes) {
    { std::ofstream(out("ABCDEFGHI.K3")) << "KEEP"; }
    keys({KEY_RETURN, 'F', KEY_RETURN});
    text("ABCDEFGHI.K3");
    keys({KEY_RETURN, 'N', KEY_ESC});  // no: the name again; ESC ends
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_EQ(read_whole_file(out("ABCDEFGHI.K3")), "KEEP");

    hc.terminal = platform::HeadlessTerminal{};
    keys({KEY_RETURN, 'F', KEY_RETURN});
    text("ABCDEFGHI.K3");
    keys({KEY_RETURN, 'Y', KEY_RETURN});
    hc.push_idle();
    text("JA2");
    keys({KEY_F1, KEY_SPACE, KEY_ESC});
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_EQ(read_whole_file(out("ABCDEFGHI.K3")), k3_line(2));
}

// L's question takes the name as typed: a name in lower case is not upper-cased.
TEST_F(CompoundOutput, TheFileTakesTheNameAsTyped) {
    to_file("abcdefghi.k3");
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_TRUE(std::filesystem::exists(out("abcdefghi.k3")));
    EXPECT_FALSE(std::filesystem::exists(out("ABCDEFGHI.K3")));
}

TEST_F(CompoundOutput, AnInterruptedOutputLeavesTheOldFile) {
    { std::ofstream(out("ABCDEFGHI.K3")) << "KEEP"; }
    keys({KEY_RETURN, 'F', KEY_RETURN});
    text("ABCDEFGHI.K3");
    keys({KEY_RETURN, 'Y', KEY_RETURN});
    hc.push_idle();
    text("JA1");
    key(KEY_F1);  // the script ends while the walk waits at its end
    run_until_waiting([this] { compound_output(tarnik::testing::test_run_context(), search); });
    EXPECT_EQ(read_whole_file(out("ABCDEFGHI.K3")), "KEEP");
    EXPECT_FALSE(temporary_left(log->dir.path(), "ABCDEFGHI.K3"));
}

// The log-list outputs over a definition of two records per page.
class LogListOutput : public CompoundOutput {
protected:
    void SetUp() override {
        CompoundOutput::SetUp();
        std::ofstream(out("TLIST.CFG"), std::ios::binary) << "; test list\r\n1\r\nHDR\r\nB\r\n!j|!n|!c\r\nE\r\nFTR\r\n";
        print.definition_stem = "TLIST";
        print.definition_folder = log->dir.file("");
        print.lines_per_page = 2;
        print.left_margin = 2;
        print.make_sink = [this] { return std::make_unique<Forward>(sink); };
        search.log_list = log_list_hooks(print);
    }
    // What the print library's engine gives for these records on a printer of the type.
    std::string engine_bytes(int type, std::initializer_list<std::uint32_t> numbers) {
        LogListDefinition def;
        EXPECT_TRUE(parse_log_list_definition(out("TLIST.CFG"), def));
        MemoryPrinterPort port;
        Printer printer{port, type};
        LogListEngine engine(def, ListTarget{&printer, "  ", nullptr, {}}, 2);
        long counter = 1;
        for (std::uint32_t n : numbers) {
            std::uint8_t data[QSO_DATA_LENGTH];
            EXPECT_EQ(dbf_read(log->qso, n, data), err::OK);
            QsoRecord r;
            qso_unpack(data, r);
            CompanionEntry e;
            if (r.ofs != 0) {
                EXPECT_EQ(companion_read(log->companion, r.ofs, e), err::OK);
            }
            engine.list_record_paged(LogListRecord{&r, &e, n, {}}, counter++);
        }
        return port.data;
    }
    // Method B, the printer, natural order; JA1 as the one criterion. The printer's ready
    // check polls the keyboard as the walk does: the key at the end of the walk comes after
    // the operator has watched the output for a while.
    void to_printer() {
        keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
        hc.push_idle();
        text("JA1");
        key(KEY_F1);
        for (int i = 0; i < 12; ++i) hc.push_idle();
        keys({KEY_SPACE, KEY_ESC});
    }
    struct Forward final : platform::PrinterSink {
        explicit Forward(platform::MemorySink& to) : to(to) {}
        bool ready() override { return to.ready(); }
        platform::SinkResult deliver(std::string_view job) override { return to.deliver(job); }
        platform::MemorySink& to;
    };
    PrintSettings print;
    platform::MemorySink sink;
};

TEST_F(LogListOutput, TextFileHoldsTheDefinedLinesOfTheMatches) {
    to_file("ABCDEFGH.TXT");
    compound_output(tarnik::testing::test_run_context(), search);
    // Header and footer by the paging rule, no margin in a file, a final line end.
    EXPECT_EQ(read_whole_file(out("ABCDEFGH.TXT")),
              "HDR\r\n1001  |1     |JA1AAA\r\n1001  |3     |JA1CCC\r\nFTR\r\n\f\r\n"
              "HDR\r\n1002  |4     |JA1DDD\r\n\r\n");
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(LogListOutput, PrinterGetsOneJobInTheFamilysBytes) {
    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        hc.terminal = platform::HeadlessTerminal{};
        sink.jobs.clear();
        print.printer_type = type;
        search.log_list = log_list_hooks(print);
        PauseScreens pauses(hc);
        to_printer();
        compound_output(tarnik::testing::test_run_context(), search);
        ASSERT_EQ(sink.jobs.size(), 1u) << type;
        // Where the job went, as every print says it, before the screen is left.
        bool said = false;
        for (const platform::ScreenCells& s : pauses.screens)
            said = said || row_of(s, 25).starts_with(u8"  印刷しました → ");
        EXPECT_TRUE(said) << pauses.rows(25);
        EXPECT_EQ(sink.jobs[0], engine_bytes(type, {1, 3, 4})) << type;
        EXPECT_NE(sink.jobs[0].find(printer_text_bytes(type, 1, "1001  |3     |JA1CCC")), std::string::npos) << type;
    }
    EXPECT_NE(engine_bytes(PRINTER_FM, {1}), engine_bytes(PRINTER_ESCP, {1}));
}

TEST_F(LogListOutput, GivingUpAtTheReadyCheckPrintsNothing) {
    sink.is_ready = false;
    keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
    hc.push_idle();
    text("JA1");
    keys({KEY_F1, KEY_ESC, KEY_ESC});  // ESC at the not-ready message, ESC at the form
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(LogListOutput, AMissingDefinitionEndsTheOperation) {
    print.definition_stem = "NONE";
    search.log_list = log_list_hooks(print);
    key(KEY_SPACE);  // the key after the two messages
    compound_output(tarnik::testing::test_run_context(), search);
    EXPECT_TRUE(sink.jobs.empty());
    EXPECT_FALSE(platform::vfs().exists(out("LOGLST.TXT")));
}

TEST(OutputFormat, ByTheFinalExtensionOfTheFileName) {
    struct Case {
        const char* name;
        OutputFormat format;
    } cases[] = {
        {"A:LIST.K3", OutputFormat::K3},
        {"/tmp/x/list.dbf", OutputFormat::Dbase},
        {"LIST.DBF", OutputFormat::Dbase},
        {"/tmp/X.K3/LIST.TXT", OutputFormat::LogList},
        {"/tmp/X.DBF/LIST", OutputFormat::LogList},
        {"LIST.K3.TXT", OutputFormat::LogList},
        {"LIST.K33", OutputFormat::LogList},
        {"C:\\OUT.K3\\LOG.TXT", OutputFormat::LogList},
    };
    for (const Case& c : cases) EXPECT_EQ(output_format_of(c.name), c.format) << c.name;
}

}  // namespace
}  // namespace tarnik::testing
