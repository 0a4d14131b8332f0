#include "db/ndx_file.h"
#include "db/ndx_work.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace tarnik {

using namespace ndx;

namespace {

// The tree height of a sound file stays far below this (two entries per page at least).
constexpr std::size_t MAX_LEVELS = 40;

[[noreturn]] void damaged(const IndexFile& x, const char* what) {
    raise_fatal(err::NEEDS_REBUILD, 0, x.path + ": " + what);
}

std::size_t esize(const IndexFile& x) { return x.header.entry_size; }

// The page caches' setting for the run (set_ndx_cache_pages).
struct NdxCacheSetting {
    std::size_t limit_pages = NDX_CACHE_PAGES;
};
NdxCacheSetting& cache_setting() {
    static NdxCacheSetting s;
    return s;
}

// The cache is direct-mapped: page p may stand in slot p mod the slot count. The slot count is
// a power of two that grows with the file up to the limit, so a small index keeps a small cache.
void cache_put(IndexFile& x, std::uint32_t p, const std::uint8_t* data) {
    std::size_t slots = work_of(x).cache_tag.size();
    const std::size_t limit = cache_setting().limit_pages;
    if (p >= slots && slots < limit) {
        slots = std::min(limit, std::bit_ceil(static_cast<std::size_t>(p) + 1));
        work_of(x).cache.assign(slots * PAGE_SIZE, 0);
        work_of(x).cache_tag.assign(slots, 0);
    }
    if (slots == 0) return;
    const std::size_t slot = p & (slots - 1);
    std::memcpy(work_of(x).cache.data() + slot * PAGE_SIZE, data, PAGE_SIZE);
    work_of(x).cache_tag[slot] = p;
}

// Pages read in one go when a walk goes on to the page after one it read: the leaves of a
// walk in key order lie mostly one after the other in the file.
constexpr std::uint32_t READ_AHEAD_PAGES = 64;

// Page p and the pages after it (within the header's count) read in one go; the following
// ones go into the cache when their entry counts can be right (a wrong one is found when
// that page itself is read).
void read_ahead(IndexFile& x, std::uint32_t p, std::uint8_t* buf) {
    const std::uint32_t n = std::min<std::uint32_t>(READ_AHEAD_PAGES, x.header.next_free - p);
    std::vector<std::uint8_t>& stretch = work_of(x).stretch;
    stretch.resize(static_cast<std::size_t>(n) * PAGE_SIZE);
    auto st = x.file.read_at(static_cast<std::uint64_t>(p) * PAGE_SIZE, stretch.data(), stretch.size());
    if (!st.ok() || st.count < PAGE_SIZE) raise_fatal(err::NDX_READ, st.err, x.path);
    const std::size_t whole = st.count / PAGE_SIZE;
    for (std::size_t i = whole; i-- > 1;) {
        const std::uint8_t* pg = stretch.data() + i * PAGE_SIZE;
        if (count(pg) <= x.header.max_entries) cache_put(x, p + static_cast<std::uint32_t>(i), pg);
    }
    std::memcpy(buf, stretch.data(), PAGE_SIZE);
    if (count(buf) > x.header.max_entries) damaged(x, "entry count above the page maximum");
    cache_put(x, p, buf);
}

void read_page(IndexFile& x, std::uint32_t p, std::uint8_t* buf) {
    if (p == 0 || p >= x.header.next_free) damaged(x, "child page past the end of the file");
    const std::size_t slots = work_of(x).cache_tag.size();
    const std::size_t slot = slots ? (p & (slots - 1)) : 0;
    if (slots && work_of(x).cache_tag[slot] == p) {
        std::memcpy(buf, work_of(x).cache.data() + slot * PAGE_SIZE, PAGE_SIZE);
    } else if (slots && p > 1 && work_of(x).cache_tag[(p - 1) & (slots - 1)] == p - 1 && p + 1 < x.header.next_free) {
        read_ahead(x, p, buf);
    } else {
        auto st = x.file.read_at(static_cast<std::uint64_t>(p) * PAGE_SIZE, buf, PAGE_SIZE);
        if (!st.ok() || st.count != PAGE_SIZE) raise_fatal(err::NDX_READ, st.err, x.path);
        if (count(buf) > x.header.max_entries) damaged(x, "entry count above the page maximum");
        cache_put(x, p, buf);
    }
}

void write_page(IndexFile& x, std::uint32_t p, std::uint8_t* buf) {
    clear_tail(buf, esize(x));
    auto st = x.file.write_at(static_cast<std::uint64_t>(p) * PAGE_SIZE, buf, PAGE_SIZE);
    if (!st.ok()) raise_fatal(err::NDX_WRITE, st.err, x.path);
    x.unsynced = true;
    cache_put(x, p, buf);
}

NdxLevel make_level(const IndexFile& x) {
    NdxLevel lv;
    lv.page.assign(PAGE_SIZE + 2 * esize(x), 0);
    return lv;
}

// Brings page p into the buffer of level L (the levels above hold the path to it).
NdxLevel& load(IndexFile& x, std::size_t L, std::uint32_t p) {
    if (L >= MAX_LEVELS) damaged(x, "tree deeper than any index can be");
    for (std::size_t i = 0; i < L; ++i)
        if (work_of(x).levels[i].page_no == p) damaged(x, "loop of child pages");
    while (work_of(x).levels.size() <= L) work_of(x).levels.push_back(make_level(x));
    NdxLevel& lv = work_of(x).levels[L];
    if (lv.page_no != p) {
        lv.page_no = 0;
        read_page(x, p, lv.page.data());
        lv.page_no = p;
    }
    return lv;
}

void forget_levels(IndexFile& x) {
    for (auto& lv : work_of(x).levels) lv.page_no = 0;
    x.current = -1;
    x.current_key.clear();
    x.current_recno = 0;
}

// Makes the entry at level L's position current and returns its record number.
std::uint32_t settle(IndexFile& x, int L) {
    NdxLevel& lv = work_of(x).levels[L];
    std::size_t e = esize(x);
    x.current = L;
    const std::uint8_t* k = key(lv.page.data(), lv.pos, e);
    x.current_key.assign(k, k + x.header.key_length);
    x.current_recno = recno(lv.page.data(), lv.pos, e);
    return x.current_recno;
}

std::uint32_t ran_off(IndexFile& x, int L) {
    x.current = L;
    x.current_key.clear();
    x.current_recno = 0;
    return 0;
}

std::uint32_t step_next(IndexFile& x) {
    const std::size_t e = esize(x);
    int L = x.current;
    {
        NdxLevel& lv = work_of(x).levels[L];
        lv.pos = std::min(lv.pos + 1, static_cast<int>(count(lv.page.data())) + 1);
    }
    for (;;) {
        NdxLevel& lv = work_of(x).levels[L];
        const std::uint8_t* pg = lv.page.data();
        const int n = count(pg);
        lv.pos = std::clamp(lv.pos, 0, n + 1);
        while (lv.pos < n) {
            if (recno(pg, lv.pos, e) != 0) return settle(x, L);
            if (child(pg, lv.pos, e) != 0) break;
            ++lv.pos;
        }
        if (lv.pos <= n && child(pg, lv.pos, e) != 0) {
            std::uint32_t c = child(pg, lv.pos, e);
            load(x, L + 1, c).pos = 0;
            ++L;
            continue;
        }
        if (L == 0) return ran_off(x, 0);
        --L;
        ++work_of(x).levels[L].pos;
    }
}

std::uint32_t step_prev(IndexFile& x) {
    const std::size_t e = esize(x);
    int L = x.current;
    {
        NdxLevel& lv = work_of(x).levels[L];
        lv.pos = std::min(lv.pos, static_cast<int>(count(lv.page.data())) + 1) - 1;
    }
    for (;;) {
        NdxLevel& lv = work_of(x).levels[L];
        const std::uint8_t* pg = lv.page.data();
        const int n = count(pg);
        lv.pos = std::clamp(lv.pos, -1, n);
        while (lv.pos >= 0) {
            if (lv.pos < n && recno(pg, lv.pos, e) != 0) return settle(x, L);
            if (child(pg, lv.pos, e) != 0) break;
            --lv.pos;
        }
        if (lv.pos >= 0) {
            std::uint32_t c = child(pg, lv.pos, e);
            NdxLevel& below = load(x, L + 1, c);
            below.pos = count(below.page.data());  // one past its last child or entry
            ++L;
            continue;
        }
        if (L == 0) return ran_off(x, 0);
        --L;
        --work_of(x).levels[L].pos;
    }
}

template <typename Fn>
void guarded(IndexFile& x, Fn&& fn) {
    try {
        fn();
    } catch (...) {
        // A page may be half-changed in its buffer: read everything again next time.
        forget_levels(x);
        throw;
    }
}

void store_header_start(IndexFile& x) {
    std::uint8_t b[8];
    put_le_u32(b, x.header.root);
    put_le_u32(b + 4, x.header.next_free);
    auto st = x.file.write_at(0, b, sizeof b);
    if (!st.ok()) raise_fatal(err::NDX_WRITE, st.err, x.path);
    x.dirty = false;
    x.unsynced = true;
}

bool expression_ok(const std::uint8_t* p, std::size_t room, std::string& out) {
    const void* nul = std::memchr(p, 0, room);
    if (!nul) return false;
    std::size_t len = static_cast<const std::uint8_t*>(nul) - p;
    for (std::size_t i = 0; i < len; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    while (len > 0 && p[len - 1] == ' ') --len;
    if (len == 0) return false;
    out.assign(reinterpret_cast<const char*>(p), len);
    return true;
}

void reset(IndexFile& x) {
    x.file = platform::File();
    x.path.clear();
    x.dirty = false;
    x.unsynced = false;
    x.header = NdxHeader();
    work_of(x).levels.clear();
    x.current = -1;
    x.current_key.clear();
    x.current_recno = 0;
    work_of(x).cache.clear();
    work_of(x).cache.shrink_to_fit();
    work_of(x).cache_tag.clear();
    work_of(x).cache_tag.shrink_to_fit();
    work_of(x).scratch.clear();
}

}  // namespace

IndexFile::IndexFile() = default;
IndexFile::IndexFile(IndexFile&&) noexcept = default;
IndexFile& IndexFile::operator=(IndexFile&&) noexcept = default;
IndexFile::~IndexFile() { ndx_close(*this); }

void set_ndx_cache_pages(std::size_t pages) { cache_setting().limit_pages = pages == 0 ? 0 : std::bit_floor(pages); }
std::size_t ndx_cache_pages() { return cache_setting().limit_pages; }

std::vector<std::uint8_t> ndx_header_page(std::uint32_t root, std::uint32_t next_free, std::size_t key_length,
                                          std::string_view expression) {
    std::vector<std::uint8_t> h(PAGE_SIZE, 0);
    put_le_u32(h.data(), root);
    put_le_u32(h.data() + 4, next_free);
    put_le_u16(h.data() + 12, static_cast<std::uint16_t>(key_length));
    put_le_u16(h.data() + 14, static_cast<std::uint16_t>(max_entries(key_length)));
    put_le_u16(h.data() + 18, static_cast<std::uint16_t>(entry_size(key_length)));
    // The expression followed by one blank; the rest stays zero (NUL-terminated).
    std::size_t n = std::min(expression.size(), EXPR_ROOM - 2);
    std::memcpy(h.data() + EXPR_OFFSET, expression.data(), n);
    h[EXPR_OFFSET + n] = ' ';
    return h;
}

ErrorCode ndx_create(const std::string& path, std::string_view expression, std::size_t key_length) {
    if (key_length == 0 || key_length > MAX_KEY_LENGTH || expression.empty() || expression.size() > EXPR_ROOM - 2)
        return err::BAD_KEY_EXPR;
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::Create, e);
    if (!f.is_open()) return err::CANNOT_OPEN;
    std::vector<std::uint8_t> bytes = ndx_header_page(1, 2, key_length, expression);
    bytes.resize(2 * PAGE_SIZE, 0);  // page 1: an empty leaf
    if (!f.write_at(0, bytes.data(), bytes.size()).ok()) return err::NDX_WRITE;
    if (!f.close().ok()) return err::NDX_WRITE;
    return err::OK;
}

