// The table engine's read-ahead, private to the engine (dbf_table.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "db/dbf_table.h"

namespace tarnik {

namespace dbf_detail {

// Whole records [first, first + count) read in one go by a sequential read. Every write
// through the table updates the copy, so reads always see the writes.
struct ReadAhead {
    std::vector<std::uint8_t> bytes;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

}  // namespace dbf_detail

inline dbf_detail::ReadAhead& read_ahead_of(DbfTable& t) {
    if (!t.read_ahead) t.read_ahead = std::make_unique<dbf_detail::ReadAhead>();
    return *t.read_ahead;
}

}  // namespace tarnik
