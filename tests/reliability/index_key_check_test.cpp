// The digest check of an index against its table finds every disagreement that walking the
// index against a key array in record order finds, on each damage of an index or a record, on
// a log of several table reads, and whether the table's digest is taken for one key or for all
// of its indexes' keys in one pass; and the pass shared out among threads finds what one
// thread finds.
#include "harness_support.h"

#include "db/le_bytes.h"
#include "db/index_key_check.h"
#include "db/index_slots.h"
#include "db/ndx_page.h"
#include "db/qso_record.h"
#include "platform/file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tarnik::harness {
namespace {

using platform::FaultVfs;
using Image = FaultVfs::FileImage;

// 62 records in two full leaves make 31 entries a leaf, so the cases below can name entry 20 of
// page 1 or entry 3 of page 2.
constexpr std::size_t QSOS = 62;  // DX0/DX1: leaves 1 and 2 full, root page 3

std::uint8_t* record(Image& img, std::uint32_t n) {
    return img["/log/TARNIK.DBS"].data() + QSO_HEADER_LENGTH + (n - 1) * QSO_RECORD_LENGTH;
}
// Page 0 is the index header. A page starts with its entry count, and the entries begin at byte 4,
// each with a child page number, a record number and the key, so byte 12 is the first byte of
// entry 0's key.
std::uint8_t* page(Image& img, const char* file, std::uint32_t p) { return img[file].data() + p * ndx::PAGE_SIZE; }

// The index walked against every record's key, looked up by record number.
bool reference_agrees(IndexFile& x, DbfTable& t, const IndexKey& key) {
    const std::uint32_t records = t.record_count();
    std::vector<std::string> keys(records + 1u);
    std::vector<std::uint8_t> data(t.data_length());
    for (std::uint32_t r = 1; r <= records; ++r) {
        if (dbf_read(t, r, data.data()) != err::OK) return false;
        keys[r] = index_key_of(key, data.data());
    }
    std::vector<bool> seen(records + 1u, false);
    try {
        for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) {
            // A repeated record ends the walk, so a loop of pages cannot keep it going: with 62
            // records, the 63rd entry at the latest is a repeat or out of range.
            if (r > records || seen[r]) return false;
            seen[r] = true;
            if (keys[r] != ndx_current_key(x)) return false;
        }
    } catch (const FatalError&) {
        // A page too damaged to walk counts as a disagreement, not as a test error.
        return false;
    }
    // Slot 0 is left out because 0 ends the walk and is no record number. A table without records
    // leaves an empty range here and agrees with an empty index.
    return std::find(seen.begin() + 1, seen.end(), false) == seen.end();
}

// The members start as false, so an index that does not open, or whose key length differs from the
// expression's, counts as a disagreement for the three methods alike.
struct Verdicts {
    bool reference = false;
    bool sequential = false;
    bool one_pass = false;  // against the digests of every index of the table, taken together
};

// Both checks on index `slot` of the log in the Vfs in force.
Verdicts check_slot(int slot) {
    const StandardIndex& s = STANDARD_INDEXES[static_cast<std::size_t>(slot)];
    DbfTable t;
    EXPECT_EQ(dbf_open(s.on_master ? "/log/TARNIK.MST" : "/log/TARNIK.DBS", t, DbfAccess::ReadOnly), err::OK);
    IndexKey key;
    EXPECT_EQ(index_key_parse(t, s.expression, key), err::OK);
    IndexFile x;
    Verdicts v;
    if (ndx_open("/log/TARNIK.DX" + std::to_string(slot), x) == err::OK && key.length == x.key_length()) {
        v.reference = reference_agrees(x, t, key);
        v.sequential = index_keys_agree(x, t, key);
        std::vector<IndexKey> keys;
        std::size_t mine = 0;
        for (const StandardIndex& other : STANDARD_INDEXES) {
            if (other.on_master != s.on_master) continue;
            // The size is read before this index is added and is therefore its place in the list.
            // For slot 1, DX0 has gone in first, so mine is 1 and digests[1] is the one to
            // compare.
            if (&other == &s) mine = keys.size();
            EXPECT_EQ(index_key_parse(t, other.expression, keys.emplace_back()), err::OK);
        }
        std::vector<KeyDigest> digests;
        std::uint32_t blocks = 0;
        EXPECT_EQ(table_key_digests(t, keys, digests,
                                    [&](std::uint32_t, const std::uint8_t*, std::uint32_t, std::size_t) { ++blocks; }),
                  err::OK);
        // One call for each block of 8192 records, rounded up: 62 records give 8253 / 8192 = 1,
        // 20000 give 28191 / 8192 = 3, and an empty table gives 0.
        EXPECT_EQ(blocks, (t.record_count() + 8191) / 8192);
        v.one_pass = index_keys_agree(x, keys[mine], digests[mine]);
        EXPECT_EQ(ndx_current_recno(x), ndx_first(x)) << "left positioned at the first entry";
    }
    ndx_close(x);
    dbf_close(t);
    return v;
}

