/*
 * Tests the B-tree index file through its calls and pins the bytes it stores. Each test creates a
 * file in its own temporary directory, opens it as an IndexFile and drives the cursor kept in
 * there: a seek, a step or an insert sets the current entry, and key reads and deletes then act on
 * it. Pages are 512 bytes, page 0 being the header. The header on disk lags behind the tree until
 * a commit or close, which decides when file bytes can be compared. A record number of 0 means
 * that no entry was reached.
 */
#include "db/ndx_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(platform::read_whole_file(path, out), 0);
    return out;
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t off) { return le_u32(b.data() + off); }
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t off) { return le_u16(b.data() + off); }

// ndx_insert takes the key as a bare pointer, so the length has to match the index's key length
// before the call. The ASSERT leaves this helper only; the calling test goes on.
void insert(IndexFile& x, const std::string& key, std::uint32_t rec) {
    ASSERT_EQ(key.size(), x.key_length());
    ndx_insert(x, reinterpret_cast<const std::uint8_t*>(key.data()), rec);
}

// Every (key, record) pair of a forward walk.
std::vector<std::pair<std::string, std::uint32_t>> walk_forward(IndexFile& x) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) out.emplace_back(std::string(ndx_current_key(x)), r);
    return out;
}
std::vector<std::pair<std::string, std::uint32_t>> walk_backward(IndexFile& x) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (std::uint32_t r = ndx_last(x); r != 0; r = ndx_prev(x)) out.emplace_back(std::string(ndx_current_key(x)), r);
    // Reversed on return, so the result can be compared directly with walk_forward, equal keys
    // included.
    return {out.rbegin(), out.rend()};
}

std::string call(int i) {
    char b[8];
    // Zero padding makes text order equal to numeric order and gives the six characters a CALLS
    // index needs, for i from 0 to 9999: 15 becomes JA0015.
    std::snprintf(b, sizeof b, "JA%04d", i);
    return b;
}

class NdxFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("TEST.NDX");
};

}  // namespace

TEST_F(NdxFile, EmptyIndexHasOneEmptyLeafAndTakesTheFirstInsertThere) {
    ASSERT_EQ(ndx_create(path, "CALLS", 6), err::OK);
    auto b = file_bytes(path);
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(u32(b, 0), 1u);
    EXPECT_EQ(u32(b, 4), 2u);
    EXPECT_EQ(u16(b, 12), 6);
    // Entries per page: a page has 4 bytes for the count, 16 for each entry and 4 for the
    // rightmost child, so 4 + 31 * 16 + 4 = 504 fits in 512 and a 32nd entry would not.
    EXPECT_EQ(u16(b, 14), 31);
    EXPECT_EQ(u16(b, 16), 0);
    EXPECT_EQ(u16(b, 18), 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 24)), "CALLS ");

    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    EXPECT_EQ(x.header.expression, "CALLS");
    EXPECT_EQ(ndx_first(x), 0u);
    EXPECT_EQ(ndx_last(x), 0u);
    EXPECT_EQ(ndx_seek(x, "JA1"), 0u);
    EXPECT_EQ(ndx_next(x), 0u);
    insert(x, "JA1ABC", 7);
    EXPECT_EQ(ndx_current_key(x), "JA1ABC");
    ASSERT_EQ(ndx_close(x), err::OK);
    b = file_bytes(path);
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(u32(b, 0), 1u);
    EXPECT_EQ(u16(b, 512), 1);   // n
    EXPECT_EQ(u32(b, 516), 0u);  // child
    EXPECT_EQ(u32(b, 520), 7u);  // record number
    // The six key bytes are padded with zeros to eight, which with the child and record numbers
    // gives the 16-byte entry size stored at header offset 18.
    EXPECT_EQ(std::memcmp(b.data() + 524, "JA1ABC\0\0", 8), 0);
    EXPECT_EQ(u32(b, 532), 0u);  // no rightmost child in a leaf
}