ErrorCode ndx_open(const std::string& path, IndexFile& x, bool read_only) {
    ndx_close(x);
    int e = 0;
    platform::File f =
        platform::File::open(path, read_only ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite, e);
    if (!f.is_open()) return err::CANNOT_OPEN;
    return ndx_open_file(std::move(f), path, x);
}

ErrorCode ndx_open_file(platform::File f, const std::string& path, IndexFile& x) {
    ndx_close(x);
    if (!f.is_open()) return err::CANNOT_OPEN;
    std::uint8_t h[PAGE_SIZE] = {};
    auto st = f.read_at(0, h, PAGE_SIZE);
    if (!st.ok() || st.count < HEADER_FIXED) return err::NDX_READ;

    NdxHeader hd;
    hd.root = le_u32(h);
    hd.next_free = le_u32(h + 4);
    hd.key_length = le_u16(h + 12);
    hd.max_entries = le_u16(h + 14);
    hd.key_type = le_u16(h + 16);
    hd.entry_size = le_u16(h + 18);
    if (hd.key_type != 0 || h[23] != 0) return err::NOT_AN_INDEX;
    if (hd.key_length == 0 || hd.key_length > MAX_KEY_LENGTH) return err::NOT_AN_INDEX;
    if (hd.entry_size != entry_size(hd.key_length)) return err::NOT_AN_INDEX;
    if (hd.max_entries < 2 || hd.max_entries > max_entries(hd.key_length)) return err::NOT_AN_INDEX;
    if (hd.next_free < 2 || hd.root == 0 || hd.root >= hd.next_free) return err::NOT_AN_INDEX;
    if (!expression_ok(h + EXPR_OFFSET, EXPR_ROOM, hd.expression)) return err::NOT_AN_INDEX;
    std::uint64_t size = 0;
    if (!f.size(size).ok()) return err::NDX_READ;
    if (size < static_cast<std::uint64_t>(hd.next_free) * PAGE_SIZE) return err::NOT_AN_INDEX;

    try {
        x.file = std::move(f);
        x.path = path;
        x.header = hd;
        work_of(x).levels.reserve(MAX_LEVELS + 1);
        work_of(x).scratch.assign(PAGE_SIZE + 2 * hd.entry_size, 0);
        ndx_first(x);
    } catch (const FatalError& fe) {
        reset(x);
        return fe.code();
    } catch (const std::bad_alloc&) {
        reset(x);
        return err::NO_MEMORY;
    }
    return err::OK;
}

