#include "db/index_key_check.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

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

namespace {

std::size_t longest_key(const std::vector<IndexKey>& keys) {
    std::size_t longest = 0;
    for (const IndexKey& key : keys) longest = std::max(longest, key.length);
    return longest;
}

// Adds the hashes of records [first, first + n) in `block` (each with its flag) under each key
// to sums[j]. `built`: room for the longest key and SLACK bytes.
void block_sums(const std::vector<IndexKey>& keys, const std::uint8_t* block, std::uint32_t first, std::uint32_t n,
                std::size_t rl, std::uint8_t* built, std::uint64_t* sums) {
    for (std::size_t j = 0; j < keys.size(); ++j) {
        const IndexKey& key = keys[j];
        std::uint64_t sum = 0;
        if (key.parts.size() == 1) {  // the key is where it stands in the record
            const std::uint8_t* at = block + 1 + key.parts[0].offset;
            for (std::uint32_t i = 0; i < n; ++i) sum += pair_hash(first + i, at + i * rl, key.length);
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                index_key_build(key, block + i * rl + 1, built);
                sum += pair_hash(first + i, built, key.length);
            }
        }
        sums[j] += sum;
    }
}

void scan_index(IndexScan& s, platform::File file, std::uint32_t records) {
    IndexFile x;
    if (ndx_open_file(std::move(file), s.path, x) != err::OK) return;
    s.header = x.header;
    s.sound = index_key_digest(x, records, s.digest);
    s.taken = true;
    ndx_close(x);
}

bool same_header(const NdxHeader& a, const NdxHeader& b) {
    return a.root == b.root && a.next_free == b.next_free && a.key_length == b.key_length &&
           a.max_entries == b.max_entries && a.key_type == b.key_type && a.entry_size == b.entry_size &&
           a.expression == b.expression;
}

}  // namespace

ErrorCode table_key_digests(DbfTable& table, const std::vector<IndexKey>& keys, std::vector<KeyDigest>& out,
                            const RecordBlockFn& each) {
    out.assign(keys.size(), KeyDigest{});
    const std::uint32_t records = table.record_count();
    const std::size_t rl = table.header.record_length;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(BLOCK_RECORDS) * rl + SLACK);
    std::vector<std::uint8_t> built(longest_key(keys) + SLACK);
    std::vector<std::uint64_t> sums(keys.size());
    for (std::uint32_t first = 1; first <= records; first += BLOCK_RECORDS) {
        const std::uint32_t n = std::min(BLOCK_RECORDS, records - first + 1);
        if (const ErrorCode c = dbf_read_block(table, first, block.data(), rl * n); c != err::OK) return c;
        std::fill(sums.begin(), sums.end(), 0);
        block_sums(keys, block.data(), first, n, rl, built.data(), sums.data());
        for (std::size_t j = 0; j < keys.size(); ++j) {
            out[j].sum += sums[j];
            out[j].count += n;
        }
        if (each) each(first, block.data(), n, rl);
    }
    return err::OK;
}

