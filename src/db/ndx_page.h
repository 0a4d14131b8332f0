// Byte layout of index files: a run of 512-byte pages, page p at offset 512 x p. Page 0 is
// the header, tree pages count from 1 in the order they were allocated. Little-endian.
//
// Header page (page 0):
//   OFFSET  SIZE  DESCRIPTION
//   0       4     page number of the root
//   4       4     next free page number (pages in the file, header included)
//   8       4     zero
//   12      2     key length K
//   14      2     maximum entries per page M = 508 / E
//   16      2     key type: 0 (character); nothing else opens
//   18      2     entry size E = K rounded up to a multiple of 4, plus 8
//   20      3     zero
//   23      1     zero; nothing else opens
//   24      488   key expression and one blank, NUL-terminated, zero-filled
//
// Tree page:
//   OFFSET     SIZE  DESCRIPTION
//   0          2     number of entries n (0-M)
//   2          2     zero
//   4 + i*E    4     entry i: child page (0 in a leaf)
//   8 + i*E    4     entry i: record number (1-based; 0 in an interior page)
//   12 + i*E   K     entry i: key bytes, zero-filled up to the entry size
//   4 + n*E    4     interior page: the child after the last key (rightmost); 0 in a leaf
#pragma once

#include "db/le_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnik::ndx {

constexpr std::size_t PAGE_SIZE = 512;
constexpr std::size_t HEADER_FIXED = 24;  // header bytes 0-23
constexpr std::size_t EXPR_OFFSET = 24;
constexpr std::size_t EXPR_ROOM = PAGE_SIZE - EXPR_OFFSET;  // expression, blank and NUL
constexpr std::size_t ENTRY_AREA = PAGE_SIZE - 4;           // 508 bytes for entries
// Keys longer than this would leave fewer than two entries per page.
constexpr std::size_t MAX_KEY_LENGTH = 244;

// Entry size and entries per page for a key length.
constexpr std::size_t entry_size(std::size_t key_len) { return ((key_len - 1) & ~std::size_t{3}) + 12; }
constexpr std::size_t max_entries(std::size_t key_len) { return ENTRY_AREA / entry_size(key_len); }

// Accessors of one page image; e is the entry size. Entry n's child field is the rightmost child.
inline std::uint16_t count(const std::uint8_t* pg) { return le_u16(pg); }
inline void set_count(std::uint8_t* pg, std::size_t n) { put_le_u16(pg, static_cast<std::uint16_t>(n)); }
inline std::uint32_t child(const std::uint8_t* pg, std::size_t i, std::size_t e) { return le_u32(pg + 4 + i * e); }
inline void set_child(std::uint8_t* pg, std::size_t i, std::size_t e, std::uint32_t v) {
    put_le_u32(pg + 4 + i * e, v);
}
inline std::uint32_t recno(const std::uint8_t* pg, std::size_t i, std::size_t e) { return le_u32(pg + 8 + i * e); }
inline void set_recno(std::uint8_t* pg, std::size_t i, std::size_t e, std::uint32_t v) {
    put_le_u32(pg + 8 + i * e, v);
}
inline const std::uint8_t* key(const std::uint8_t* pg, std::size_t i, std::size_t e) { return pg + 12 + i * e; }
inline std::uint8_t* key(std::uint8_t* pg, std::size_t i, std::size_t e) { return pg + 12 + i * e; }
// Stores a key and zero-fills the rest of the entry.
inline void set_key(std::uint8_t* pg, std::size_t i, std::size_t e, const std::uint8_t* k, std::size_t klen) {
    std::memcpy(key(pg, i, e), k, klen);
    std::memset(key(pg, i, e) + klen, 0, e - 8 - klen);
}
// Zero-fills everything after the n entries and the rightmost child field, so that a page on
// disk never carries stale bytes of entries it no longer holds.
inline void clear_tail(std::uint8_t* pg, std::size_t e) {
    std::size_t used = 8 + count(pg) * e;
    if (used < PAGE_SIZE) std::memset(pg + used, 0, PAGE_SIZE - used);
}

}  // namespace tarnik::ndx
