#include <gtest/gtest.h>

#include "print/log_list.h"
#include "print/log_list_check.h"
#include "qsl/qsl_definition.h"
#include "qsl/sample_definitions.h"
#include "qsl_test_support.h"

namespace tarnik {
namespace {

TEST(SampleDefinitions, BothLoadAndAnExistingFileIsKept) {
    TempDir dir;
    std::ofstream(dir.file("SAMPLE.CFG"), std::ios::binary) << "mine\r\n";
    ASSERT_EQ(write_sample_definitions(dir.path()), 0);
    EXPECT_EQ(read_whole_file(dir.file("SAMPLE.CFG")), "mine\r\n");
    EXPECT_EQ(read_whole_file(dir.file("SAMPLE.QSL")), sample_qsl_definition());

    QslTemplate t;
    DefinitionProblem p;
    EXPECT_EQ(load_qsl_definition(dir.file("SAMPLE.QSL"), t, p), QslLoad::Ok) << p.line;
    EXPECT_TRUE(t.needs_comment);

    std::ofstream(dir.file("LIST.CFG"), std::ios::binary) << sample_log_list_definition();
    LogListDefinition d;
    ASSERT_TRUE(parse_log_list_definition(dir.file("LIST.CFG"), d));
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.header_lines.size(), 2u);
    EXPECT_TRUE(d.has_template);
    EXPECT_EQ(d.footer_lines.size(), 1u);

    // Each column under its heading, the grid locator among them (the lists of menu G are in
    // locator order), on one 80-column line.
    QsoRecord q = QsoRecord::blank();
    const auto put = [](auto& field, std::string_view text) { text.copy(field.data(), field.size()); };
    put(q.calls, "JA1ABC");
    put(q.mode, "CW ");
    put(q.code, "1001");
    put(q.gl, "PM95VQ");
    put(q.name, "TARO YAMADA");
    q.qsl[1] = '*';
    const std::string line =
        log_list_record_line(d.record_template, {.qso = &q, .texts = nullptr, .number = 12, .form = {}});
    const std::string& heads = d.header_lines[1];
    EXPECT_LE(line.size(), 80u);
    ASSERT_NE(line.find("PM95VQ"), std::string::npos) << line;
    for (const auto& [head, value] :
         {std::pair{"CALL", "JA1ABC"}, {"GL", "PM95VQ"}, {"NAME", "TARO YAMAD"}, {"MODE", "CW"}, {"CODE", "1001"}})
        EXPECT_EQ(line.find(value), heads.find(head)) << head << "\n" << heads << "\n" << line;

    LogListProblem problem;
    EXPECT_TRUE(check_log_list_definition(sample_log_list_definition(), problem)) << problem.line;
}

// The card a station sends: its own call large at the top (~2), the station worked under
// "To Radio"; menu Q puts MY CALL into the file while it is as shipped, never into an edited one.
TEST(SampleDefinitions, TheCardPrintsTheSendersCallLargeAndTakesMyCall) {
    TempDir dir;
    ASSERT_EQ(write_sample_definitions(dir.path()), 0);
    const auto card_bytes = [&](int type) {
        QslTemplate t;
        DefinitionProblem p;
        EXPECT_EQ(load_qsl_definition(dir.file("SAMPLE.QSL"), t, p), QslLoad::Ok) << p.line;
        const QsoRecord r = qsltest::record_of(qsltest::Qso{});
        const CompanionEntry e = companion_build("", "", "");
        BandTextTable bands;
        QslCardContext c;
        c.qso = &r;
        c.texts = &e;
        c.number = 1;
        c.band = &bands.entry[2];
        c.adjustments = &bands;
        MemoryPrinterPort port;
        Printer printer{port, type};
        render_qsl_template(printer, t, c);
        return port.data;
    };
    const auto enlarged = [](int type, const char* call) {
        return printer_text_bytes(type, 20, std::string(type == PRINTER_ESCP ? "\x1c&" : "\x1bK") + call);
    };
    for (int type : {PRINTER_ESCP, PRINTER_FM}) {
        const std::string card = card_bytes(type);
        EXPECT_NE(card.find(enlarged(type, SAMPLE_OWN_CALL)), std::string::npos) << type;
    }

    for (const char* refused : {"", "JA1!K", "ja1abc"}) {
        EXPECT_EQ(put_own_call_in_sample(dir.path(), refused), 0);
        EXPECT_EQ(read_whole_file(dir.file("SAMPLE.QSL")), sample_qsl_definition()) << refused;
    }
    ASSERT_EQ(put_own_call_in_sample(dir.path(), "JA1ZZZ/1          "), 0);
    EXPECT_NE(card_bytes(PRINTER_ESCP).find(enlarged(PRINTER_ESCP, "JA1ZZZ/1")), std::string::npos);
    // Once the call is in, the file is the operator's: another call changes nothing.
    const std::string mine = read_whole_file(dir.file("SAMPLE.QSL"));
    ASSERT_EQ(put_own_call_in_sample(dir.path(), "JA2YYY"), 0);
    EXPECT_EQ(read_whole_file(dir.file("SAMPLE.QSL")), mine);
}

}  // namespace
}  // namespace tarnik
