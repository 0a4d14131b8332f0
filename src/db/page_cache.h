// A bounded cache of one file's pages for reads in an order of their own (records taken in
// the order of an index, the companion entries they name): each page is read from the file
// once while it stays in the cache, and nothing is read ahead that the reads may not need.
// For files that nothing writes while the cache is in use (the one-shot conversions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace tarnik {

// The cache sizes of the conversions that read in index order (the settings of this cache):
// a log up to about a million QSOs is then read from its files once.
constexpr std::size_t TABLE_READ_CACHE_BYTES = std::size_t{64} << 20;
constexpr std::size_t COMPANION_READ_CACHE_BYTES = std::size_t{32} << 20;

class FilePageCache {
public:
    // capacity_bytes: the most memory the cache takes (less for a smaller file).
    FilePageCache(platform::File& file, std::size_t capacity_bytes, std::size_t page_size = 4096);

    // Copies up to len bytes from offset into buf; got is less than len only at the end of the
    // file. False on a read error.
    bool read(std::uint64_t offset, void* buf, std::size_t len, std::size_t& got);
    // Asks the processor for those bytes when their page is in the cache, so that a read soon
    // after finds them at hand; nothing otherwise.
    void prefetch(std::uint64_t offset, std::size_t len) const;

private:
    platform::File& file_;
    std::size_t page_;
    std::size_t mask_ = 0;  // slots - 1 (the slot count is a power of two)
    std::vector<std::uint8_t> data_;
    std::vector<std::uint64_t> tag_;     // page number + 1 held by each slot, 0 for none
    std::vector<std::uint32_t> length_;  // bytes of the page the file had
};

}  // namespace tarnik
