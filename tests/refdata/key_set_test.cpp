/*
 * Builds reference sets as small source files, loads them into the E slot (and once the V slot)
 * and checks what lookups, the cache beside the source and the key pages in memory then show. A
 * load reads the source or its .IDX cache and fills pages of 4096 keys; a lookup finds the call
 * among those keys and takes the name and code from the source's record. So the cases change the
 * source, the cache or the loaded state between a load and the next lookup. Releasing the keys
 * first forces the next load back to the files.
 */
#include <algorithm>
#include <cstring>

#include "console/screen.h"
#include "refdata/reference_internal.h"
#include "refdata_test_support.h"

namespace tarnik::testing {
namespace {

using reflists::call_for;
using reflists::padded;

// A packed E file of n stations (records from byte 2116).
std::string packed_file(std::uint32_t n, bool good_checksum = true, std::uint32_t claimed = 0) {
    // The header is 2116 bytes, zero wherever nothing is written below, and the records follow it
    // directly, so the file is 2116 + 20 * n bytes long.
    std::string out(2116, '\0');
    std::memcpy(out.data(), "2PACKED TEST LIST      ", 23);
    const unsigned char mark[4] = {0x0D, 0x0A, 0x1A, 0x1A};
    std::memcpy(out.data() + 2088, mark, 4);
    reflists::put_u32(out, 2092, 2116);
    // An empty set has no last station, and n - 1 would wrap round, so its last key is written as
    // 0.
    reflists::put_u32(out, 2096, n ? *pack_call_key(call_for(n - 1)) : 0);
    const std::uint16_t seed_low = 0x1234, seed_high = 0xBEEF;
    out[2104] = static_cast<char>(seed_low & 0xFF);
    out[2105] = static_cast<char>(seed_low >> 8);
    out[2106] = static_cast<char>(seed_high & 0xFF);
    out[2107] = static_cast<char>(seed_high >> 8);
    // A claimed count of 0 means the true one; any other value makes the header disagree with the
    // records that follow.
    reflists::put_u32(out, 2108, claimed ? claimed : n);
    std::uint32_t sum = 0;
    // Adds up the 528 four-byte words before the checksum field. It must run after every other
    // header field is set, so a false count still gets a matching checksum.
    for (std::size_t i = 0; i < 2112; i += 4)
        sum += refdata_detail::get_u32(reinterpret_cast<const std::uint8_t*>(out.data() + i));
    reflists::put_u32(out, 2112, good_checksum ? sum : sum + 1);
    // Each record is key (4 bytes), name (12) and packed code (4). Scrambling comes last because
    // it works on the finished 20 bytes.
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t rec[20];
        refdata_detail::put_u32(rec, *pack_call_key(call_for(i)));
        std::memcpy(rec + 4, reflists::name_for(i).data(), 12);
        refdata_detail::put_u32(rec + 16, *pack_call_key(reflists::code_for(i)));
        refdata_detail::scramble_packed_record(seed_low, seed_high, rec);
        out.append(reinterpret_cast<const char*>(rec), 20);
    }
    return out;
}

class KeySet : public RefdataTest {};

TEST_F(KeySet, FindsStationsAtThePageBoundaries) {
    // One station either side of a full page, exactly one and two full pages, and an empty set.
    for (std::uint32_t n : {0u, 4095u, 4096u, 4097u, 8192u}) {
        reference_reset(refs);
        const std::string src = put("E" + std::to_string(n) + ".DAT", reflists::plain_e_file(n));
        ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, src), err::OK) << n;
        EXPECT_EQ(refs.sets[REFERENCE_SLOT_E].count, static_cast<long>(n));
        // Rounds up to whole pages: 0 stations need 0, 4095 and 4096 need 1, 4097 and 8192 need 2.
        EXPECT_EQ(reference_key_pages(refs), static_cast<int>((n + 4095) / 4096)) << n;
        ReferenceHit h;
        // With n = 0, n - 1 wraps to the largest 32-bit value; the i >= n test skips it along with
        // the stations this set lacks.
        for (std::uint32_t i : {0u, 4094u, 4095u, 4096u, 8191u, n - 1}) {
            if (i >= n) continue;
            ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(i), h)) << n << " stations, station " << i;
            EXPECT_EQ(h.call(), call_for(i));
            EXPECT_EQ(h.name(), reflists::name_for(i));
            EXPECT_EQ(h.code(), reflists::code_for(i));
        }
        EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_E, "000000", h)) << "below every key";
        EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_E, "ZZZZZZ", h)) << "above every key";
        // Only a set of more than 4096 stations has a station after number 4095, so only there can
        // a call fall between two keys at the page boundary.
        if (n > 4096) {
            EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(4095, 7, 400000001), h)) << "between";
        }
    }
}