ErrorCode key_digests_at_once(DbfTable& table, const std::vector<IndexKey>& keys, std::vector<KeyDigest>& out,
                              CompanionExtentScan* extent, std::vector<IndexScan>& scans, unsigned threads) {
    for (IndexScan& s : scans) {
        s.taken = s.sound = false;
        s.header = NdxHeader{};
        s.digest = KeyDigest{};
    }
    const std::uint32_t records = table.record_count();
    const std::size_t rl = table.header.record_length;
    const std::size_t blocks = (static_cast<std::size_t>(records) + BLOCK_RECORDS - 1) / BLOCK_RECORDS;
    const std::size_t tasks = scans.size() + blocks;
    const std::size_t workers = std::min<std::size_t>(threads, tasks);
    auto one_after_the_other = [&] {
        RecordBlockFn each;
        if (extent)
            each = [extent](std::uint32_t first, const std::uint8_t* block, std::uint32_t n, std::size_t stride) {
                extent->records(first, block + 1, n, stride);
            };
        return table_key_digests(table, keys, out, each);
    };
    platform::Vfs* reader = platform::vfs().threaded_reads();
    if (workers < 2 || !reader || !table.is_open()) return one_after_the_other();

    // Every handle is opened here, before any thread starts; the threads only read.
    auto open_for_reading = [reader](const std::string& path) {
        int e = 0;
        return platform::File(reader->open(path, platform::OpenMode::ReadOnly, e), path);
    };
    std::vector<platform::File> table_files;
    for (std::size_t w = 0; w < workers; ++w) {
        table_files.push_back(open_for_reading(table.path));
        if (!table_files.back().is_open()) return one_after_the_other();
    }
    std::vector<platform::File> index_files;
    for (const IndexScan& s : scans) index_files.push_back(open_for_reading(s.path));  // one that fails: untaken

    // Each block's share, put together in block order afterwards.
    struct BlockPart {
        bool done = false;  // false: read again below, in this thread
        std::vector<std::uint64_t> sums;
        CompanionExtentPart extent;
    };
    std::vector<BlockPart> parts(blocks);
    std::atomic<std::size_t> next{0};
    auto first_of = [](std::size_t b) { return static_cast<std::uint32_t>(b * BLOCK_RECORDS + 1); };
    auto count_of = [&](std::size_t b) { return std::min(BLOCK_RECORDS, records - first_of(b) + 1); };
    // The walks come first: each is one task as long as many blocks.
    auto work = [&](platform::File& own) {
        std::vector<std::uint8_t> block, built;
        for (std::size_t t = next++; t < tasks; t = next++) {
            try {
                if (t < scans.size()) {
                    if (index_files[t].is_open()) scan_index(scans[t], std::move(index_files[t]), records);
                    continue;
                }
                BlockPart& part = parts[t - scans.size()];
                if (block.empty()) {
                    block.resize(static_cast<std::size_t>(BLOCK_RECORDS) * rl + SLACK);
                    built.resize(longest_key(keys) + SLACK);
                }
                const std::uint32_t first = first_of(t - scans.size()), n = count_of(t - scans.size());
                const std::size_t len = rl * n;
                const platform::IoStatus st = own.read_at(table.header.record_offset(first), block.data(), len);
                if (!st.ok() || st.count != len) continue;
                part.sums.assign(keys.size(), 0);
                block_sums(keys, block.data(), first, n, rl, built.data(), part.sums.data());
                if (extent) extent->collect(first, block.data() + 1, n, rl, part.extent);
                part.done = true;
            } catch (const std::exception&) {
                // a walk left untaken, a block left undone: both are done again afterwards
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(work, std::ref(table_files[w]));
    } catch (const std::system_error&) {
        // fewer threads than asked for: this one takes what is left
    }
    work(table_files[0]);
    for (std::thread& h : helpers) h.join();

    // A block a thread could not read is read again through the table itself, whose reads
    // may ask the operator about a failing device as every read of the log does.
    out.assign(keys.size(), KeyDigest{});
    std::vector<std::uint8_t> again;
    std::vector<std::uint8_t> built(longest_key(keys) + SLACK);
    for (std::size_t b = 0; b < blocks; ++b) {
        BlockPart& part = parts[b];
        const std::uint32_t first = first_of(b), n = count_of(b);
        if (!part.done) {
            again.resize(static_cast<std::size_t>(BLOCK_RECORDS) * rl + SLACK);
            if (const ErrorCode c = dbf_read_block(table, first, again.data(), rl * n); c != err::OK) return c;
            part.sums.assign(keys.size(), 0);
            block_sums(keys, again.data(), first, n, rl, built.data(), part.sums.data());
            if (extent) extent->records(first, again.data() + 1, n, rl);
        } else if (extent) {
            extent->merge(part.extent);
        }
        for (std::size_t j = 0; j < keys.size(); ++j) {
            out[j].sum += part.sums[j];
            out[j].count += n;
        }
    }
    return err::OK;
}

unsigned key_check_threads(std::uint32_t records, unsigned available) {
    const std::uint32_t worth = records / (16 * BLOCK_RECORDS);  // one thread per 16 reads at least
    return std::max(1u, std::min(available, worth));
}

bool index_keys_agree(IndexFile& x, const IndexKey& key, const KeyDigest& table_digest, const IndexScan* scan) {
    // A walk that met damage or a failed read is made again, so that it meets them as the
    // open index does.
    if (scan && scan->taken && scan->sound && key.length != 0 && key.length == x.key_length() &&
        same_header(scan->header, x.header))
        return scan->digest == table_digest;
    return index_keys_agree(x, key, table_digest);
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
