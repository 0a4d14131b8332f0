// The operations that change the QSO table as a whole: packing after deletions, the date and
// time sort, and joining QSOs from another log. Each leaves the log as it was before or as it
// is after, whatever fails; the indexes of the QSO table are rebuilt or updated.
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "maint/maint_files.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tarnik::maint {

// Stores the headers of the QSO table and the companion file and makes them and the two QSO
// indexes durable. The code of the first failure.
ErrorCode commit_qso_files(MaintFiles& f);

// After deletion marks: packs the QSO table (work: the bulk buffer), gives the companion file
// the table's count, commits, rebuilds "CALLS" and "CODE" and tells records_renumbered the
// first record that was deleted. 0 and nothing done when nothing is marked.
// marked: record numbers removed as well (the delete screen's marks, which are kept in memory
// until this one commit, so that a run killed on the way takes all of them or none).
ErrorCode pack_deleted_qsos(MaintFiles& f, void* work, std::size_t work_size, std::vector<std::uint32_t> marked = {});

// The order of the date and time sort: by the 5 bytes DATE and TIME as stored, equal keys in
// record order. records: count whole records (deletion flag first) of length L.
void date_time_order(const std::uint8_t* records, std::uint32_t count, std::size_t L,
                     std::vector<std::uint32_t>& order);

// The free space the sort needs in the data folder: (table bytes + 8192) x 14 / 10.
std::uint64_t sort_space_needed(std::uint64_t table_bytes);

// Rewrites the QSO table in date and time order (the companion file needs no change: every
// record keeps its OFS). NO_WORK_SPACE and nothing done when the data folder lacks the room.
// On success the indexes are rebuilt and records_renumbered(1) is told.
ErrorCode sort_qsos_by_date_time(MaintFiles& f);

// Whether the table already holds a QSO with the same 7-character call sign and the same 5
// bytes of DATE and TIME (UTC bit included) as data (57 record data bytes), found through the
// "CALLS" index.
bool is_duplicate_qso(MaintFiles& f, const std::uint8_t* data);

struct JoinRequest {
    std::uint32_t first = 1, last = 0;  // source record numbers
    bool check_duplicates = false;
    std::function<bool()> interrupted;              // polled before each source record
    std::function<void(std::uint32_t k)> progress;  // k-th source record of the range
};
struct JoinResult {
    std::uint32_t appended = 0;
    std::uint32_t skipped = 0;  // duplicates
    bool interrupted = false;
    ErrorCode failure = err::OK;  // an append or the commit failed
};
// Appends the source QSOs first..last with their companion texts, inserting their keys into
// "CALLS" and "CODE", and commits. A QSO whose record cannot be appended leaves no companion
// entry behind.
JoinResult join_qsos(MaintFiles& f, DbfTable& src, CompanionFile& src_comp, const JoinRequest& r);

}  // namespace tarnik::maint
