#include "db/index_key_check.h"

#include <algorithm>
#include <cstring>

#include "db/ndx_page.h"

namespace tarnik {

namespace {

constexpr std::uint32_t BLOCK_RECORDS = 8192;  // records per table read

// Bytes readable past a key, so that its last word is read whole and masked.
constexpr std::size_t SLACK = KEY_HASH_SLACK;

inline std::uint64_t mum(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

constexpr std::uint64_t S0 = 0xa0761d6478bd642full, S1 = 0xe7037ed1a0b428dbull, S2 = 0x8ebc6af09c88c6e3ull,
                        S3 = 0x589965cc75374cc3ull;

// The hash of one pair: the record number and the length, then the key's 8-byte words (the
// last one's bytes past the key masked off), each multiplied into the state with a
// 128-bit product folded to 64 bits. `key` must be readable SLACK bytes past its end.
inline std::uint64_t pair_hash(std::uint32_t recno, const std::uint8_t* key, std::size_t length) {
    const std::uint64_t start = (static_cast<std::uint64_t>(length) << 32) | recno;
    std::uint64_t h = start ^ S0;
    for (std::size_t at = 0; at < length; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, key + at, 8);
        if (const std::size_t left = length - at; left < 8) w &= (std::uint64_t{1} << (8 * left)) - 1;
        h = mum(w ^ S1, h ^ S2);
    }
    return mum(h ^ S3, start ^ S1);
}

// Calls fn(recno, key) for every entry of the tree, in no particular order, as a walk through
// the index would meet them: a position with a record number is an entry, one without it
// leads to its child page, and the child after the last position too. The tree is read level
// by level, each level's pages in page order (runs of neighbouring pages in one read), so the
// leaves are read from the file front to back. False on anything a walk would stop at: a page
// past the end, more entries than a page holds, a tree too deep, a page reached twice, a read
// that fails.
template <class Fn>
bool scan_entries(IndexFile& x, Fn fn) {
    const std::uint32_t pages = x.header.next_free;
    const std::size_t e = x.header.entry_size;
    constexpr std::size_t PAGE = ndx::PAGE_SIZE;
    constexpr std::uint32_t RUN = 512;  // pages per read
    std::vector<bool> seen(pages, false);
    std::vector<std::uint32_t> level{x.header.root}, next;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(RUN) * PAGE + SLACK);
    for (int depth = 0; !level.empty(); ++depth) {
        if (depth >= 40) return false;
        std::sort(level.begin(), level.end());
        next.clear();
        for (std::size_t i = 0; i < level.size();) {
            std::size_t j = i + 1;
            while (j < level.size() && j - i < RUN && level[j] == level[j - 1] + 1) ++j;
            const std::uint32_t first = level[i];
            if (first == 0 || level[j - 1] >= pages) return false;
            const std::size_t len = (j - i) * PAGE;
            const platform::IoStatus st = x.file.read_at(static_cast<std::uint64_t>(first) * PAGE, buf.data(), len);
            if (!st.ok() || st.count != len) return false;
            for (std::size_t q = i; q < j; ++q) {
                if (seen[level[q]]) return false;
                seen[level[q]] = true;
                const std::uint8_t* pg = buf.data() + (q - i) * PAGE;
                const std::size_t n = ndx::count(pg);
                if (n > x.header.max_entries) return false;
                for (std::size_t pos = 0; pos < n; ++pos) {
                    if (const std::uint32_t r = ndx::recno(pg, pos, e); r != 0) {
                        if (!fn(r, ndx::key(pg, pos, e))) return false;
                    } else if (const std::uint32_t c = ndx::child(pg, pos, e); c != 0) {
                        next.push_back(c);
                    }
                }
                if (const std::uint32_t c = ndx::child(pg, n, e); c != 0) next.push_back(c);
            }
            i = j;
        }
        level.swap(next);
    }
    return true;
}

}  // namespace

std::uint64_t key_pair_hash(std::uint32_t recno, const std::uint8_t* key, std::size_t length) {
    return pair_hash(recno, key, length);
}

bool index_key_digest(IndexFile& x, std::uint32_t records, KeyDigest& out) {
    out = KeyDigest{};
    const std::size_t k = x.key_length();
    bool ok = false;
    try {
        ok = scan_entries(x, [&](std::uint32_t r, const std::uint8_t* key) {
            if (r > records || out.count == records) return false;
            out.sum += pair_hash(r, key, k);
            ++out.count;
            return true;
        });
        ndx_first(x);
    } catch (const FatalError&) {
        return false;  // a damaged tree
    }
    return ok;
}

ErrorCode table_key_digests(DbfTable& table, const std::vector<IndexKey>& keys, std::vector<KeyDigest>& out,
                            const RecordBlockFn& each) {
    out.assign(keys.size(), KeyDigest{});
    const std::uint32_t records = table.record_count();
    const std::size_t rl = table.header.record_length;
    std::size_t longest = 0;
    for (const IndexKey& key : keys) longest = std::max(longest, key.length);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(BLOCK_RECORDS) * rl + SLACK);
    std::vector<std::uint8_t> built(longest + SLACK);
    for (std::uint32_t first = 1; first <= records; first += BLOCK_RECORDS) {
        const std::uint32_t n = std::min(BLOCK_RECORDS, records - first + 1);
        if (const ErrorCode c = dbf_read_block(table, first, block.data(), rl * n); c != err::OK) return c;
        for (std::size_t j = 0; j < keys.size(); ++j) {
            const IndexKey& key = keys[j];
            std::uint64_t sum = 0;
            if (key.parts.size() == 1) {  // the key is where it stands in the record
                const std::uint8_t* at = block.data() + 1 + key.parts[0].offset;
                for (std::uint32_t i = 0; i < n; ++i) sum += pair_hash(first + i, at + i * rl, key.length);
            } else {
                for (std::uint32_t i = 0; i < n; ++i) {
                    index_key_build(key, block.data() + i * rl + 1, built.data());
                    sum += pair_hash(first + i, built.data(), key.length);
                }
            }
            out[j].sum += sum;
            out[j].count += n;
        }
        if (each) each(first, block.data(), n, rl);
    }
    return err::OK;
}

bool index_keys_agree(IndexFile& x, const IndexKey& key, const KeyDigest& table_digest) {
    if (key.length == 0 || key.length != x.key_length()) return false;
    KeyDigest d;
    return index_key_digest(x, table_digest.count, d) && d == table_digest;
}

bool index_keys_agree(IndexFile& x, DbfTable& table, const IndexKey& key) {
    if (key.length == 0 || key.length != x.key_length()) return false;
    std::vector<KeyDigest> t;
    if (table_key_digests(table, {key}, t) != err::OK) {
        ndx_first(x);
        return false;
    }
    return index_keys_agree(x, key, t[0]);
}

}  // namespace tarnik
