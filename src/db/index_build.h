// Building an index file whole from its table: the records are read once in record order, a
// key is formed for each from the key expression, the (record number, key) items are sorted by
// an external merge sort through two work files, and the B-tree is written bottom-up.
//
// The new file is written under a temporary name beside the index ("<index>~<pid>-<n>"), made
// durable and renamed over the index only when it is complete, so that neither a failed build
// nor a crash during one leaves a half-built index behind; the old index stays as it was.
#pragma once

#include "db/error_code.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tarnik {

// Where the build reports what it does; the console shows the message on row 20.
class IndexBuildProgress {
public:
    virtual ~IndexBuildProgress() = default;
    virtual void build_started(const std::string& index_path) = 0;
    virtual void records_read(std::uint32_t /*done*/, std::uint32_t /*total*/) {}
};

constexpr int INDEX_BUILD_MESSAGE_ROW = 20;
constexpr int INDEX_BUILD_MESSAGE_COL = 4;
constexpr std::uint8_t INDEX_BUILD_MESSAGE_ATTR = 0xE1;
// "インデックスファイル構築中 ... " and the index path left-justified in 43 columns.
std::string index_build_message(const std::string& index_path);

// The sort buffer sizes of a small machine, tried in this order after the first choice.
constexpr std::size_t SORT_BUFFER_SIZES[] = {49152, 24576, 12288, 6144, 3072};
// The first choice holds the whole table's items, up to this much. The in-memory sort needs
// about two and a half times the buffer again, so a build stays near 30 MB at any size of the
// log; a bigger table is sorted in runs and merged through the work files.
constexpr std::size_t SORT_BUFFER_MAX = std::size_t{8} << 20;

struct IndexBuildStats {
    std::size_t sort_buffer = 0;  // the size used
    std::size_t runs = 0;
    std::size_t merge_passes = 0;
};

struct IndexBuildOptions {
    // Folder of the two work files (NDXTEMP.$$1 and NDXTEMP.$$2 with a unique tail, mode 0600,
    // created exclusively, removed at the end); empty: the folder of the index.
    std::string temp_dir;
    // First sort buffer size tried; 0: room for every item of the table (at most
    // SORT_BUFFER_MAX). The sizes of SORT_BUFFER_SIZES below it follow when it cannot be had.
    std::size_t sort_buffer = 0;
    // The largest buffer that can be had (stands in for a machine short of memory).
    std::size_t memory_limit = std::numeric_limits<std::size_t>::max();
    // Orders by the first four key bytes as a number (the reference-data indexes).
    bool numeric = false;
    IndexBuildProgress* progress = nullptr;
    IndexBuildStats* stats = nullptr;
};

// Builds index_path from the table at table_path with the key expression.
//  5  the table cannot be opened, or the index file cannot be created
//  2 / 21  the table's header or descriptors are damaged or cannot be read
//  6  not even a 3072-byte sort buffer (or the run table) can be had
//  8  a tree page (or the header) was not written completely, or the file could not be put in place
//  21 a record read came back short
//  23 a work file was not read or written completely
//  25 a work file cannot be created
//  26 the expression names a field the table does not have, or one not of type "C"
// On every error the work files and the temporary index are removed and the old index (if
// any) is left as it was.
ErrorCode build_index(const std::string& table_path, std::string_view expression, const std::string& index_path,
                      const IndexBuildOptions& options = {});

// The work-file folder: this user's private folder inside the work folder when one is set
// (index_temp_dir creates it with mode 0700), else the folder of the index.
std::string index_temp_dir(const std::string& index_path, const std::string& work_dir);

}  // namespace tarnik