ErrorCode ndx_close(IndexFile& x) {
    if (!x.is_open()) return err::OK;
    ErrorCode rc = err::OK;
    if (x.dirty) {
        try {
            store_header_start(x);
        } catch (const FatalError& fe) {
            rc = fe.code();
        }
    }
    if (!x.file.close().ok() && rc == err::OK) rc = err::NDX_WRITE;
    reset(x);
    return rc;
}

void ndx_store(IndexFile& x) {
    if (x.is_open() && x.dirty) store_header_start(x);
}

void ndx_commit(IndexFile& x) {
    if (!x.is_open()) return;
    if (x.dirty) store_header_start(x);
    if (x.unsynced) {
        auto st = x.file.sync();
        if (!st.ok()) raise_fatal(err::NDX_WRITE, st.err, x.path);
        x.unsynced = false;
    }
}

std::uint32_t ndx_seek(IndexFile& x, std::string_view k, int length) {
    if (!x.is_open()) return 0;
    const std::size_t K = x.header.key_length;
    const std::size_t e = esize(x);
    bool numeric = length < 0;
    std::size_t len = 0;
    if (length == 0) {
        len = std::min(k.size(), k.find('\0'));
        numeric = len == 0;
    } else if (length > 0) {
        len = static_cast<std::size_t>(length);
    }
    len = std::min({len, K, k.size()});
    std::uint8_t num[4] = {};
    if (!k.empty()) std::memcpy(num, k.data(), std::min<std::size_t>(4, k.size()));  // an empty view may have no data
    // Numeric searches compare unsigned numbers, the order in which the numeric index build
    // sorts (call-sign keys of K to Z lie above 2^31).
    const std::uint32_t nv = le_u32(num);
    const auto* s = reinterpret_cast<const std::uint8_t*>(k.data());
    // <0 when the search sorts before the key, 0 when the key begins with it.
    auto compare = [&](const std::uint8_t* key_bytes) -> int {
        if (!numeric) return len == 0 ? 0 : std::memcmp(s, key_bytes, len);
        const std::uint32_t kv = le_u32(key_bytes);
        return nv < kv ? -1 : (nv > kv ? 1 : 0);
    };
    if (numeric && K < 4) return ran_off(x, -1);

    std::uint32_t result = 0;
    guarded(x, [&] {
        x.current = -1;
        std::uint32_t p = x.header.root;
        for (std::size_t L = 0;; ++L) {
            NdxLevel& lv = load(x, L, p);
            const std::uint8_t* pg = lv.page.data();
            int lo = 0, hi = count(pg);
            const int n = hi;
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (compare(key(pg, mid, e)) <= 0) hi = mid;
                else lo = mid + 1;
            }
            lv.pos = lo;
            if (lo < n && compare(key(pg, lo, e)) == 0 && recno(pg, lo, e) != 0) {
                result = settle(x, static_cast<int>(L));
                return;
            }
            std::uint32_t c = child(pg, lo, e);
            if (c == 0) {
                result = ran_off(x, static_cast<int>(L));
                return;
            }
            p = c;
        }
    });
    return result;
}

