// The index engine's working state, private to the engine (ndx_file.cpp): what an open index
// keeps besides its header and position.
#pragma once

#include <cstdint>
#include <vector>

#include "db/ndx_file.h"

namespace tarnik {

// One level of the cursor: a page image (with room for the entry too many of an insertion),
// the page it holds and the current entry position in it.
struct NdxLevel {
    std::vector<std::uint8_t> page;
    std::uint32_t page_no = 0;  // 0: holds nothing
    int pos = 0;
};

namespace ndx_detail {

struct Work {
    std::vector<NdxLevel> levels;  // levels[0] holds the root
    // Write-through copy of pages read or written (reads of the same page then need no system
    // call; every write still goes to the file at once), at most NDX_CACHE_PAGES of them, each
    // page in the slot its number gives.
    std::vector<std::uint8_t> cache;
    std::vector<std::uint32_t> cache_tag;  // the page each slot holds (0: none)
    std::vector<std::uint8_t> stretch;     // pages read ahead in one go
    std::vector<std::uint8_t> scratch;     // the new page of a split
};

}  // namespace ndx_detail

// The working state of an index, made when first needed.
inline ndx_detail::Work& work_of(IndexFile& x) {
    if (!x.work) x.work = std::make_unique<ndx_detail::Work>();
    return *x.work;
}
inline const ndx_detail::Work& work_of(const IndexFile& x) {
    static const ndx_detail::Work none;
    return x.work ? *x.work : none;
}

}  // namespace tarnik
