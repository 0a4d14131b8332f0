// The separate tools on the command line beside a running system.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_lock.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
}  // namespace

// A running system keeps the master file and the indexes it opened: tarnik_master must not
// replace them under it, even with --force, and writes them once the run has ended.
TEST(ToolsProgram, MasterToolRefusesTheFolderOfARunningSystem) {
    TempDir t;
    const std::string master = quoted(TARNIK_MASTER_BINARY);
    ASSERT_EQ(run(master + " " + quoted(t.path()) + " 2>&1").exit_code, 0);
    ASSERT_EQ(run(std::string(quoted(TARNIK_BINARY)) + " -c " + quoted(t.file("TARNIK.DBS")) + " </dev/null").exit_code,
              0);
    const std::string before = read_file(t.file("TARNIK.MST"));
    ASSERT_FALSE(before.empty());
    {
        tarnik::platform::FileLock running;  // what the running system holds
        ASSERT_EQ(running.acquire(t.file("TARNIK.DBS")), tarnik::platform::LockResult::Locked);
        for (const std::string& target : {quoted(t.path()), quoted(t.file("tarnik.mst"))}) {
            const RunResult r = run(master + " --force " + target + " 2>&1");
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_NE(r.out.find(s8(u8"ほかの TARNIK が使用中です")), std::string::npos) << r.out;
        }
        EXPECT_EQ(read_file(t.file("TARNIK.MST")), before);
    }
    const RunResult r = run(master + " --force " + quoted(t.path()) + " 2>&1");
    EXPECT_EQ(r.exit_code, 0) << r.out;
}
