// The conversion modes through the built program, as an operator types them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "db/dbf_table.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;

namespace {

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Runs the program in dir (drive B: is dir too) without a terminal; returns the exit code.
int run_in(const TempDir& t, const std::string& args) {
    const std::string cmd = "cd " + quoted(t.path()) + " && TARNIK_HOME=" + quoted(t.file("home")) +
                            " TARNIK_DRIVE_B=" + quoted(t.path()) + " " + quoted(TARNIK_BINARY) + " " + args +
                            " </dev/null >" + quoted(t.file("stdout")) + " 2>" + quoted(t.file("stderr"));
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string table_records(const std::string& path) {
    DbfTable t;
    EXPECT_EQ(dbf_open(path, t, DbfAccess::ReadOnly), err::OK) << path;
    std::string all;
    std::vector<std::uint8_t> data(t.data_length());
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        EXPECT_EQ(dbf_read(t, n, data.data()), err::OK);
        all.append(data.begin(), data.end());
    }
    dbf_close(t);
    return all;
}

TEST(ConvertProgram, K3RoundTripThroughTheProgram) {
    TempDir t;
    ASSERT_EQ(synthetic::write_log(t.path(), 400, 11, "LOG"), err::OK);

    // DOS-style names reach the files through the drive mapping.
    ASSERT_EQ(run_in(t, "-tk 'B:\\LOG.DBS' 'B:\\OUT.K3'"), 0) << read_whole_file(t.file("stderr"));
    const std::string k3 = read_whole_file(t.file("OUT.K3"));
    EXPECT_EQ(std::count(k3.begin(), k3.end(), '\n'), 400);
    ASSERT_EQ(run_in(t, "-c NEW.DBS"), 0) << read_whole_file(t.file("stderr"));
    ASSERT_EQ(run_in(t, "-sK OUT.K3 NEW.DBS"), 0) << read_whole_file(t.file("stderr"));
    EXPECT_EQ(table_records(t.file("NEW.DBS")), table_records(t.file("LOG.DBS")));
    EXPECT_TRUE(read_whole_file(t.file("stdout")).empty());  // no progress without a terminal
}

TEST(ConvertProgram, ArgumentsFailuresAndNames) {
    TempDir t;
    ASSERT_EQ(synthetic::write_log(t.path(), 10, 2, "LOG"), err::OK);

    // The wrong number of arguments: the option is ignored and start-up goes on (here to
    // its refusal to run without a terminal); nothing is written.
    EXPECT_EQ(run_in(t, "-tk LOG.DBS A.K3 1 extra"), 1);
    EXPECT_NE(read_whole_file(t.file("stderr")).find("terminal"), std::string::npos);
    EXPECT_FALSE(exists(t.file("A.K3")));

    // A file that does not open: its code as the exit code and the message in UTF-8.
    EXPECT_EQ(run_in(t, "-t NONE.DBS A.TXT"), 5);
    const std::string msg = read_whole_file(t.file("stderr"));
    EXPECT_NE(msg.find(reinterpret_cast<const char*>(u8"ファイルがオープンできません")), std::string::npos) << msg;
    EXPECT_NE(msg.find("NONE.DBS"), std::string::npos);

    // Names after a conversion option are names, even when they look like options.
    EXPECT_EQ(run_in(t, "-c -m.DBS"), 0) << read_whole_file(t.file("stderr"));
    EXPECT_TRUE(exists(t.file("-m.DBS")));
    EXPECT_TRUE(exists(t.file("-m.DBR")));
}

// Without a terminal nothing can be asked: an existing output is replaced only with -y, and
// a log's own file never.
TEST(ConvertProgram, OutputsAreRefusedOrReplacedOnlyWhenAsked) {
    TempDir t;
    ASSERT_EQ(synthetic::write_log(t.path(), 10, 2, "LOG"), err::OK);
    ASSERT_EQ(synthetic::write_log(t.path(), 3, 5, "OTHER"), err::OK);
    const std::string live = read_whole_file(t.file("LOG.DBS"));

    EXPECT_EQ(run_in(t, "-t OTHER.DBS LOG.DBS"), 1);
    EXPECT_NE(read_whole_file(t.file("stderr"))
                  .find(reinterpret_cast<const char*>(u8"ログのデータファイルには書き出しません")),
              std::string::npos)
        << read_whole_file(t.file("stderr"));
    EXPECT_EQ(run_in(t, "-y -t OTHER.DBS LOG.DBS"), 1);
    EXPECT_EQ(read_whole_file(t.file("LOG.DBS")), live);

    ASSERT_EQ(run_in(t, "-t LOG.DBS OUT.TXT"), 0) << read_whole_file(t.file("stderr"));
    EXPECT_EQ(run_in(t, "-t OTHER.DBS OUT.TXT"), 1);
    EXPECT_NE(read_whole_file(t.file("stderr")).find("-y"), std::string::npos);
    const std::string kept = read_whole_file(t.file("OUT.TXT"));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 10);
    EXPECT_EQ(run_in(t, "-y -t OTHER.DBS OUT.TXT"), 0) << read_whole_file(t.file("stderr"));
    const std::string out = read_whole_file(t.file("OUT.TXT"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
}

}  // namespace
