// One open index file: a B-tree of 512-byte pages in the dBASE III index layout (ndx_page.h),
// with a cursor made of one page buffer per tree level on the path from the root to the
// current leaf.
//
// Positioning operations return the record number of the entry they reach, or 0 when there
// is none. Page read and write errors are not returned: they are thrown as FatalError (7 read
// error, 8 write error), and so is a damaged tree met on the way (NEEDS_REBUILD: an entry count
// above M, a child page past the end of the file, a loop of child pages).
#pragma once

#include "db/error_code.h"
#include "db/ndx_page.h"
#include "platform/file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

// Header bytes 0-23 and the key expression.
struct NdxHeader {
    std::uint32_t root = 0;
    std::uint32_t next_free = 0;
    std::uint16_t key_length = 0;   // K
    std::uint16_t max_entries = 0;  // M
    std::uint16_t key_type = 0;
    std::uint16_t entry_size = 0;  // E
    std::string expression;        // as stored, without the trailing blank
};

namespace ndx_detail {
struct Work;  // the engine's working state (db/ndx_work.h): cursor levels, page cache, scratch
}

struct IndexFile {
    platform::File file;
    std::string path;
    bool dirty = false;  // root or next free page changed since the header was stored
    NdxHeader header;
    int current = -1;                       // deepest level of the cursor in use; -1 when not positioned
    std::vector<std::uint8_t> current_key;  // empty when no entry is current
    std::uint32_t current_recno = 0;
    bool unsynced = false;  // pages were written since the last commit

    // The engine's own: the pages of the cursor's path, a write-through copy of the pages read
    // or written, the new page of a split. Made when first needed.
    std::unique_ptr<ndx_detail::Work> work;

    IndexFile();
    IndexFile(IndexFile&&) noexcept;
    IndexFile& operator=(IndexFile&&) noexcept;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    ~IndexFile();

    bool is_open() const { return file.is_open(); }
    std::size_t key_length() const { return header.key_length; }
};

// Pages of cache one open index keeps at most (2 MB), whatever the size of the index: the tree
// levels near the root stay in it, the leaves of a walk pass through it.
constexpr std::size_t NDX_CACHE_PAGES = 4096;
// Sets that limit (a power of two is taken; 0: no cache); caches already larger keep their size.
void set_ndx_cache_pages(std::size_t pages);
// The limit in force.
std::size_t ndx_cache_pages();

// The 512-byte header page of an index with that root, page count, key length and expression.
std::vector<std::uint8_t> ndx_header_page(std::uint32_t root, std::uint32_t next_free, std::size_t key_length,
                                          std::string_view expression);
// Creates (or empties) path as an index with one empty leaf (page 1) as its root.
// 5 cannot create; 8 short write; 26 a key length or expression an index cannot have.
ErrorCode ndx_create(const std::string& path, std::string_view expression, std::size_t key_length);

// Opens for reading and writing, reads the header and positions at the first entry.
//  5 cannot open; 7 fewer than 24 header bytes; 3 not an index of this kind (key type not 0,
//  byte 23 not 0, a key length, entry size, M, root or page count that cannot be, an expression
//  that is not text, a file shorter than its pages); the code of a damaged first path.
// The file is closed again on every error. read_only: for walking only (read-only media).
ErrorCode ndx_open(const std::string& path, IndexFile& x, bool read_only = false);
// ndx_open on a file already open (its reads and writes go through it), named by path.
ErrorCode ndx_open_file(platform::File f, const std::string& path, IndexFile& x);
// Stores header bytes 0-7 when dirty and closes; nothing when not open. 8 when the header
// cannot be written (the file is closed all the same).
ErrorCode ndx_close(IndexFile& x);
// Stores header bytes 0-7 when dirty and makes the file durable (fsync). Throws 8.
void ndx_commit(IndexFile& x);
// Stores header bytes 0-7 when dirty, without waiting for the disk. For an index whose loss in
// a power cut costs nothing but time: a start after a crash checks every key against its
// table and builds again an index that lost entries. Throws 8.
void ndx_store(IndexFile& x);

// Positions at the first entry whose key begins with the search bytes and returns its record
// number; 0 when there is none, the position then being where such a key would stand.
// length > 0: that many bytes of key (at most K and the size of key). length 0: the key's text
// length (up to its first NUL). A negative length, or 0 with an empty text, compares the first
// four bytes as unsigned 32-bit little-endian numbers (the order of a numeric build).
std::uint32_t ndx_seek(IndexFile& x, std::string_view key, int length = 0);
std::uint32_t ndx_first(IndexFile& x);
std::uint32_t ndx_last(IndexFile& x);
// Moves to the following (preceding) entry; 0 after the last (before the first). When the
// index is not positioned (after ndx_delete_current) they start at the first (last) entry.
std::uint32_t ndx_next(IndexFile& x);
std::uint32_t ndx_prev(IndexFile& x);
// Inserts an entry (key of K bytes) after all entries with an equal key; it becomes current.
void ndx_insert(IndexFile& x, const std::uint8_t* key, std::uint32_t recno);
// Removes the entry at the current position (nothing when none); the index is then not
// positioned.
void ndx_delete_current(IndexFile& x);
// The K key bytes of the current entry (empty when none).
std::string_view ndx_current_key(const IndexFile& x);
// The record number of the current entry, 0 when none.
inline std::uint32_t ndx_current_recno(const IndexFile& x) { return x.current_recno; }

}  // namespace tarnik
