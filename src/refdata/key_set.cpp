// Set E: a file of fixed records sorted by call-sign key, in one of two forms.
//
// Plain form:
//   OFFSET      SIZE  DESCRIPTION
//   0           26    title: colour digit, tag, filler (25 characters), LF
//   26 + 26 n   26    station n: call sign 6, name 12, code 6, one character, LF
// The station count is the file length / 26 - 1.
//
// Packed form (recognised by 0D 0A 1A 1A at byte 2088):
//   0     24    title: colour digit and tag
//   2088  4     0D 0A 1A 1A
//   2092  4     byte offset of the first record
//   2096  4     CallKey of the last station
//   2100  4     not interpreted
//   2104  2     seed word, low
//   2106  2     seed word, high
//   2108  4     station count
//   2112  4     checksum: sum modulo 2^32 of the 528 little-endian words of bytes 0-2111
//   records of 20 bytes: CallKey of the call sign, then 16 scrambled bytes (the 12-character
//   name and the CallKey of the code)
//
// Key cache ".IDX":
//   0     4     the source's DOS date-and-time stamp (written last)
//   4     4     layout mark "KEY2" (an earlier cache held one-byte differences from byte 4,
//               starting with a zero byte; it is never taken for this layout)
//   8     4     key count
//   12    4 n   the keys in record order, ascending, little-endian: the pages' bytes as
//               memory holds them, so that a load reads them straight into the pages
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/file_names.h"
#include "platform/durable_file.h"
#include "refdata/reference_internal.h"

namespace tarnik::refdata_detail {

namespace {

constexpr std::size_t HEADER_READ = 2124;
constexpr std::size_t PACKED_MARK_AT = 2088;
constexpr std::size_t PACKED_HEADER_END = 2116;
constexpr std::uint32_t PLAIN_RECORD = 26;
constexpr std::uint32_t PACKED_RECORD = 20;
constexpr std::size_t SOURCE_BLOCK = 1u << 18;  // bytes of source read at once (whole records)
constexpr std::size_t CACHE_BLOCK = 1u << 18;   // bytes of cache written at once

const std::uint8_t PACKED_MARK[4] = {0x0D, 0x0A, 0x1A, 0x1A};
const std::uint8_t CACHE_MARK[4] = {'K', 'E', 'Y', '2'};
constexpr std::uint64_t CACHE_HEADER = 12;

struct CacheError {
    ErrorCode code;
};

bool all_bytes_written(platform::File& f, std::uint64_t at, const std::uint8_t* p, std::size_t n) {
    const platform::IoStatus st = f.write_at(at, p, n);
    return st.ok() && st.count == n;
}

// The key of a record as the cache holds it.
CallKey record_key(const ReferenceSet& set, const std::uint8_t* rec, long& odd) {
    if (set.packed) return get_u32(rec);
    bool other = false;
    const CallKey k = pack_call_key_lenient(std::string_view(reinterpret_cast<const char*>(rec), 6), other);
    if (other) ++odd;
    return k;
}

// One pass without an early exit; four keys at a time where SSE2 is there (unsigned order
// through the signed compare, with the top bit flipped).
bool strictly_ascending(const CallKey* keys, std::uint32_t count) {
    std::uint32_t out_of_order = 0;
    std::uint32_t i = 1;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i ascending = _mm_set1_epi32(-1);
    for (; i + 4 <= count; i += 4) {
        const __m128i cur = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i)), flip);
        const __m128i prev = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i - 1)), flip);
        ascending = _mm_and_si128(ascending, _mm_cmpgt_epi32(cur, prev));
    }
    out_of_order |= static_cast<std::uint32_t>(_mm_movemask_epi8(ascending) != 0xFFFF);
#endif
    for (; i < count; ++i) out_of_order |= static_cast<std::uint32_t>(keys[i] <= keys[i - 1]);
    return out_of_order == 0;
}

