/*
 * Holds the E set's keys in one block and turns a key into its station number. Allocation sizes
 * the block in whole pages, the loader fills it in ascending order, and the search relies on that
 * order. After a release a search finds nothing.
 */
#include "refdata/key_pages.h"

#include <algorithm>

namespace tarnik {

void KeyPages::allocate(std::uint32_t count) {
    release();
    const std::size_t n = pages_for(count);
    if (n == 0) return;
    // Left unset: every key is written by the load before it is read.
    keys_ = std::make_unique_for_overwrite<CallKey[]>(n * KEYS_PER_PAGE);
    std::fill(keys_.get() + count, keys_.get() + n * KEYS_PER_PAGE, CallKey{0});
    page_count_ = n;
    count_ = count;
}

void KeyPages::release() {
    keys_.reset();
    page_count_ = 0;
    count_ = 0;
}

std::size_t KeyPages::keys_in_page(std::size_t p) const {
    if (p >= page_count_) return 0;
    if (p + 1 < page_count_) return KEYS_PER_PAGE;
    // With 4097 keys, page 1 holds 4097 - 4096 = 1.
    return count_ - p * KEYS_PER_PAGE;  // 1 .. 4096
}

std::optional<std::uint32_t> KeyPages::find(CallKey key) const {
    const CallKey* const keys = keys_.get();
    std::size_t lo = 0, hi = page_count_;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (keys[mid * KEYS_PER_PAGE] >= key) hi = mid;
        else lo = mid + 1;
    }
    if (lo < page_count_ && keys[lo * KEYS_PER_PAGE] == key) return static_cast<std::uint32_t>(lo * KEYS_PER_PAGE);
    if (lo == 0) return std::nullopt;  // below every key (or no page at all)
    const std::size_t page = lo - 1;
    const CallKey* const in_page = keys + page * KEYS_PER_PAGE;
    const std::size_t m = keys_in_page(page);
    std::size_t a = 0, b = m;
    while (a < b) {
        const std::size_t mid = (a + b) / 2;
        if (in_page[mid] >= key) b = mid;
        else a = mid + 1;
    }
    // A key above the whole page ends with a equal to m, 4096 for a full page, so a is tested
    // before it is used as an index.
    if (a == m || in_page[a] != key) return std::nullopt;
    return static_cast<std::uint32_t>(page * KEYS_PER_PAGE + a);
}

}  // namespace tarnik
