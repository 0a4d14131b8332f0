// The keys of the E set in pages of 4096 (what one 16 KB expanded-memory page held), kept in
// ordinary memory. The pages lie one after another in one block allocated for the whole set,
// so that the key cache can be read into it at once; every page but the last is full, and the
// last holds the rest (a full page when the count is a multiple of 4096).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "refdata/call_key.h"

namespace tarnik {

class KeyPages {
public:
    static constexpr std::size_t KEYS_PER_PAGE = 4096;
    static constexpr std::size_t PAGE_BYTES = KEYS_PER_PAGE * 4;  // 16 KB

    // Pages needed for `count` keys (rounded up; 0 for none).
    static std::size_t pages_for(std::uint64_t count) {
        return static_cast<std::size_t>((count + KEYS_PER_PAGE - 1) / KEYS_PER_PAGE);
    }

    // Room for `count` keys, left unset for the caller to fill (the unused rest of the last
    // page is zero).
    void allocate(std::uint32_t count);
    void release();

    std::uint32_t count() const { return count_; }
    std::size_t page_count() const { return page_count_; }
    // Keys held by page p: 4096, or what is left for the last page.
    std::size_t keys_in_page(std::size_t p) const;

    CallKey key(std::uint32_t n) const { return keys_[n]; }
    void set(std::uint32_t n, CallKey k) { keys_[n] = k; }
    // All count() keys in order, page after page.
    CallKey* data() { return keys_.get(); }
    const CallKey* data() const { return keys_.get(); }

    // The station number of the key: a binary search over the pages' first keys for the
    // first page whose first key is not below it; when that first key is not the key itself,
    // the same search inside the page before. nullopt when the key is not held.
    std::optional<std::uint32_t> find(CallKey key) const;

private:
    std::unique_ptr<CallKey[]> keys_;  // page_count_ * KEYS_PER_PAGE
    std::size_t page_count_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace tarnik
