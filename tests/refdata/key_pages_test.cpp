/*
 * Tests the paged key store on its own: how many pages a count takes, and whether a search finds
 * the keys on both sides of a page boundary. A page holds 4096 keys, so the counts lie just below,
 * at and just above its multiples.
 */
#include <gtest/gtest.h>

#include "refdata/key_pages.h"

namespace tarnik {
namespace {

// Keys 10, 20, 30 ... so that every key has a miss on each side.
KeyPages pages_of(std::uint32_t count) {
    KeyPages p;
    p.allocate(count);
    for (std::uint32_t i = 0; i < count; ++i) p.set(i, (i + 1) * 10);
    return p;
}

TEST(KeyPages, PageArithmeticAtTheEnds) {
    struct Case {
        std::uint32_t count;
        std::size_t pages;
        std::size_t last_page_keys;
    };
    // 4097 keys need a second page that holds a single key, while 8192 fill two pages exactly and
    // must not open a third.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{4095, 1, 4095}, Case{4096, 1, 4096}, Case{4097, 2, 1},
                          Case{8192, 2, 4096}, Case{8193, 3, 1}}) {
        const KeyPages p = pages_of(c.count);
        ASSERT_EQ(p.page_count(), c.pages) << c.count;
        if (c.pages > 0) {
            EXPECT_EQ(p.keys_in_page(c.pages - 1), c.last_page_keys) << c.count;
        }
        EXPECT_EQ(p.keys_in_page(c.pages), 0u) << "no page past the last";
    }
}

TEST(KeyPages, FindsEveryBoundaryKeyAndNothingBetween) {
    for (std::uint32_t count : {1u, 4095u, 4096u, 4097u, 8192u}) {
        const KeyPages p = pages_of(count);
        for (std::uint32_t n : {0u, 1u, 4094u, 4095u, 4096u, 4097u, 8190u, 8191u, count - 1}) {
            // The list of stations serves every count, so those beyond the set are skipped.
            if (n >= count) continue;
            const CallKey k = (n + 1) * 10;
            EXPECT_EQ(p.find(k), n) << count << " keys, station " << n;
            // Keys are multiples of 10, so k + 1 and k - 1 are never in the set.
            EXPECT_FALSE(p.find(k + 1)) << count << " keys, after station " << n;
            EXPECT_FALSE(p.find(k - 1)) << count << " keys, before station " << n;
        }
        EXPECT_FALSE(p.find(0)) << "below every key";
        EXPECT_FALSE(p.find(0xFFFFFFFFu)) << "above every key";
    }
    EXPECT_FALSE(pages_of(0).find(10)) << "an empty set";
}

}  // namespace
}  // namespace tarnik
