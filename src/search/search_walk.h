// The walk of the compound search over the QSO table: in record order (read in blocks in
// either direction) or in the order of the "CALLS" or "CODE" index, one QSO at a time, its
// companion entry read only when a criterion or the caller needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "db/whole_calls.h"
#include "search/search_criteria.h"

namespace tarnik {

// What find_match returns besides the ends of the order (10 or 12 past the end, 11 or 13
// before the start, as table_skip gives them).
constexpr int MATCH_FOUND = 0;
constexpr int MATCH_ESCAPED = -1;

// The files one walk reads; index is that of the order (null in record order).
struct WalkFiles {
    DbfTable* qso = nullptr;
    CompanionFile* companion = nullptr;
    IndexFile* index = nullptr;  // "CALLS" for order 0, "CODE" for order 1
};

class SearchWalk {
public:
    // order: 0 "CALLS", 1 "CODE" or ORDER_NATURAL.
    SearchWalk(const WalkFiles& files, int order);

    // How often the keyboard is asked while the walk finds nothing (every n records).
    static constexpr std::uint32_t POLL_INTERVAL = 256;
    // Asked every POLL_INTERVAL records and before the first: true when ESC was pressed.
    std::function<bool()> escape_pressed;
    // The whole calls kept beside the log, which a call criterion also matches; none when null.
    const WholeCalls* whole_calls = nullptr;

    // `find_match`: the first call starts at the first QSO of the order (step +1) or the last
    // (step -1); later calls step on first. Returns MATCH_FOUND, MATCH_ESCAPED or an end code.
    int find_match(const PreparedCriteria& criteria, int step);

    std::uint32_t current() const { return current_; }
    const QsoRecord& record() const { return record_; }
    // The companion texts of the current QSO (read when first asked for).
    const CompanionEntry& texts();
    // The key of the current QSO in the index order (the 6 characters of CALLS or CODE).
    std::string_view order_key() const;

private:
    int start(int step);
    int skip(int step);
    bool load(std::uint32_t n, int step);
    bool read_texts_at(std::uint32_t ofs, int step, CompanionEntry& out);

    WalkFiles files_;
    int order_;
    bool started_ = false;
    std::uint32_t current_ = 0;
    QsoRecord record_{};
    CompanionEntry texts_{};
    bool texts_read_ = false;
    int last_step_ = 1;
    std::uint32_t since_poll_ = 0;

    // Whole records [block_first, block_first + block_count) of the QSO table.
    std::vector<std::uint8_t> block_;
    std::uint32_t block_first_ = 0, block_count_ = 0;
    // Bytes [text_at_, text_at_ + text_size_) of the companion file.
    std::vector<std::uint8_t> text_block_;
    std::uint64_t text_at_ = 0;
    std::size_t text_size_ = 0;
};

}  // namespace tarnik
