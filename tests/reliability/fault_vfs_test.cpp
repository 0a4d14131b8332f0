// The fault-injecting file system itself: failures at the chosen operation, and the pictures
// a crash leaves under each model.
#include "platform/fault_vfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tarnik::platform {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FaultVfs, FailsTheChosenOperationOnceOrFromThenOn) {
    FaultVfs v;
    ScopedVfs scoped(v);
    v.put("/d/A.DBS", bytes("hello"));
    int e = 0;
    File f = File::open("/d/a.dbs", OpenMode::ReadWrite, e);  // names match whatever their case
    ASSERT_TRUE(f.is_open());

    v.fail(FaultOp::Write, 2, ENOSPC, false, 2);  // the second write stops after 2 bytes
    EXPECT_TRUE(f.write_at(0, "J", 1).ok());
    IoStatus s = f.write_at(5, "WORLD", 5);
    EXPECT_EQ(s.err, ENOSPC);
    EXPECT_EQ(s.count, 2u);
    EXPECT_TRUE(f.write_at(7, "!", 1).ok());  // once only
    std::vector<std::uint8_t> now;
    ASSERT_TRUE(v.get("/d/A.DBS", now));
    EXPECT_EQ(now, bytes("JelloWO!"));

    v.fail(FaultOp::Read, 1, EIO, true);
    char buf[4];
    EXPECT_EQ(f.read_at(0, buf, 4).err, EIO);
    EXPECT_EQ(f.read_at(0, buf, 4).err, EIO);  // and every later one
    EXPECT_EQ(v.failures(), 3u);
    v.clear_faults();
    EXPECT_TRUE(f.read_at(0, buf, 4).ok());

    v.fail(FaultOp::Rename, 1);
    EXPECT_EQ(v.rename("/d/A.DBS", "/d/B.DBS"), EIO);
    EXPECT_TRUE(v.exists("/d/A.DBS"));
}

TEST(FaultVfs, AFullDiskTakesThePartOfAWriteThatFits) {
    FaultVfs v;
    ScopedVfs scoped(v);
    v.put("/d/A", bytes("0123456789"));
    v.set_disk_size(16);
    int e = 0;
    File f = File::open("/d/B", OpenMode::Create, e);
    EXPECT_TRUE(f.write_at(0, "abcd", 4).ok());
    EXPECT_TRUE(f.write_at(0, "ABCD", 4).ok());  // over its own bytes: no room needed
    IoStatus s = f.write_at(4, "efghij", 6);
    EXPECT_EQ(s.err, ENOSPC);
    EXPECT_EQ(s.count, 2u);
    std::uint64_t left = 1;
    EXPECT_EQ(v.free_space("/d", left), 0);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(v.failures(), 1u);
    std::vector<std::uint8_t> now;
    ASSERT_TRUE(v.get("/d/B", now));
    EXPECT_EQ(now, bytes("ABCDef"));
    EXPECT_EQ(v.peak_bytes(), 16u);
}

TEST(FaultVfs, ACrashLeavesThePictureOfItsModel) {
    FaultVfs v;
    ScopedVfs scoped(v);
    std::vector<std::uint8_t> old(1024, 'o'), now;
    v.put("/d/T", old);
    int e = 0;

    // Killed: everything written before the crash point stays, nothing after it.
    {
        File f = File::open("/d/T", OpenMode::ReadWrite, e);
        v.crash_at(2);
        f.write_at(0, "1", 1);
        f.write_at(1, "2", 1);  // the crash point
        EXPECT_TRUE(v.crashed());
        f.write_at(2, "3", 1);
        v.restart();
        EXPECT_FALSE(f.write_at(3, "4", 1).ok());  // the dead process's handle goes nowhere
    }
    ASSERT_TRUE(v.get("/d/T", now));
    EXPECT_EQ(std::string(now.begin(), now.begin() + 4), "1ooo");

    // Killed in a write across a sector boundary: the part before the boundary is there.
    {
        File f = File::open("/d/T", OpenMode::ReadWrite, e);
        v.crash_at(1, CrashModel::ProcessKill, TornWrite::Sector);
        std::vector<std::uint8_t> w(20, 'w');
        f.write_at(500, w.data(), w.size());
        v.restart();
    }
    ASSERT_TRUE(v.get("/d/T", now));
    EXPECT_EQ(now[511], 'w');
    EXPECT_EQ(now[512], 'o');

    // Power lost: only what was synced.
    {
        File f = File::open("/d/T", OpenMode::ReadWrite, e);
        f.write_at(0, "S", 1);
        f.sync();
        f.write_at(1, "U", 1);  // never synced
        v.crash_at(1, CrashModel::PowerLoss);
        File n = File::open("/d/NEW", OpenMode::Create, e);
        v.restart();
    }
    ASSERT_TRUE(v.get("/d/T", now));
    EXPECT_EQ(now[0], 'S');
    EXPECT_EQ(now[1], 'o');
    EXPECT_FALSE(v.exists("/d/NEW"));
}

}  // namespace
}  // namespace tarnik::platform