TEST_F(KeySet, ReadsTheKeysBackFromTheCacheWhileTheStampHolds) {
    const std::string src = put("BIG.DAT", reflists::plain_e_file(5000));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, src), err::OK);
    EXPECT_NE(screen_text().find(u8"構築中.."), std::u8string::npos);
    EXPECT_NE(screen_text().find(u8"の登録件数は 5000件"), std::u8string::npos);
    const std::string cache = read_file(dir.file("BIG.IDX"));
    ASSERT_EQ(cache.size(), 12u + 4 * 5000) << "stamp, mark, count, then four bytes a key";
    EXPECT_EQ(cache.substr(4, 4), "KEY2");
    // Reads a number stored low byte first, starting from its highest byte.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(cache[at + i]);
        return v;
    };
    EXPECT_EQ(u32(8), 5000u);
    // Key 4095 is the last of the first page and key 4096 the first of the second.
    EXPECT_EQ(u32(12 + 4 * 4096) - u32(12 + 4 * 4095), 7u) << "keys in order across the page boundary";

    // Drops the keys in memory, so the load below, which names no source and uses the slot's own,
    // has to read them from the cache.
    reference_release(refs, false);
    clear_screen();
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E), err::OK);
    EXPECT_NE(screen_text().find(u8"読み込み中.."), std::u8string::npos);
    ReferenceHit h;
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(4999), h));
    EXPECT_EQ(read_file(dir.file("BIG.IDX")), cache);
}

TEST_F(KeySet, BuildsTheCacheAgainWhenItIsCutShortOrHasNoStamp) {
    const std::string src = put("E.DAT", reflists::plain_e_file(300));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, src), err::OK);
    const std::string cache = read_file(dir.file("E.IDX"));
    std::string swapped = cache;  // two keys out of order, the size still right
    // Exchanges key 100 with key 101. Stamp, mark, count and size stay right, so only checking the
    // order of the keys can reveal it.
    std::swap_ranges(swapped.begin() + 12 + 4 * 100, swapped.begin() + 12 + 4 * 101, swapped.begin() + 12 + 4 * 101);
    std::string miscounted = cache;
    // The count 300 is 0x012C; its low byte goes from 0x2C to 0x2D, so the header claims 301 keys
    // where 300 follow.
    miscounted[8] = static_cast<char>(miscounted[8] + 1);
    // The earlier layout: one-byte differences after the first key in full.
    std::string earlier = cache.substr(0, 4) + std::string(1, '\0') + cache.substr(12, 4) + std::string(299, '\x07');
    for (const std::string& damaged : {cache.substr(0, cache.size() - 10),      // keys missing
                                       std::string(4, '\0') + cache.substr(4),  // stamp not yet written
                                       cache + std::string("\x05", 1),          // bytes behind the last key
                                       cache + std::string(4, '\x7F'),          // a key more than counted
                                       swapped, miscounted, earlier}) {
        reference_release(refs, false);
        ASSERT_TRUE(reflists::write_bytes(dir.file("E.IDX"), damaged));
        ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E), err::OK);
        ReferenceHit h;
        EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(299), h));
        // The source has not changed, so the rebuilt cache must match the first one byte for byte,
        // stamp included.
        EXPECT_EQ(read_file(dir.file("E.IDX")), cache);
    }
}

TEST_F(KeySet, AnUnsortedSourceStopsWith29AndLeavesNoCache) {
    std::string bytes = reflists::plain_e_file(10);
    // The title line and each record take 26 bytes, so station 5 starts at byte 156. Two equal
    // keys already count as unsorted: keys must strictly rise.
    std::memcpy(bytes.data() + 26 + 5 * 26, call_for(4).data(), 6);  // station 5 repeats station 4
    const std::string src = put("DUP.DAT", bytes);
    try {
        reference_load(refs, REFERENCE_SLOT_E, src);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::BAD_SORT);
    }
    EXPECT_FALSE(file_exists(dir.file("DUP.IDX")));
    EXPECT_FALSE(refs.sets[REFERENCE_SLOT_E].loaded());
}

