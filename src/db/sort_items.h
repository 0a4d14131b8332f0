// Sort items of the index build and the external merge sort that orders them through two
// work files.
//
// Item (S = K + 4 bytes):
//   OFFSET  SIZE  DESCRIPTION
//   0       4     record number, 1-based, unsigned little-endian
//   4       K     key bytes
//
// Order: by key bytes (unsigned, bytewise), ties by record number. The numeric order of the
// reference-data indexes compares the first four key bytes as an unsigned 32-bit
// little-endian number instead, ties again by record number.
#pragma once

#include "db/error_code.h"
#include "platform/file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnik {

struct SortOrder {
    std::size_t key_length = 0;
    bool numeric = false;
    std::size_t item_size() const { return key_length + 4; }
};

// <0, 0 or >0 as item a orders before, with or after item b.
int sort_item_compare(const SortOrder& o, const std::uint8_t* a, const std::uint8_t* b);

// Sorts count items in place (one run of the run phase).
void sort_items(const SortOrder& o, std::uint8_t* items, std::size_t count);

// One sorted run in a work file: its item count and byte offset.
struct SortRun {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
};

// Merges the runs of `src` pairwise into `dst` and back until one run remains; the buffer of
// `buffer_size` bytes is split in three equal parts (two inputs, one output). An odd last run is
// copied over unchanged in pieces of at most buffer_size / S items. On success `sorted` names
// the file that holds the single sorted run (from offset 0). 23 on a short read or write.
ErrorCode sort_merge_runs(const SortOrder& o, std::uint8_t* buffer, std::size_t buffer_size, platform::File& src,
                          platform::File& dst, std::vector<SortRun>& runs, platform::File*& sorted);

}  // namespace tarnik