std::uint32_t ndx_first(IndexFile& x) {
    if (!x.is_open()) return 0;
    const std::size_t e = esize(x);
    std::uint32_t result = 0;
    guarded(x, [&] {
        x.current = -1;
        std::uint32_t p = x.header.root;
        std::size_t L = 0;
        for (;; ++L) {
            NdxLevel& lv = load(x, L, p);
            lv.pos = 0;
            std::uint32_t c = child(lv.page.data(), 0, e);
            if (c == 0) break;
            p = c;
        }
        NdxLevel& leaf = work_of(x).levels[L];
        if (count(leaf.page.data()) > 0 && recno(leaf.page.data(), 0, e) != 0) {
            result = settle(x, static_cast<int>(L));
            return;
        }
        // An unusual shape (an emptied page on the way): walk on from before it.
        leaf.pos = -1;
        x.current = static_cast<int>(L);
        result = step_next(x);
    });
    return result;
}

std::uint32_t ndx_last(IndexFile& x) {
    if (!x.is_open()) return 0;
    const std::size_t e = esize(x);
    std::uint32_t result = 0;
    guarded(x, [&] {
        x.current = -1;
        std::uint32_t p = x.header.root;
        std::size_t L = 0;
        for (;; ++L) {
            NdxLevel& lv = load(x, L, p);
            const int n = count(lv.page.data());
            lv.pos = n;
            std::uint32_t c = child(lv.page.data(), n, e);
            if (c == 0) break;
            p = c;
        }
        NdxLevel& leaf = work_of(x).levels[L];
        const int n = count(leaf.page.data());
        if (n > 0 && recno(leaf.page.data(), n - 1, e) != 0) {
            leaf.pos = n - 1;
            result = settle(x, static_cast<int>(L));
            return;
        }
        leaf.pos = n;
        x.current = static_cast<int>(L);
        result = step_prev(x);
    });
    return result;
}

