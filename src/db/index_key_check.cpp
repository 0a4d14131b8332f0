#include "db/index_key_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "db/error_code.h"
#include "db/ndx_page.h"

namespace tarnik {

namespace {

// Records per window: the window's keys and the table block behind it stay in the cache.
constexpr std::uint32_t WINDOW = 8192;

struct Walk {
    IndexFile& x;
    DbfTable& table;
    const IndexKey& key;
    std::uint32_t records;
    std::size_t entry;  // bytes per sorted entry: the record's place in its window, then the key
};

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
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(RUN) * PAGE);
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

// One scan of the index, keeping the entries of windows [first, last) in their window's
// bucket (each bucket has room for exactly its window's records). False on any entry that
// cannot be right; `total` counts every entry of the index.
bool collect(Walk& w, std::uint32_t first, std::uint32_t last, std::vector<std::uint8_t>& buckets,
             std::vector<std::uint32_t>& fill, std::uint32_t& total) {
    const std::size_t k = w.key.length;
    std::fill(fill.begin(), fill.end(), 0u);
    total = 0;
    return scan_entries(w.x, [&](std::uint32_t r, const std::uint8_t* key) {
        if (r > w.records || ++total > w.records) return false;
        const std::uint32_t b = (r - 1) / WINDOW;
        if (b < first || b >= last) return true;
        const std::uint32_t room = std::min(WINDOW, w.records - b * WINDOW);
        std::uint32_t& used = fill[b - first];
        if (used == room) return false;  // a record of this window held twice
        std::uint8_t* e = buckets.data() + (static_cast<std::size_t>(b - first) * WINDOW + used) * w.entry;
        const std::uint16_t place = static_cast<std::uint16_t>((r - 1) % WINDOW);
        std::memcpy(e, &place, 2);
        std::memcpy(e + 2, key, k);
        ++used;
        return true;
    });
}

// The entries of window b in record order, compared with the table's records of the window.
bool compare_window(Walk& w, std::uint32_t b, const std::uint8_t* bucket, std::uint32_t count,
                    std::vector<std::uint8_t>& window, std::vector<std::uint8_t>& seen,
                    std::vector<std::uint8_t>& block) {
    const std::size_t k = w.key.length;
    std::fill(seen.begin(), seen.begin() + count, std::uint8_t{0});
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bucket + static_cast<std::size_t>(i) * w.entry;
        std::uint16_t place;
        std::memcpy(&place, e, 2);
        if (place >= count || seen[place]) return false;
        seen[place] = 1;
        std::memcpy(window.data() + static_cast<std::size_t>(place) * k, e + 2, k);
    }
    const std::size_t rl = w.table.header.record_length;
    if (dbf_read_block(w.table, b * WINDOW + 1, block.data(), rl * count) != err::OK) return false;
    std::vector<std::uint8_t> built(k);
    for (std::uint32_t i = 0; i < count; ++i) {
        index_key_build(w.key, block.data() + i * rl + 1, built.data());
        if (std::memcmp(built.data(), window.data() + static_cast<std::size_t>(i) * k, k) != 0) return false;
    }
    return true;
}

bool agree(Walk& w, std::size_t memory_limit) {
    const std::uint32_t records = w.records;
    const std::size_t k = w.key.length;
    if (records == 0) return ndx_first(w.x) == 0;
    const std::uint32_t windows = (records - 1) / WINDOW + 1;
    const std::size_t per_window = static_cast<std::size_t>(WINDOW) * w.entry;
    const std::uint32_t per_walk =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(memory_limit / per_window, 1, windows));

    std::vector<std::uint8_t> buckets(static_cast<std::size_t>(std::min(per_walk, windows)) * per_window);
    std::vector<std::uint32_t> fill(per_walk);
    std::vector<std::uint8_t> window(static_cast<std::size_t>(WINDOW) * k);
    std::vector<std::uint8_t> seen(WINDOW);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(WINDOW) * w.table.header.record_length);
    for (std::uint32_t first = 0; first < windows; first += per_walk) {
        const std::uint32_t last = std::min(windows, first + per_walk);
        std::uint32_t total = 0;
        if (!collect(w, first, last, buckets, fill, total) || total != records) return false;
        for (std::uint32_t b = first; b < last; ++b) {
            const std::uint32_t room = std::min(WINDOW, records - b * WINDOW);
            if (fill[b - first] != room) return false;
            if (!compare_window(w, b, buckets.data() + static_cast<std::size_t>(b - first) * per_window, room, window,
                                seen, block))
                return false;
        }
    }
    return true;
}

}  // namespace

bool index_keys_agree(IndexFile& x, DbfTable& table, const IndexKey& key, std::size_t memory_limit) {
    if (key.length == 0 || key.length != x.key_length()) return false;
    Walk w{x, table, key, table.record_count(), 2 + key.length};
    bool ok = false;
    try {
        ok = agree(w, memory_limit);
        ndx_first(x);
    } catch (const FatalError&) {
        return false;  // a damaged tree
    }
    return ok;
}

}  // namespace tarnik