TEST_F(KeySet, RefusesFilesThatAreNotSetsAndSetsTooLarge) {
    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_E, put("SHORT.DAT", "24 CHARACTER TITLE LINE\n")), err::CANNOT_OPEN)
        << "a title line of 24 characters";
    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_E, put("BADSUM.DAT", packed_file(10, false))), err::NOT_A_TABLE);
    // The checksum is right here, so the count alone must cause the refusal: about 4.3 billion
    // records of 20 bytes cannot fit in a file of 2316 bytes.
    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_E, put("BIGCOUNT.DAT", packed_file(10, true, 0xFFFFFF00u))),
              err::NOT_A_TABLE)
        << "a count the file cannot hold";
    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_E, dir.file("NONE.DAT")), err::CANNOT_OPEN);

    // 4097 stations need two pages, one more than allowed. This failure is thrown, unlike the
    // refusals above, which are returned, and it must leave no page held.
    refs.page_limit = 1;
    try {
        reference_load(refs, REFERENCE_SLOT_E, put("TWO.DAT", reflists::plain_e_file(4097)));
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::EMS);
    }
    EXPECT_EQ(hc.text_at(11, 20, 18), u8"EMSﾒﾓﾘが足りません");
    EXPECT_EQ(reference_key_pages(refs), 0);
}

TEST_F(KeySet, UnscramblesPackedRecords) {
    const std::string src = put("PACKED.DAT", packed_file(5000));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, src), err::OK);
    const ReferenceSet& e = refs.sets[REFERENCE_SLOT_E];
    // The title's leading '2' goes into the attribute, giving 69; the 22 characters after it
    // become the tag, with a bell added.
    EXPECT_EQ(e.tag_attr, 2 * 32 + 5);
    EXPECT_EQ(e.tag, padded("PACKED TEST LIST", 22) + "\a");
    ReferenceHit h;
    for (std::uint32_t i : {0u, 4096u, 4999u}) {
        ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(i), h)) << i;
        EXPECT_EQ(h.name(), reflists::name_for(i));
        EXPECT_EQ(h.code(), reflists::code_for(i));
    }
}

TEST_F(KeySet, TakesTheMastersQthForTheCode) {
    const std::string src = put("E.DAT", reflists::plain_e_file(20));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, src), err::OK);
    std::string asked;
    // Set after the load, since the QTH is asked for during the lookup, with the code from the
    // station's record.
    refs.master_qth = [&](std::string_view code) -> std::optional<std::string> {
        asked = std::string(code);
        return std::string("CHIYODA-KU");
    };
    ReferenceHit h;
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(3), h));
    EXPECT_EQ(asked, reflists::code_for(3));
    EXPECT_EQ(h.qth(), padded("CHIYODA-KU", 28));
}

TEST_F(KeySet, ASourceChangedWhileLoadedGivesNoWrongStation) {
    const std::string src = put("E.DAT", reflists::plain_e_file(100));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, src), err::OK);
    // Another list is written over the source: its records no longer match the keys.
    std::string other = reflists::plain_e_file(100);
    for (std::size_t i = 0; i < 100; ++i) other[26 + i * 26] = 'Z';
    // Keeps the title and 50 records, 1326 bytes. Station 90's record would start at byte 2366,
    // while station 10's is still there under a call beginning with Z.
    ASSERT_TRUE(reflists::write_bytes(src, other.substr(0, 26 + 50 * 26)));
    ReferenceHit h;
    EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(10), h)) << "record with another call sign";
    EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(90), h)) << "record past the new end";
    // Loaded again, the changed stamp builds the cache anew.
    set_mtime(src, 1714996800 + 60);
    // Nothing is released first: the load itself must notice the new stamp and replace the 100
    // keys held in memory with the 50 now in the source.
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E), err::OK);
    EXPECT_EQ(refs.sets[REFERENCE_SLOT_E].count, 50);
    std::string z = call_for(10);
    z[0] = 'Z';
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, z, h));
}

TEST_F(KeySet, ReleaseKeepingKeysKeepsE) {
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, put("E.DAT", reflists::plain_e_file(10))), err::OK);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, put("V.TXT", reflists::text_source(10))), err::OK);
    // With true, E stays usable while V is closed until the reopen; with false, further down, E's
    // keys go too, and only a reopen with true brings them back.
    reference_release(refs, true);
    ReferenceHit h;
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(1), h));
    EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_V, call_for(1), h));
    reference_reopen(refs);
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, call_for(1), h));
    reference_release(refs, false);
    EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(1), h));
    EXPECT_EQ(reference_key_pages(refs), 0);
    reference_reopen(refs, true);
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, call_for(1), h)) << "E back after the shell escape";
}

}  // namespace
}  // namespace tarnik::testing