std::uint32_t ndx_next(IndexFile& x) {
    if (!x.is_open()) return 0;
    if (x.current < 0) return ndx_first(x);
    std::uint32_t result = 0;
    guarded(x, [&] { result = step_next(x); });
    return result;
}

std::uint32_t ndx_prev(IndexFile& x) {
    if (!x.is_open()) return 0;
    if (x.current < 0) return ndx_last(x);
    std::uint32_t result = 0;
    guarded(x, [&] { result = step_prev(x); });
    return result;
}

std::string_view ndx_current_key(const IndexFile& x) {
    return {reinterpret_cast<const char*>(x.current_key.data()), x.current_key.size()};
}

namespace {

// Where a new entry with key k goes: after every entry with an equal key, at the entry that
// follows the last of them in key order (one past the last entry when none follows). Rather
// than stepping over every equal key, the cursor descends to the first key above k: in an
// ordered tree that is the same entry, found in log(n) page visits however many QSOs share a
// call sign or code.
void position_after_equal_keys(IndexFile& x, const std::uint8_t* k) {
    const std::size_t K = x.header.key_length;
    const std::size_t e = esize(x);
    std::uint32_t p = x.header.root;
    std::size_t L = 0;
    for (;; ++L) {
        NdxLevel& lv = load(x, L, p);
        const std::uint8_t* pg = lv.page.data();
        int lo = 0, hi = count(pg);
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (std::memcmp(k, key(pg, mid, e), K) < 0) hi = mid;
            else lo = mid + 1;
        }
        lv.pos = lo;
        std::uint32_t c = child(pg, lo, e);
        if (c == 0) break;
        p = c;
    }
    x.current = static_cast<int>(L);
    NdxLevel& leaf = work_of(x).levels[L];
    if (leaf.pos >= count(leaf.page.data())) {
        // Nothing above k in this leaf: the following entry is in a later one.
        --leaf.pos;
        if (step_next(x) == 0) {
            ndx_last(x);
            NdxLevel& last = work_of(x).levels[x.current];
            last.pos = count(last.page.data());
        }
    }
}

