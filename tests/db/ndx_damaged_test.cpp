// Damaged index files and failing page I/O: every case ends in an error code, never in a crash
// or an access outside the file's pages.
#include "db/index_build.h"
#include "db/ndx_file.h"
#include "dbf_test_support.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tarnik;
using tarnik::testing::FaultVfs;

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& path) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(platform::read_whole_file(path, out), 0);
    return out;
}
void put_bytes(const std::string& path, const std::vector<std::uint8_t>& b) {
    ASSERT_EQ(platform::write_whole_file_atomic(path, b.data(), b.size()), 0);
}

ErrorCode fatal_code(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const FatalError& e) {
        return e.code();
    }
    return err::OK;
}

class NdxDamaged : public ::testing::Test {
protected:
    // A two-level "CALLS" tree: leaves 1 and 2 under root 3.
    void SetUp() override {
        ASSERT_EQ(ndx_create(path, "CALLS", 6), err::OK);
        IndexFile x;
        ASSERT_EQ(ndx_open(path, x), err::OK);
        for (int i = 0; i < 32; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "JA%04d", i);
            ndx_insert(x, reinterpret_cast<const std::uint8_t*>(k), static_cast<std::uint32_t>(i + 1));
        }
        ASSERT_EQ(ndx_close(x), err::OK);
        good = bytes_of(path);
        ASSERT_EQ(good.size(), 4u * 512);
    }
    TempDir dir;
    std::string path = dir.file("T.NDX");
    std::vector<std::uint8_t> good;
};

}  // namespace

TEST_F(NdxDamaged, HeadersThatCannotBeAnIndexAreRefusedAtOpen) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> patch;
        ErrorCode want;
    };
    const Case cases[] = {
        {"fewer than 24 bytes", [](auto& b) { b.resize(20); }, err::NDX_READ},
        {"numeric key type", [](auto& b) { b[16] = 1; }, err::NOT_AN_INDEX},
        {"byte 23 set", [](auto& b) { b[23] = 1; }, err::NOT_AN_INDEX},
        {"key length 0", [](auto& b) { b[12] = 0; }, err::NOT_AN_INDEX},
        {"key length 300", [](auto& b) { put_le_u16(b.data() + 12, 300); }, err::NOT_AN_INDEX},
        {"entry size not from K", [](auto& b) { b[18] = 12; }, err::NOT_AN_INDEX},
        {"M above 508 / E", [](auto& b) { b[14] = 40; }, err::NOT_AN_INDEX},
        {"M below 2", [](auto& b) { b[14] = 1; }, err::NOT_AN_INDEX},
        {"root 0", [](auto& b) { put_le_u32(b.data(), 0); }, err::NOT_AN_INDEX},
        {"root past the pages", [](auto& b) { put_le_u32(b.data(), 4); }, err::NOT_AN_INDEX},
        {"more pages than the file", [](auto& b) { put_le_u32(b.data() + 4, 9); }, err::NOT_AN_INDEX},
        {"expression not terminated", [](auto& b) { std::memset(b.data() + 24, 'A', 488); }, err::NOT_AN_INDEX},
        {"expression with a control byte", [](auto& b) { b[25] = 0x1B; }, err::NOT_AN_INDEX},
        {"empty expression", [](auto& b) { std::memset(b.data() + 24, 0, 8); }, err::NOT_AN_INDEX},
        {"root page count above M", [](auto& b) { b[3 * 512] = 32; }, err::NEEDS_REBUILD},
        {"first child past the end", [](auto& b) { put_le_u32(b.data() + 3 * 512 + 4, 77); }, err::NEEDS_REBUILD},
        {"first child is the root", [](auto& b) { put_le_u32(b.data() + 3 * 512 + 4, 3); }, err::NEEDS_REBUILD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = good;
        c.patch(b);
        put_bytes(path, b);
        IndexFile x;
        EXPECT_EQ(ndx_open(path, x), c.want);
        EXPECT_FALSE(x.is_open());
    }
    IndexFile x;
    EXPECT_EQ(ndx_open(dir.file("NONE.NDX"), x), err::CANNOT_OPEN);
}