// Fills the pages from an up-to-date cache; false when it does not hold exactly the set's
// keys in ascending order (it is then built again). The keys are read in one piece straight
// into the pages.
bool keys_from_cache(ReferenceSet& set, const ReferenceData& data, platform::File& cache, std::uint64_t size) {
    tell(data, "読み込み中..\r\n");
    const std::uint32_t count = set.pages.count();
    const std::uint64_t key_bytes = static_cast<std::uint64_t>(count) * 4;
    if (size != CACHE_HEADER + key_bytes) return false;
    std::uint8_t head[8];
    const platform::IoStatus hs = cache.read_at(4, head, sizeof head);
    if (!hs.ok() || hs.count != sizeof head) return false;
    if (std::memcmp(head, CACHE_MARK, 4) != 0 || get_u32(head + 4) != count) return false;
    if (count == 0) return true;
    CallKey* const keys = set.pages.data();
    const platform::IoStatus st = cache.read_at(CACHE_HEADER, keys, static_cast<std::size_t>(key_bytes));
    if (!st.ok() || st.count != key_bytes) return false;
    if constexpr (std::endian::native == std::endian::big) {
        for (std::uint32_t i = 0; i < count; ++i) keys[i] = get_u32(reinterpret_cast<const std::uint8_t*>(keys + i));
    }
    return strictly_ascending(keys, count);
}

// Reads every record's key from the source into the pages and writes the cache; the stamp
// goes in last. Throws CacheError.
void keys_from_source(ReferenceSet& set, const ReferenceData& data, platform::File& cache, std::uint32_t stamp) {
    tell(data, "構築中..\r\n");
    const std::uint32_t count = set.pages.count();
    std::uint8_t head[CACHE_HEADER] = {0};
    std::memcpy(head + 4, CACHE_MARK, 4);
    put_u32(head + 8, count);
    if (!cache.truncate(0).ok() || !all_bytes_written(cache, 0, head, sizeof head)) throw CacheError{err::DB_WRITE};

    const std::size_t per_block = std::max<std::size_t>(1, SOURCE_BLOCK / set.record_length);
    std::vector<std::uint8_t> block(per_block * set.record_length);
    long odd = 0;
    CallKey prev = 0;
    for (std::uint32_t n = 0; n < count;) {
        const std::size_t take = std::min<std::size_t>(per_block, count - n);
        const std::size_t bytes = take * set.record_length;
        const platform::IoStatus st = set.source.read_at(
            set.first_offset + static_cast<std::uint64_t>(n) * set.record_length, block.data(), bytes);
        if (!st.ok() || st.count != bytes) throw CacheError{err::CANNOT_OPEN};  // the source shrank meanwhile
        for (std::size_t i = 0; i < take; ++i, ++n) {
            const CallKey key = record_key(set, block.data() + i * set.record_length, odd);
            if (n > 0 && key <= prev) throw CacheError{err::BAD_SORT};
            set.pages.set(n, key);
            prev = key;
        }
    }
    // The keys as the cache holds them, a block at a time.
    std::vector<std::uint8_t> out(CACHE_BLOCK);
    const std::size_t per_out = CACHE_BLOCK / 4;
    for (std::uint32_t n = 0; n < count;) {
        const std::size_t take = std::min<std::size_t>(per_out, count - n);
        for (std::size_t i = 0; i < take; ++i)
            put_u32(out.data() + i * 4, set.pages.key(n + static_cast<std::uint32_t>(i)));
        if (!all_bytes_written(cache, CACHE_HEADER + static_cast<std::uint64_t>(n) * 4, out.data(), take * 4))
            throw CacheError{err::DB_WRITE};
        n += static_cast<std::uint32_t>(take);
    }
    std::uint8_t st[4];
    put_u32(st, stamp);
    if (!cache.sync().ok() || !all_bytes_written(cache, 0, st, 4) || !cache.sync().ok())
        throw CacheError{err::DB_WRITE};
    set.odd_calls = odd;
}