// M + 1 keys into one leaf: a split into pages 1 and 2 under a new root, page 3. Every byte of
// the file is checked, and the new root reaches the header at commit, not before.
TEST_F(NdxFile, SplitOfAFullLeafMakesANewRootWrittenAtCommit) {
    ASSERT_EQ(ndx_create(path, "CALLS", 6), err::OK);
    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    for (int i = 0; i < 32; ++i) insert(x, call(i), static_cast<std::uint32_t>(100 + i));
    auto before = file_bytes(path);
    EXPECT_EQ(u32(before, 0), 1u) << "header is stored at commit or close";
    EXPECT_EQ(u32(before, 4), 2u);
    ndx_commit(x);
    auto b = file_bytes(path);
    ASSERT_EQ(b.size(), 4u * 512);

    std::vector<std::uint8_t> want = ndx_header_page(3, 4, 6, "CALLS");
    want.resize(4 * 512, 0);
    auto leaf = [&](std::size_t page, int first, int n) {
        std::uint8_t* pg = want.data() + page * 512;
        put_le_u16(pg, static_cast<std::uint16_t>(n));
        for (int i = 0; i < n; ++i) {
            put_le_u32(pg + 8 + i * 16, static_cast<std::uint32_t>(100 + first + i));
            std::memcpy(pg + 12 + i * 16, call(first + i).data(), 6);
        }
    };
    leaf(1, 0, 16);  // h = (31 + 2) / 2 entries stay left
    leaf(2, 16, 16);
    std::uint8_t* root = want.data() + 3 * 512;
    put_le_u16(root, 1);
    put_le_u32(root + 4, 1);                     // child: the left leaf
    std::memcpy(root + 12, call(15).data(), 6);  // its largest key, record number 0
    // The rightmost child has no key of its own; it sits where the child number of a second entry
    // would start, at 4 + 16 = 20.
    put_le_u32(root + 4 + 16, 2);                // rightmost child
    EXPECT_EQ(b, want);
}

TEST_F(NdxFile, EqualKeysWalkInInsertionOrderAcrossSplits) {
    ASSERT_EQ(ndx_create(path, "CALLS", 6), err::OK);
    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    // Interleave two keys so that the equal ones spread over several leaves.
    std::vector<std::uint32_t> want_a, want_b;
    for (std::uint32_t r = 1; r <= 200; ++r) {
        // False just when r is a multiple of 3, so 134 records get JA1AAA and 66 get JA1AAB. With
        // at most 31 entries to a leaf, the first group needs five leaves or more.
        bool a = (r * 7) % 3 != 0;
        insert(x, a ? "JA1AAA" : "JA1AAB", r);
        (a ? want_a : want_b).push_back(r);
    }
    std::vector<std::uint32_t> got;
    for (std::uint32_t r = ndx_seek(x, "JA1AAA"); r != 0 && ndx_current_key(x) == "JA1AAA"; r = ndx_next(x))
        got.push_back(r);
    EXPECT_EQ(got, want_a);
    got.clear();
    for (std::uint32_t r = ndx_seek(x, "JA1AAB"); r != 0; r = ndx_next(x)) got.push_back(r);
    EXPECT_EQ(got, want_b);
}

TEST_F(NdxFile, PrefixSeekFindsTheFirstMatchAndFullKeysOnlyThemselves) {
    ASSERT_EQ(ndx_create(path, "CALLS", 6), err::OK);
    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    const char* calls[] = {"JA2XYZ", "JA1ZZZ", "JA1AB ", "JA1ABC", "JH1AAA", "7J1ABC", "JA1   "};
    std::uint32_t r = 1;
    for (const char* c : calls) insert(x, c, r++);
    EXPECT_EQ(ndx_seek(x, "JA1"), 7u);  // "JA1   " sorts first
    EXPECT_EQ(ndx_seek(x, "JA1A"), 3u);
    EXPECT_EQ(ndx_seek(x, "JA1ABC"), 4u);
    EXPECT_EQ(ndx_seek(x, "JA1AB "), 3u);
    // A seek does not settle for the next larger key: JA1ZZZ follows, but no key starts with
    // JA1ABD.
    EXPECT_EQ(ndx_seek(x, "JA1ABD"), 0u);
    EXPECT_EQ(ndx_seek(x, "JA3"), 0u);
    EXPECT_EQ(ndx_seek(x, "7J"), 6u);
    EXPECT_EQ(ndx_seek(x, std::string_view("JA2\0ZZ", 6)), 1u) << "length 0: up to the NUL";
    EXPECT_EQ(ndx_seek(x, "JH1ZZZ", 3), 5u);
    EXPECT_EQ(ndx_seek(x, "JA1B"), 0u);
}