TEST_F(NdxDamaged, DamageMetWhileWalkingIsThrownAsRebuildNeeded) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> patch;
    };
    const Case cases[] = {
        {"rightmost child past the end", [](auto& b) { put_le_u32(b.data() + 3 * 512 + 20, 1000); }},
        {"rightmost child loops to the root", [](auto& b) { put_le_u32(b.data() + 3 * 512 + 20, 3); }},
        {"right leaf count above M", [](auto& b) { put_le_u16(b.data() + 2 * 512, 0xFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = good;
        c.patch(b);
        put_bytes(path, b);
        IndexFile x;
        ASSERT_EQ(ndx_open(path, x), err::OK);  // the left path is sound
        EXPECT_EQ(fatal_code([&] { ndx_last(x); }), err::NEEDS_REBUILD);
        EXPECT_EQ(fatal_code([&] {
                      ndx_first(x);
                      while (ndx_next(x) != 0) {}
                  }),
                  err::NEEDS_REBUILD);
        EXPECT_EQ(fatal_code([&] { ndx_seek(x, "JA0031"); }), err::NEEDS_REBUILD);
        const std::uint8_t k[6] = {'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
        EXPECT_EQ(fatal_code([&] { ndx_insert(x, k, 5); }), err::NEEDS_REBUILD);
        EXPECT_EQ(ndx_close(x), err::OK);
        EXPECT_EQ(bytes_of(path), b) << "nothing was written";
    }
}

TEST_F(NdxDamaged, PageReadAndWriteErrorsAreFatalWithTheirCodes) {
    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    // The file shrinks under the open index: the right leaf was never read, and cannot be.
    {
        int e = 0;
        platform::File f = platform::File::open(path, platform::OpenMode::ReadWrite, e);
        ASSERT_TRUE(f.is_open());
        ASSERT_TRUE(f.truncate(2 * 512 + 100).ok());
    }
    EXPECT_EQ(fatal_code([&] { ndx_last(x); }), err::NDX_READ);
    ASSERT_EQ(ndx_close(x), err::OK);
    put_bytes(path, good);

    FaultVfs fv;
    platform::ScopedVfs scoped(fv);
    ASSERT_EQ(ndx_open(path, x), err::OK);
    fv.fail_writes = [](const std::string&) { return true; };
    const std::uint8_t k[6] = {'J', 'A', '0', '0', '1', '0'};
    EXPECT_EQ(fatal_code([&] { ndx_insert(x, k, 99); }), err::NDX_WRITE);
    fv.fail_writes = [](const std::string&) { return false; };
    fv.fail_sync = true;
    ndx_insert(x, k, 99);
    EXPECT_EQ(fatal_code([&] { ndx_commit(x); }), err::NDX_WRITE);
    fv.fail_sync = false;
    ndx_commit(x);
    // After the failed insert the cursor reads its pages again and sees one entry more.
    std::size_t n = 0;
    for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) ++n;
    EXPECT_EQ(n, 33u);
}

// A build that fails while writing the new tree leaves the old index whole and no stray files.
TEST_F(NdxDamaged, AnInterruptedBuildLeavesTheOldIndex) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 2000, 9), err::OK);
    const std::string table = dir.file("TARNIK.DBS");
    ASSERT_EQ(build_index(table, "CALLS", path), err::OK);
    const auto old = bytes_of(path);
    FaultVfs fv;
    platform::ScopedVfs scoped(fv);
    fv.fail_writes = [](const std::string& p) { return p.find("T.NDX~") != std::string::npos; };
    EXPECT_EQ(build_index(table, "CODE", path), err::NDX_WRITE);
    fv.fail_writes = [](const std::string& p) { return p.find("NDXTEMP") != std::string::npos; };
    IndexBuildOptions small;
    small.sort_buffer = 3072;  // several runs: the work files are written
    EXPECT_EQ(build_index(table, "CODE", path, small), err::WORK_IO);
    fv.fail_writes = [](const std::string&) { return false; };
    fv.fail_sync = true;
    EXPECT_EQ(build_index(table, "CODE", path), err::NDX_WRITE);
    EXPECT_EQ(bytes_of(path), old);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
}

// A walk over a built index reads the leaves ahead in stretches: a leaf with a count above the
// maximum among the pages read ahead is still found when the walk comes to it, and a sound
// index walks the same whether its pages are read ahead or one at a time.
TEST_F(NdxDamaged, PagesReadAheadAreCheckedWhenTheWalkReachesThem) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 3000, 9), err::OK);
    ASSERT_EQ(build_index(dir.file("TARNIK.DBS"), "CALLS", path), err::OK);
    const auto sound = bytes_of(path);
    auto walk = [&] {
        IndexFile x;
        EXPECT_EQ(ndx_open(path, x, /*read_only=*/true), err::OK);
        std::vector<std::uint32_t> recnos;
        for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) recnos.push_back(r);
        EXPECT_EQ(ndx_close(x), err::OK);
        return recnos;
    };
    const std::vector<std::uint32_t> ahead = walk();
    EXPECT_EQ(ahead.size(), 3000u);
    set_ndx_cache_pages(0);  // every page read by itself
    const std::vector<std::uint32_t> one_by_one = walk();
    set_ndx_cache_pages(NDX_CACHE_PAGES);
    EXPECT_EQ(ahead, one_by_one);

    auto b = sound;
    put_le_u16(b.data() + 20 * 512, 0xFFFF);  // a leaf well inside the first stretch read ahead
    put_bytes(path, b);
    EXPECT_EQ(fatal_code([&] { walk(); }), err::NEEDS_REBUILD);
}