// Unscrambles bytes 4-19 of a packed record in place. The generator is a 32-bit linear
// congruential one whose output is the high half of the new state.
constexpr std::uint32_t PACKED_MULTIPLIER = 22695477u;
constexpr std::uint32_t PACKED_ADDEND = 1u;

void unscramble(const ReferenceSet& set, std::uint8_t* rec) {
    std::uint32_t state = static_cast<std::uint32_t>(set.seed_high ^ get_u16(rec + 2)) << 16 |
                          static_cast<std::uint32_t>(set.seed_low ^ get_u16(rec));
    for (std::size_t w = 4; w < 20; w += 2) {
        state = state * PACKED_MULTIPLIER + PACKED_ADDEND;
        const std::uint16_t v = static_cast<std::uint16_t>(get_u16(rec + w) ^ (state >> 16));
        rec[w] = static_cast<std::uint8_t>(v);
        rec[w + 1] = static_cast<std::uint8_t>(v >> 8);
    }
}

}  // namespace

void scramble_packed_record(std::uint16_t seed_low, std::uint16_t seed_high, std::uint8_t* rec) {
    ReferenceSet s;
    s.seed_low = seed_low;
    s.seed_high = seed_high;
    unscramble(s, rec);  // XOR with the same stream both ways
}

ErrorCode load_key_set(ReferenceSet& set, const ReferenceData& data) {
    set.cache_path = set_extension(set.source_path, ".IDX");
    set.odd_calls = 0;
    if (overwrites_guarded(set.cache_path, set, data)) return err::CANNOT_OPEN;
    if (!place_caches(set, data, {&set.cache_path})) return err::CANNOT_OPEN;

    int e = 0;
    platform::File source = platform::File::open(set.source_path, platform::OpenMode::ReadOnly, e);
    if (!source.is_open()) return err::CANNOT_OPEN;
    std::uint64_t size = 0;
    const std::optional<std::uint32_t> stamp = file_dos_stamp(set.source_path);
    if (!source.size(size).ok() || !stamp) return err::CANNOT_OPEN;
    std::uint8_t head[HEADER_READ] = {};
    const platform::IoStatus got = source.read_at(0, head, HEADER_READ);
    if (!got.ok()) return err::CANNOT_OPEN;
    const std::size_t head_bytes = got.count;

    std::uint64_t count = 0;
    if (head_bytes >= PACKED_HEADER_END && std::memcmp(head + PACKED_MARK_AT, PACKED_MARK, 4) == 0) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 2112; i += 4) sum += get_u32(head + i);
        if (sum != get_u32(head + 2112)) return err::NOT_A_TABLE;
        set.packed = true;
        set.record_length = PACKED_RECORD;
        set.first_offset = get_u32(head + 2092);
        set.seed_low = get_u16(head + 2104);
        set.seed_high = get_u16(head + 2106);
        count = get_u32(head + 2108);
        // The header's figures must describe records that are in the file.
        if (set.first_offset < PACKED_HEADER_END || set.first_offset > size ||
            count > (size - set.first_offset) / PACKED_RECORD)
            return err::NOT_A_TABLE;
    } else {
        const std::uint8_t* lf =
            static_cast<const std::uint8_t*>(std::memchr(head, '\n', std::min<std::size_t>(head_bytes, 26)));
        if (lf == nullptr || lf - head != 25) return err::CANNOT_OPEN;
        set.packed = false;
        set.record_length = PLAIN_RECORD;
        set.first_offset = PLAIN_RECORD;
        count = size / PLAIN_RECORD - 1;
    }
    take_title(set, reinterpret_cast<const char*>(head), 24);

    char note[200];
    std::snprintf(note, sizeof note, "%sの登録件数は %ld件", shown_name(set.source_path).c_str(),
                  static_cast<long>(count));
    tell(data, note, 10);

    if (KeyPages::pages_for(count) > data.page_limit || count > 0xFFFFFFFFu) {
        tell(data, "EMSﾒﾓﾘが足りません", 11);
        raise_fatal(err::EMS, 0, set.source_path);
    }
    try {
        set.pages.allocate(static_cast<std::uint32_t>(count));
    } catch (const std::bad_alloc&) {
        tell(data, "EMSﾒﾓﾘが足りません", 11);
        raise_fatal(err::EMS, 0, set.source_path);
    }

    // The cache is only read here; a new one is built beside it under a fresh name and renamed
    // over it when complete, so a link in its place never leads the keys anywhere else.
    platform::File cache = platform::File::open(set.cache_path, platform::OpenMode::ReadOnly, e);
    set.source = std::move(source);
    std::uint64_t cache_size = 0;
    std::uint8_t cached_stamp[4] = {};
    const bool cache_current = cache.is_open() && cache.size(cache_size).ok() && cache_size >= CACHE_HEADER &&
                               cache.read_at(0, cached_stamp, 4).count == 4 && get_u32(cached_stamp) == *stamp;
    if (!cache_current || !keys_from_cache(set, data, cache, cache_size)) {
        cache.close();
        platform::DurableReplace fresh;
        if (fresh.begin(set.cache_path) != 0) {
            release_key_set(set);
            return err::CANNOT_OPEN;
        }
        try {
            keys_from_source(set, data, fresh.file(), *stamp);
            if (fresh.commit() != 0 && !fresh.renamed()) throw CacheError{err::DB_WRITE};
        } catch (const CacheError& ce) {
            fresh.abandon();
            // A new cache that could not be written leaves the file that was there; a source
            // that is not what a cache may be made of leaves none.
            if (ce.code != err::DB_WRITE) platform::vfs().remove(set.cache_path);
            release_key_set(set);
            if (ce.code == err::CANNOT_OPEN) return ce.code;
            raise_fatal(ce.code, 0, set.cache_path);
        }
    } else {
        // Keys from the cache: the odd-character count is the source's, not needed again.
    }
    set.count = static_cast<long>(count);
    if (set.odd_calls > 0) {
        std::snprintf(note, sizeof note, "使えない文字を含むコールサイン %ld 件があります\r\n", set.odd_calls);
        tell(data, note);
    }
    return err::OK;
}

