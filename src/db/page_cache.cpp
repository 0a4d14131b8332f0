/*
 * Serves reads of a file from memory, page by page, through a direct-mapped table: the low bits of
 * a page number pick its one slot, so a page loaded there replaces the one before it. The
 * constructor sizes the table, read fills it and copies out of it, and prefetch only looks at what
 * read left there. A page is not refreshed while it holds its slot.
 */
#include "db/page_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarnik {

FilePageCache::FilePageCache(platform::File& file, std::size_t capacity_bytes, std::size_t page_size)
    : file_(file), page_(page_size) {
    std::uint64_t size = 0;
    if (!file_.size(size).ok()) size = 0;
    // The extra page covers a partial last one: 10000 bytes in 4096-byte pages give 2 + 1 = 3, and
    // bit_ceil makes that 4 slots if the capacity allows.
    const std::size_t file_pages = static_cast<std::size_t>(size / page_ + 1);
    const std::size_t slots = std::max<std::size_t>(
        1, std::min(std::bit_floor(std::max<std::size_t>(1, capacity_bytes / page_)), std::bit_ceil(file_pages)));
    mask_ = slots - 1;
    data_.resize(slots * page_);
    tag_.assign(slots, 0);
    length_.assign(slots, 0);
}

bool FilePageCache::read(std::uint64_t offset, void* buf, std::size_t len, std::size_t& got) {
    auto* out = static_cast<std::uint8_t*>(buf);
    got = 0;
    while (got < len) {
        const std::uint64_t at = offset + got;
        const std::uint64_t page_no = at / page_;
        const std::size_t slot = static_cast<std::size_t>(page_no) & mask_;
        std::uint8_t* page = data_.data() + slot * page_;
        if (tag_[slot] != page_no + 1) {
            const platform::IoStatus st = file_.read_at(page_no * page_, page, page_);
            if (!st.ok()) {
                // The failed read may have overwritten part of the slot, so its old tag must not
                // match again.
                tag_[slot] = 0;
                return false;
            }
            tag_[slot] = page_no + 1;
            length_[slot] = static_cast<std::uint32_t>(st.count);
        }
        const std::size_t in_page = static_cast<std::size_t>(at - page_no * page_);
        if (in_page >= length_[slot]) break;  // the end of the file
        const std::size_t n = std::min(len - got, length_[slot] - in_page);
        std::memcpy(out + got, page + in_page, n);
        got += n;
        if (length_[slot] < page_) break;
    }
    return true;
}

void FilePageCache::prefetch(std::uint64_t offset, std::size_t len) const {
    const std::uint64_t page_no = offset / page_;
    const std::size_t slot = static_cast<std::size_t>(page_no) & mask_;
    if (tag_[slot] != page_no + 1) return;
    const std::size_t in_page = static_cast<std::size_t>(offset - page_no * page_);
    const std::uint8_t* p = data_.data() + slot * page_ + in_page;
    len = std::min(len, page_ - in_page);
    for (std::size_t i = 0; i < len; i += 64) __builtin_prefetch(p + i);
}

}  // namespace tarnik
