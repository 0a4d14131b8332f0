// Where an ADIF export may go: never over a file of a log or a file a running system holds,
// an existing file replaced only when the operator allowed it, and then whole.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/index_build.h"
#include "exchange/adif_log.h"
#include "platform/file_lock.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

void write_all(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool always(const std::string&) { return true; }
bool never(const std::string&) { return false; }

TEST(AdifExportTarget, NeverOverAFileOfALogNorAFileInUse) {
    TempDir dir;
    ASSERT_EQ(synthetic::write_log(dir.path(), 40, 3), err::OK);
    ASSERT_EQ(build_index(dir.file("TARNIK.DBS"), "CALLS", dir.file("TARNIK.DX0")), err::OK);
    write_all(dir.file("TARNIK.SET"), "settings of the log");
    // A companion file and a table of the log under names of ADIF files.
    write_all(dir.file("TEXTS.ADI"), read_whole_file(dir.file("TARNIK.DBR")));
    write_all(dir.file("TABLE.ADX"), read_whole_file(dir.file("TARNIK.DBS")));
    write_all(dir.file("HELD.ADI"), "a file a running system holds");
    platform::FileLock running;
    ASSERT_EQ(running.acquire(dir.file("HELD.ADI")), platform::LockResult::Locked);

    const LogPaths log = log_paths(dir.path());
    struct Case {
        const char* target;
        const char* why;
    } cases[] = {
        {"TARNIK.DBR", "ログのデータファイル"},
        {"tarnik.dbs", "ログのデータファイル"},
        {"TARNIK.DX0", "ログのデータファイル"},
        {"TARNIK.SET", "ログのデータファイル"},
        {"OTHER.DBR", "ログのデータファイル"},  // not there: the name alone is enough
        {"TEXTS.ADI", "ログのデータファイル"},
        {"TABLE.ADX", "ログのデータファイル"},
        {"HELD.ADI", "使用中"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string target = dir.file(c.target);
        const std::string before = read_whole_file(platform::vfs().resolve(target));
        ExportSummary s;
        std::string error;
        EXPECT_FALSE(export_log(log, target, 0, 0, s, error, always));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(read_whole_file(platform::vfs().resolve(target)), before);
    }
    EXPECT_FALSE(platform::vfs().exists(dir.file("OTHER.DBR")));
}

TEST(AdifExportTarget, AnExistingFileIsReplacedOnlyWhenAllowedAndWhole) {
    TempDir dir;
    ASSERT_EQ(synthetic::write_log(dir.path(), 10, 5), err::OK);
    const std::string out = dir.file("LOG.ADI");
    write_all(out, "an earlier export\r\n");
    ExportSummary s;
    std::string error;
    EXPECT_FALSE(export_log(log_paths(dir.path()), out, 0, 0, s, error, never));
    EXPECT_NE(error.find("-y"), std::string::npos) << error;
    EXPECT_FALSE(export_log(log_paths(dir.path()), out, 0, 0, s, error));  // no one to ask
    EXPECT_EQ(read_whole_file(out), "an earlier export\r\n");

    ExportSummary done;
    ASSERT_TRUE(export_log(log_paths(dir.path()), out, 0, 0, done, error, always)) << error;
    EXPECT_EQ(done.exported, 10u);
    EXPECT_NE(read_whole_file(out).find("<EOH>"), std::string::npos);
    EXPECT_FALSE(temporary_left(dir.path(), "LOG.ADI"));
}

}  // namespace