bool lookup_key_set(ReferenceSet& set, const ReferenceData& data, CallKey key, ReferenceHit& hit) {
    const std::optional<std::uint32_t> n = set.pages.find(key);
    if (!n) return false;
    std::uint8_t rec[PLAIN_RECORD];
    const platform::IoStatus st = set.source.read_at(
        set.first_offset + static_cast<std::uint64_t>(*n) * set.record_length, rec, set.record_length);
    if (!st.ok() || st.count != set.record_length) return false;  // the source changed since
    long odd = 0;
    if (record_key(set, rec, odd) != key) return false;
    if (set.packed) {
        unscramble(set, rec);
        hit.put(0, unpack_call_key(key));
        hit.put(6, std::string_view(reinterpret_cast<const char*>(rec + 4), 12));
        hit.put(18, unpack_call_key(get_u32(rec + 16)));
    } else {
        hit.put(0, std::string_view(reinterpret_cast<const char*>(rec), 24));
    }
    hit.blank_from_control();
    const std::string code = hit.code();
    if (code.compare(0, 2, "  ") != 0 && data.master_qth) {
        if (std::optional<std::string> qth = data.master_qth(code)) {
            std::string q = *qth;
            q.resize(28, ' ');
            hit.put(24, q);
            hit.blank_from_control();
        }
    }
    return true;
}

void release_key_set(ReferenceSet& set) {
    set.source.close();
    set.pages.release();
    set.count = -1;
}

}  // namespace tarnik::refdata_detail