// Puts the entry (k, rec) at the cursor's leaf position; a page that overflows is split, its
// separator goes up a level, and a split root gets a new root above it. The cursor follows
// the new entry.
void insert_at_cursor(IndexFile& x, const std::uint8_t* k, std::uint32_t rec) {
    const std::size_t K = x.header.key_length;
    const std::size_t e = esize(x);
    const std::size_t M = x.header.max_entries;
    std::vector<std::uint8_t> up_key(k, k + K);
    std::uint32_t up_rec = rec;
    std::uint32_t up_child = 0;
    bool went_right = false;
    bool at_leaf = true;
    int L = x.current;
    for (;;) {
        NdxLevel* lv = &work_of(x).levels[L];
        std::uint8_t* pg = lv->page.data();
        const std::size_t n = count(pg);
        const std::size_t p = static_cast<std::size_t>(std::clamp(lv->pos, 0, static_cast<int>(n)));
        // The entry (leaf) or child (interior) on the path to the new entry.
        const std::size_t q = at_leaf ? p : p + (went_right ? 1 : 0);
        at_leaf = false;

        // Shift entry p on, from its record-number field, one entry to the right; entry p's
        // child stays, the child passed up follows the new entry.
        std::memmove(pg + 8 + (p + 1) * e, pg + 8 + p * e, (n - p) * e);
        set_recno(pg, p, e, up_rec);
        set_key(pg, p, e, up_key.data(), K);
        set_child(pg, p + 1, e, up_child);
        set_count(pg, n + 1);
        if (n + 1 <= M) {
            write_page(x, lv->page_no, pg);
            lv->pos = static_cast<int>(q);
            break;
        }

        // Split: the left page keeps the first half under its number, the rest goes to a
        // new page, and the key of entry h - 1 goes up as the separator.
        const std::size_t total = n + 1;
        const std::size_t h = (n + 2) / 2;
        const bool leaf_split = up_rec != 0;
        std::vector<std::uint8_t> sep(key(pg, h - 1, e), key(pg, h - 1, e) + K);
        std::uint8_t* right = work_of(x).scratch.data();
        std::memset(right, 0, work_of(x).scratch.size());
        std::memcpy(right + 4, pg + 4 + h * e, (total - h) * e + 4);
        set_count(right, total - h);
        set_count(pg, leaf_split ? h : h - 1);
        write_page(x, lv->page_no, pg);
        const std::uint32_t right_no = x.header.next_free;
        x.header.next_free++;
        x.dirty = true;
        write_page(x, right_no, right);

        // The left page keeps entries 0 to h - 1 of a leaf, children 0 to h - 1 of an
        // interior page; the cursor follows the half that holds the new entry.
        if (q < h) {
            lv->pos = static_cast<int>(q);
            went_right = false;
        } else {
            std::memcpy(pg, right, PAGE_SIZE);
            lv->page_no = right_no;
            lv->pos = static_cast<int>(q - h);
            went_right = true;
        }

        up_key = std::move(sep);
        up_rec = 0;
        up_child = right_no;
        if (L == 0) {
            // A new root above the old one, holding only the old root as its first child.
            NdxLevel root = make_level(x);
            root.page_no = x.header.next_free;
            set_child(root.page.data(), 0, e, x.header.root);
            root.pos = 0;
            x.header.root = root.page_no;
            x.header.next_free++;
            x.dirty = true;
            work_of(x).levels.insert(work_of(x).levels.begin(), std::move(root));
            ++x.current;
        } else {
            --L;
        }
    }
}

}  // namespace

