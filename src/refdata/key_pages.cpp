#include "refdata/key_pages.h"

namespace tarnik {

void KeyPages::allocate(std::uint32_t count) {
    release();
    const std::size_t n = pages_for(count);
    pages_.resize(n);
    for (auto& p : pages_) p.assign(KEYS_PER_PAGE, 0);
    count_ = count;
}

void KeyPages::release() {
    pages_.clear();
    pages_.shrink_to_fit();
    count_ = 0;
}

std::size_t KeyPages::keys_in_page(std::size_t p) const {
    if (p >= pages_.size()) return 0;
    if (p + 1 < pages_.size()) return KEYS_PER_PAGE;
    return count_ - p * KEYS_PER_PAGE;  // 1 .. 4096
}

std::optional<std::uint32_t> KeyPages::find(CallKey key) const {
    std::size_t lo = 0, hi = pages_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (pages_[mid][0] >= key) hi = mid;
        else lo = mid + 1;
    }
    if (lo < pages_.size() && pages_[lo][0] == key) return static_cast<std::uint32_t>(lo * KEYS_PER_PAGE);
    if (lo == 0) return std::nullopt;  // below every key (or no page at all)
    const std::size_t page = lo - 1;
    const std::vector<CallKey>& keys = pages_[page];
    std::size_t a = 0, b = keys_in_page(page);
    while (a < b) {
        const std::size_t mid = (a + b) / 2;
        if (keys[mid] >= key) b = mid;
        else a = mid + 1;
    }
    if (a == keys_in_page(page) || keys[a] != key) return std::nullopt;
    return static_cast<std::uint32_t>(page * KEYS_PER_PAGE + a);
}

}  // namespace tarnik
