// The page cache of the index-order reads gives the file's bytes whatever the offsets, across
// page boundaries, at the end of the file and when its few slots are taken over and over.
#include "db/page_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/temp_dir.h"

using namespace tarnik;

TEST(FilePageCache, ReadsGiveTheFileBytesWhateverTheOrder) {
    TempDir dir;
    std::vector<std::uint8_t> bytes(10000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const std::string path = dir.file("F.BIN");
    ASSERT_EQ(platform::write_whole_file_atomic(path, bytes.data(), bytes.size()), 0);
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    ASSERT_TRUE(f.is_open());

    // A cache of two 512-byte slots: most reads replace a slot.
    FilePageCache cache(f, 1024, 512);
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t at = rng() % (bytes.size() + 100);
        const std::size_t len = 1 + rng() % 1500;
        std::vector<std::uint8_t> got(len, 0xEE);
        std::size_t n = 0;
        ASSERT_TRUE(cache.read(at, got.data(), len, n));
        const std::size_t want = at >= bytes.size() ? 0 : std::min<std::size_t>(len, bytes.size() - at);
        ASSERT_EQ(n, want) << "at " << at << " len " << len;
        ASSERT_EQ(std::memcmp(got.data(), bytes.data() + std::min<std::uint64_t>(at, bytes.size()), n), 0);
    }
}