// Removes entry `pos` of a leaf page (the entries after it move up).
void drop_leaf_entry(Image& img, const char* file, std::uint32_t p, int pos) {
    std::uint8_t* pg = page(img, file, p);
    const std::uint16_t e = le_u16(img[file].data() + 18);
    const std::uint16_t n = ndx::count(pg);
    // With 31 entries and pos 3, the 27 entries from 4 on move down one place and the count
    // becomes 30. The ranges overlap, hence memmove. pos must be below the count, or the length
    // turns negative before the cast.
    std::memmove(pg + 4 + pos * e, pg + 4 + (pos + 1) * e, static_cast<std::size_t>(n - pos - 1) * e);
    ndx::set_count(pg, n - 1u);
}

class IndexKeyCheck : public ::testing::Test {
protected:
    FaultVfs vfs_;
    platform::ScopedVfs scoped_{vfs_};
};

TEST_F(IndexKeyCheck, FindsEveryDisagreementTheKeyArrayWalkFinds) {
    make_log("/log", QSOS, 40, 3);
    const Image sound = vfs_.image();
    struct Case {
        const char* name;
        int slot;
        std::function<void(Image&)> damage;
        // The expected verdict. It is true for a wrong separator and for surplus pages, although
        // the folder check reports both, because the walk compares the record numbers and keys it
        // meets, and those are still right.
        bool agrees;
    } cases[] = {
        {"sound QSO index", 0, [](Image&) {}, true},
        {"sound master index", 3, [](Image&) {}, true},
        {"a key that no longer matches its record", 0, [](Image& i) { record(i, 20)[1] = '#'; }, false},
        {"a code changed behind the index", 1, [](Image& i) { record(i, 5)[1 + qso_ofs::CODE] = 'Z'; }, false},
        {"an entry out of key order", 1, [](Image& i) { page(i, "/log/TARNIK.DX1", 1)[12] = 0xFF; }, false},
        {"a separator that is not the largest key below it", 0,
         [](Image& i) { page(i, "/log/TARNIK.DX0", 3)[12] = 0x20; }, true},
        {"pages beyond the header's count", 1,
         [](Image& i) { i["/log/TARNIK.DX1"].resize(i["/log/TARNIK.DX1"].size() + ndx::PAGE_SIZE); }, true},
        {"a page with too many entries", 2, [](Image& i) { page(i, "/log/TARNIK.DX2", 1)[0] = 200; }, false},
        {"a loop of child pages", 0, [](Image& i) { put_le_u32(page(i, "/log/TARNIK.DX0", 3) + 4, 3); }, false},
        {"an entry for a record past the end", 0,
         [](Image& i) { ndx::set_recno(page(i, "/log/TARNIK.DX0", 1), 0, 0, QSOS + 1); }, false},
        {"one record held twice, another not at all", 0,
         [](Image& i) {
             // Entry 1 takes entry 0's record number and keeps its own key, so the number of
             // entries stays right while one record has two and another none.
             std::uint8_t* leaf = page(i, "/log/TARNIK.DX0", 1);
             const std::uint16_t e = le_u16(i["/log/TARNIK.DX0"].data() + 18);
             ndx::set_recno(leaf, 1, e, ndx::recno(leaf, 0, e));
         },
         false},
        {"two entries' record numbers swapped (every key still there)", 0,
         [](Image& i) {
             // Entries 0 and 20 exchange record numbers. The set of keys and the set of records
             // are both unchanged, so a check that looked at them separately would pass; key and
             // record number have to be compared as a pair.
             std::uint8_t* leaf = page(i, "/log/TARNIK.DX0", 1);
             const std::uint16_t e = le_u16(i["/log/TARNIK.DX0"].data() + 18);
             const std::uint32_t r0 = ndx::recno(leaf, 0, e);
             ndx::set_recno(leaf, 0, e, ndx::recno(leaf, 20, e));
             ndx::set_recno(leaf, 20, e, r0);
         },
         false},
        {"an entry missing", 1, [](Image& i) { drop_leaf_entry(i, "/log/TARNIK.DX1", 2, 3); }, false},
        {"a record appended behind the index", 0,
         [](Image& i) {
             auto& t = i["/log/TARNIK.DBS"];
             t.pop_back();
             t.insert(t.end(), record(i, 5), record(i, 5) + QSO_RECORD_LENGTH);
             t.push_back(0x1A);
             put_le_u32(t.data() + 4, QSOS + 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the sound image, so damages do not add up. The reference is held
        // against the expected verdict, and the two digest checks against the reference.
        Image img = sound;
        c.damage(img);
        vfs_.load(img);
        const Verdicts v = check_slot(c.slot);
        EXPECT_EQ(v.reference, c.agrees);
        EXPECT_EQ(v.sequential, v.reference);
        EXPECT_EQ(v.one_pass, v.reference);
    }
}

// A log of several table reads: a damaged key in the first, a middle and the last, partial
// read is found.
TEST_F(IndexKeyCheck, ALogOfSeveralReadsIsCheckedWhole) {
    constexpr std::uint32_t BIG = 20000;
    make_log("/log", BIG, 40, 5);
    const Image sound = vfs_.image();
    for (int s : {0, 1}) EXPECT_TRUE(check_slot(s).one_pass);
    // At 8192 records a read, record 1 lies in the first, record 9000 in the second (8193 to
    // 16384) and record 20000 in the third, which holds 3616.
    for (std::uint32_t n : {1u, 9000u, BIG}) {
        SCOPED_TRACE(n);
        Image img = sound;
        img["/log/TARNIK.DBS"][QSO_HEADER_LENGTH + (n - 1) * QSO_RECORD_LENGTH + 1] ^= 0x01;
        vfs_.load(img);
        const Verdicts v = check_slot(0);
        EXPECT_FALSE(v.reference);
        EXPECT_FALSE(v.sequential);
        EXPECT_FALSE(v.one_pass);
    }
}

// What one pass over a log on the disk finds with `threads` threads.
struct AtOnce {
    std::vector<KeyDigest> digests;
    CompanionExtent extent;
    bool taken[2] = {};   // the index was walked beside the table
    bool agrees[2] = {};  // the verdict on DX0 and DX1
};

// Takes the digests, the companion extent and the index scans in one call, then asks for the
// verdict on each index with its scan beside it. The companion scan has to begin before that call;
// begin is given a.extent, where the lost texts and the end are found afterwards.
AtOnce check_at_once(const std::string& folder, unsigned threads) {
    AtOnce a;
    DbfTable t;
    CompanionFile comp;
    EXPECT_EQ(dbf_open(folder + "/TARNIK.DBS", t, DbfAccess::ReadOnly), err::OK);
    EXPECT_EQ(companion_open(folder + "/TARNIK.DBR", comp, DbfAccess::ReadOnly), err::OK);
    std::vector<IndexKey> keys(2);
    std::vector<IndexScan> scans(2);
    for (int s : {0, 1}) {
        EXPECT_EQ(index_key_parse(t, STANDARD_INDEXES[static_cast<std::size_t>(s)].expression, keys[s]), err::OK);
        scans[s].path = folder + "/TARNIK.DX" + std::to_string(s);
    }
    CompanionExtentScan scan;
    EXPECT_EQ(scan.begin(comp, a.extent), err::OK);
    EXPECT_EQ(key_digests_at_once(t, keys, a.digests, &scan, scans, threads), err::OK);
    for (int s : {0, 1}) {
        IndexFile x;
        EXPECT_EQ(ndx_open(scans[s].path, x), err::OK);
        a.taken[s] = scans[s].taken;
        a.agrees[s] = index_keys_agree(x, keys[s], a.digests[s], &scans[s]);
        ndx_close(x);
    }
    companion_close(comp);
    dbf_close(t);
    return a;
}

TEST_F(IndexKeyCheck, ThreadsFindWhatOneThreadFinds) {
    constexpr std::uint32_t BIG = 20000;  // three blocks of the table
    make_log("/log", BIG, 40, 5);
    const Image sound = vfs_.image();
    struct Case {
        const char* name;
        std::function<void(Image&)> damage;
        bool agrees[2];
        bool texts_lost;
    } cases[] = {
        {"sound", [](Image&) {}, {true, true}, false},
        {"a call changed in the second block", [](Image& i) { record(i, 9000)[1] ^= 0x01; }, {false, true}, false},
        {"an entry missing", [](Image& i) { drop_leaf_entry(i, "/log/TARNIK.DX1", 2, 3); }, {true, false}, false},
        {"a loop of child pages behind the first path",
         [](Image& i) {
             const std::uint32_t root = le_u32(i["/log/TARNIK.DX0"].data());
             const std::uint16_t e = le_u16(i["/log/TARNIK.DX0"].data() + 18);
             std::uint8_t* pg = page(i, "/log/TARNIK.DX0", root);
             // A page with n entries has n + 1 children, so there is a child number behind the
             // last entry. Pointing it at the root leaves the first descent to a leaf sound; the
             // walk meets the loop after the other children.
             put_le_u32(pg + 4 + ndx::count(pg) * e, root);  // the last child is the root again
         },
         {false, true},
         false},
        {"the companion file cut short",
         [](Image& i) { i["/log/TARNIK.DBR"].resize(i["/log/TARNIK.DBR"].size() - 500); },
         {true, true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img = sound;
        c.damage(img);
        platform::ScopedVfs on_disk(platform::posix_vfs());
        TempDir dir;
        for (const auto& [path, bytes] : img) {
            if (path.rfind("/log/", 0) != 0) continue;
            ASSERT_EQ(platform::write_whole_file_atomic(dir.path() + path.substr(4), bytes.data(), bytes.size()), 0);
        }
        const AtOnce one = check_at_once(dir.path(), 1), four = check_at_once(dir.path(), 4);
        EXPECT_EQ(four.digests, one.digests);
        EXPECT_EQ(four.extent.lost, one.extent.lost);
        EXPECT_EQ(four.extent.pointed_end, one.extent.pointed_end);
        EXPECT_EQ(!one.extent.lost.empty(), c.texts_lost);
        for (int s : {0, 1}) {
            // With one thread the index is not walked during the table pass, with four it is. The
            // verdicts must match on both routes, also for the loop of pages, where the walk
            // beside the table has to end by itself.
            EXPECT_FALSE(one.taken[s]);
            EXPECT_TRUE(four.taken[s]) << "DX" << s << " walked beside the table";
            EXPECT_EQ(one.agrees[s], c.agrees[s]) << "DX" << s;
            EXPECT_EQ(four.agrees[s], c.agrees[s]) << "DX" << s;
        }
    }
}

}  // namespace
}  // namespace tarnik::harness