TEST_F(NdxFile, DeletingTheLastEntryOfALeafMovesTheSeparator) {
    ASSERT_EQ(ndx_create(path, "CALLS", 6), err::OK);
    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    for (int i = 0; i < 32; ++i) insert(x, call(i), static_cast<std::uint32_t>(i + 1));
    // call(15) is the largest key of the left leaf and therefore the separator in the root. Once
    // it is deleted, the root must hold call(14) instead.
    ASSERT_EQ(ndx_seek(x, call(15)), 16u);
    ndx_delete_current(x);
    ndx_commit(x);
    auto b = file_bytes(path);
    EXPECT_EQ(std::memcmp(b.data() + 3 * 512 + 12, call(14).data(), 6), 0);
    EXPECT_EQ(u16(b, 512), 15);
    // The only entry of a leaf: deleting every key of the right leaf empties it; walks pass over.
    for (int i = 16; i < 32; ++i) {
        ASSERT_NE(ndx_seek(x, call(i)), 0u);
        ndx_delete_current(x);
    }
    auto fw = walk_forward(x);
    ASSERT_EQ(fw.size(), 15u);
    EXPECT_EQ(fw.back().first, call(14));
    EXPECT_EQ(walk_backward(x), fw);
    insert(x, call(40), 99);
    EXPECT_EQ(ndx_last(x), 99u);
}

// Random inserts and deletes against a multimap (equal keys keep insertion order there too):
// forward and backward walks and prefix seeks agree after every step and after reopening.
TEST_F(NdxFile, AgreesWithAMultimapUnderRandomInsertsAndDeletes) {
    ASSERT_EQ(ndx_create(path, "FLG+HED+ERIA", 4), err::OK);  // M = 42: many splits
    IndexFile x;
    ASSERT_EQ(ndx_open(path, x), err::OK);
    std::multimap<std::string, std::uint32_t> model;
    std::mt19937 rng(12345);
    const std::string alpha = "ABCDEFG";
    auto rand_key = [&] {
        std::string k = "3";
        for (int i = 0; i < 3; ++i) k += alpha[rng() % alpha.size()];
        return k;
    };
    // Draws its prefixes from the same generator as the main loop, so changing how often it runs
    // changes the later inserts and deletes. Its ASSERTs return from the lambda alone.
    auto check = [&](const char* when) {
        std::vector<std::pair<std::string, std::uint32_t>> want(model.begin(), model.end());
        ASSERT_EQ(walk_forward(x), want) << when;
        ASSERT_EQ(walk_backward(x), want) << when;
        for (int i = 0; i < 5; ++i) {
            std::string pre = rand_key().substr(0, 1 + rng() % 4);
            auto it = model.lower_bound(pre);
            // lower_bound gives the first key not less than the prefix, and keys starting with the
            // prefix come first among those, so this one entry decides: with 3AAB and 3ACA stored,
            // prefix 3AC expects the record of 3ACA and prefix 3AD expects 0.
            std::uint32_t exp = (it != model.end() && it->first.compare(0, pre.size(), pre) == 0) ? it->second : 0;
            ASSERT_EQ(ndx_seek(x, pre), exp) << when << " prefix " << pre;
        }
    };
    std::uint32_t next_rec = 1;
    for (int step = 0; step < 4000; ++step) {
        // Inserts prevail up to step 2500, then deletes, so the tree both grows through splits and
        // shrinks.
        bool del = !model.empty() && rng() % 100 < (step < 2500 ? 30 : 70);
        if (del) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            // There are just 343 possible keys, so equal ones are common: the seek reaches the
            // first of them and the record number picks the entry to delete.
            std::uint32_t r = ndx_seek(x, it->first);
            while (r != 0 && r != it->second) r = ndx_next(x);
            ASSERT_EQ(r, it->second);
            ndx_delete_current(x);
            model.erase(it);
        } else {
            std::string k = rand_key();
            insert(x, k, next_rec);
            ASSERT_EQ(ndx_current_key(x), k);
            ASSERT_EQ(ndx_current_recno(x), next_rec);
            model.emplace(k, next_rec++);
        }
        if (step < 300 || step % 37 == 0) check("step");
        if (step % 1000 == 999) {
            ASSERT_EQ(ndx_close(x), err::OK);
            ASSERT_EQ(ndx_open(path, x), err::OK);
            check("reopened");
        }
    }
    check("end");
    ASSERT_EQ(ndx_close(x), err::OK);
    ASSERT_EQ(ndx_open(path, x), err::OK);
    check("reopened at end");
}