void ndx_insert(IndexFile& x, const std::uint8_t* k, std::uint32_t rec) {
    if (!x.is_open() || rec == 0) return;  // record numbers count from 1
    const std::size_t K = x.header.key_length;
    const std::string_view kv(reinterpret_cast<const char*>(k), K);

    guarded(x, [&] {
        if (ndx_seek(x, kv, static_cast<int>(K)) != 0) position_after_equal_keys(x, k);
        if (x.current < 0) damaged(x, "no leaf on the search path");
        insert_at_cursor(x, k, rec);
        x.current_key.assign(k, k + K);
        x.current_recno = rec;
    });
}

void ndx_delete_current(IndexFile& x) {
    if (!x.is_open() || x.current < 0) return;
    const std::size_t e = esize(x);
    const std::size_t K = x.header.key_length;
    {
        NdxLevel& leaf = work_of(x).levels[x.current];
        const int n = count(leaf.page.data());
        if (leaf.pos < 0 || leaf.pos >= n || recno(leaf.page.data(), leaf.pos, e) == 0) return;
    }
    guarded(x, [&] {
        std::vector<std::uint8_t> pending;
        for (int L = x.current; L >= 0; --L) {
            NdxLevel& lv = work_of(x).levels[L];
            std::uint8_t* pg = lv.page.data();
            const std::size_t n = count(pg);
            const std::size_t p = static_cast<std::size_t>(std::clamp(lv.pos, 0, static_cast<int>(n)));
            if (!pending.empty()) {
                if (p < n) {
                    // The separator of the changed subtree follows its new largest key.
                    set_key(pg, p, e, pending.data(), K);
                    write_page(x, lv.page_no, pg);
                    break;
                }
                continue;
            }
            if (n == 0) {
                set_child(pg, 0, e, 0);  // now empty: the level above drops its pointer to it
                write_page(x, lv.page_no, pg);
                continue;
            }
            if (L == x.current && p == n - 1) {
                if (n > 1) pending.assign(key(pg, n - 2, e), key(pg, n - 2, e) + K);
                set_count(pg, n - 1);
                write_page(x, lv.page_no, pg);
                continue;
            }
            if (L != x.current && p == n) {
                pending.assign(key(pg, n - 1, e), key(pg, n - 1, e) + K);
                set_count(pg, n - 1);
                write_page(x, lv.page_no, pg);
                continue;
            }
            std::memmove(pg + 4 + p * e, pg + 4 + (p + 1) * e, (n - p - 1) * e + 4);
            set_count(pg, n - 1);
            write_page(x, lv.page_no, pg);
            break;
        }
        x.current = -1;
        x.current_key.clear();
        x.current_recno = 0;
    });
}

}  // namespace tarnik
