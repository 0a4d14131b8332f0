// The check of an index against its table: every record held exactly once, under the key built
// from the record as it is now. The index's pages are read level by level in page order (the
// leaves front to back) and the entries are sorted into windows of record numbers by a
// counting sort; each window is then compared with the table read in record order. Both files
// are read sequentially, and the memory used stays within a limit whatever the size of the log
// (a larger log takes more scans of the index).
#pragma once

#include <cstddef>

#include "db/dbf_table.h"
#include "db/index_key.h"
#include "db/ndx_file.h"

namespace tarnik {

constexpr std::size_t INDEX_KEY_CHECK_MEMORY = std::size_t{16} << 20;

// Whether the index agrees with the table under `key` (whose length must be the index's). A
// damaged tree, a record number past the table, a record held twice or missing, a key that is
// not the record's, or a read error all answer false. The index is positioned at its first
// entry afterwards.
bool index_keys_agree(IndexFile& x, DbfTable& table, const IndexKey& key,
                      std::size_t memory_limit = INDEX_KEY_CHECK_MEMORY);

}  // namespace tarnik
