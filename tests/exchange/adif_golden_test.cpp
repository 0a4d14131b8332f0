// The bytes of an export of a large generated log, fixed: the export's speed work never
// changes a byte of what it writes (ADI through the straight path, ADX through the field list).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exchange/adif_log.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// The file after its header (which carries the time of the export and the version).
std::string body(const std::string& text, const std::string& end_of_header) {
    const std::size_t at = text.find(end_of_header);
    return at == std::string::npos ? std::string() : text.substr(at + end_of_header.size());
}

TEST(AdifGolden, TheExportOfAGeneratedLogIsByteForByteAsBefore) {
    TempDir dir;
    ASSERT_EQ(synthetic::write_log(dir.path(), 20000, 26), err::OK);
    ASSERT_EQ(synthetic::write_master(dir.path(), 400, 26), err::OK);
    // The sizes and FNV-1a digests of the files the export wrote before it was made faster.
    struct Golden {
        const char* name;
        const char* end_of_header;
        std::size_t size;
        std::uint64_t digest;
    };
    const Golden goldens[] = {
        {"out.adi", "<EOH>\r\n", 7758241, 10603856458249376711ULL},
        {"out.adx", "</HEADER>\r\n", 15205438, 16274508633650266819ULL},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.name);
        ExportSummary s;
        std::string error;
        ASSERT_TRUE(export_log(log_paths(dir.path()), dir.file(g.name), 0, 0, s, error)) << error;
        EXPECT_EQ(s.exported, 20000u);
        const std::string b = body(read_whole_file(dir.file(g.name)), g.end_of_header);
        EXPECT_EQ(b.size(), g.size);
        EXPECT_EQ(fnv1a(b), g.digest);
    }
}

}  // namespace
