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
    LogListProblem problem;
    EXPECT_TRUE(check_log_list_definition(sample_log_list_definition(), problem)) << problem.line;
}

}  // namespace
}  // namespace tarnik
