// tarnik_adif export on the command line: never over a file of the log, an existing output
// replaced only with -y (standard input is no terminal here, so nobody can be asked).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "db/error_code.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;

namespace {

// Wraps s in single quotes for the shell. A quote inside closes the string, adds an escaped quote
// and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs from the temporary directory, so args can use bare file names; args reaches the shell
// unquoted. Each call overwrites the stdout and stderr files, so check them before the next run.
int adif(const TempDir& t, const std::string& args) {
    const std::string cmd = "cd " + quoted(t.path()) + " && " + quoted(TARNIK_ADIF_BINARY) + " " + args +
                            " </dev/null >" + quoted(t.file("stdout")) + " 2>" + quoted(t.file("stderr"));
    // std::system returns a wait status, not the exit code; -1 here means there was no normal
    // exit.
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AdifExportProgram, NeverOverTheLogsFilesAndAnExistingFileOnlyWithY) {
    TempDir t;
    ASSERT_EQ(synthetic::write_log(t.path(), 12, 4, "LOG"), err::OK);
    const std::string companion = read_whole_file(t.file("LOG.DBR"));

    // -y is given on purpose: it must not lift the refusal for the log's own companion file.
    EXPECT_EQ(adif(t, "export LOG.DBS LOG.DBR -y"), 3);
    EXPECT_NE(read_whole_file(t.file("stderr"))
                  .find(reinterpret_cast<const char*>(u8"ログのデータファイルには書き出しません")),
              std::string::npos)
        << read_whole_file(t.file("stderr"));
    EXPECT_EQ(read_whole_file(t.file("LOG.DBR")), companion);

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program runs.
    std::ofstream(t.file("OUT.ADI"), std::ios::binary) << "an earlier export\r\n";
    EXPECT_EQ(adif(t, "export LOG.DBS OUT.ADI"), 3);
    EXPECT_NE(read_whole_file(t.file("stderr")).find("-y"), std::string::npos);
    EXPECT_EQ(read_whole_file(t.file("OUT.ADI")), "an earlier export\r\n");
    EXPECT_EQ(adif(t, "export LOG.DBS OUT.ADI -y"), 0) << read_whole_file(t.file("stderr"));
    EXPECT_NE(read_whole_file(t.file("OUT.ADI")).find("<EOH>"), std::string::npos);
    EXPECT_FALSE(temporary_left(t.path(), "OUT.ADI"));
}

}  // namespace
