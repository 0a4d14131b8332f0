// The check of an index against its table: every record held exactly once, under the key built
// from the record as it is now. Both sides are folded into a digest that does not depend on
// order: the count of (record number, key) pairs and the sum of a 64-bit hash of each pair.
// The index's pages are read level by level in page order (the leaves front to back) and the
// table in record order, each once, in large reads; the memory used does not grow with the
// log. Two different sets of pairs share a digest only by a 64-bit coincidence; a record
// number past the table, more entries than records or a damaged tree is found outright.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/companion_extent.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/index_key.h"
#include "db/ndx_file.h"

namespace tarnik {

struct KeyDigest {
    std::uint64_t sum = 0;
    std::uint32_t count = 0;
    bool operator==(const KeyDigest&) const = default;
};

// Bytes that must be readable past a key handed to key_pair_hash (they do not count).
constexpr std::size_t KEY_HASH_SLACK = 8;
// The hash of one (record number, key) pair that the digests add up.
std::uint64_t key_pair_hash(std::uint32_t recno, const std::uint8_t* key, std::size_t length);

// The digest of every entry of the index. False on a damaged tree (a page past the end, more
// entries than a page holds, a tree too deep, a page reached twice), an entry whose record
// number is 0 or past `records`, more entries than `records`, or a failed read. The index is
// positioned at its first entry afterwards.
bool index_key_digest(IndexFile& x, std::uint32_t records, KeyDigest& out);

// Records [first, first + count) as read, `stride` bytes apart from the deletion flag on.
using RecordBlockFn =
    std::function<void(std::uint32_t first, const std::uint8_t* block, std::uint32_t count, std::size_t stride)>;

// One read of the table in record order: the digest of every record's key under each of
// `keys` (one digest each), and each block of records handed to `each` when it is given.
// 0 or the code of a failed read.
ErrorCode table_key_digests(DbfTable& table, const std::vector<IndexKey>& keys, std::vector<KeyDigest>& out,
                            const RecordBlockFn& each = {});

// Whether the index agrees with the table under `key` (whose length must be the index's):
// index_key_digest against table_key_digests. A damaged tree, a record number past the table,
// a record held twice or missing, a key that is not the record's, or a read error all answer
// false. The index is positioned at its first entry afterwards.
bool index_keys_agree(IndexFile& x, DbfTable& table, const IndexKey& key);
// The same against a table digest already taken for `key`.
bool index_keys_agree(IndexFile& x, const IndexKey& key, const KeyDigest& table_digest);

// An index walked beside the table's pass, on a handle of its own.
struct IndexScan {
    std::string path;
    bool taken = false;  // the index opened and was walked: `header`, `sound` and `digest` hold
    bool sound = false;  // index_key_digest's answer
    NdxHeader header;
    KeyDigest digest;
};

// table_key_digests (each block's records, data bytes, given to `extent` when it is given)
// with the table's blocks and the walks of the indexes in `scans` shared out among `threads`
// threads, each reading through handles of its own. The answers are those of the table pass
// and index_key_digest run one after the other. With one thread only the table pass is made
// and the scans stay untaken. The Vfs in force must allow its handles to be used from other
// threads when `threads` is above 1.
ErrorCode key_digests_at_once(DbfTable& table, const std::vector<IndexKey>& keys, std::vector<KeyDigest>& out,
                              CompanionExtentScan* extent, std::vector<IndexScan>& scans, unsigned threads);

// The threads worth sharing a table of that many records out among, `available` at most: a
// small log is read faster by one.
unsigned key_check_threads(std::uint32_t records, unsigned available);

// index_keys_agree, answered from `scan` when it walked this very index (the same header),
// otherwise by walking it now.
bool index_keys_agree(IndexFile& x, const IndexKey& key, const KeyDigest& table_digest, const IndexScan* scan);

}  // namespace tarnik
