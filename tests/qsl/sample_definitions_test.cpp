#include <gtest/gtest.h>

#include "print/log_list.h"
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
}

}  // namespace
}  // namespace tarnik
