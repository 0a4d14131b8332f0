/*
 * Moves over the QSO table one record at a time and stops where the criteria hold. find_match
 * picks start for its first call and skip after that; both go through load, which fills record_
 * and marks the companion texts as unread. The texts are then fetched through texts(), so a record
 * rejected on its own fields costs no companion read. Two buffers, one of whole records and one of
 * companion bytes, survive between steps and are refilled in the direction of the walk.
 */
#include "search/search_walk.h"

#include <algorithm>
#include <cstring>

#include "db/error_code.h"
#include "db/index_slots.h"
#include "entry/extension_calls.h"

namespace tarnik {

namespace {

constexpr std::uint32_t BLOCK_RECORDS = 2048;
constexpr std::size_t TEXT_BLOCK_BYTES = 64 * 1024;

bool lengths_fit(const std::uint8_t* l) {
    return l[0] <= COMPANION_QTH_MAX && l[1] <= COMPANION_RMKS_MAX && l[2] <= COMPANION_RMKS_MAX;
}

}  // namespace

SearchWalk::SearchWalk(const WalkFiles& files, int order) : files_(files), order_(order) {}

const CompanionEntry& SearchWalk::texts() {
    if (!texts_read_) {
        // Set before the read, so a failed read gives empty texts and is not repeated for this
        // record.
        texts_read_ = true;
        if (!read_texts_at(record_.ofs, last_step_, texts_)) texts_ = CompanionEntry{};
    }
    return texts_;
}

// The view points into record_, so the next load changes the bytes under it; copy the key to keep
// it.
std::string_view SearchWalk::order_key() const {
    if (order_ == 1) return {record_.code.data(), record_.code.size()};
    return {record_.calls.data(), record_.calls.size()};
}

// Record n through the block of whole records, filled in the direction of the walk.
bool SearchWalk::load(std::uint32_t n, int step) {
    DbfTable& t = *files_.qso;
    const std::size_t L = t.header.record_length;
    // The fixed buffer below and the unpacking hold for this one layout.
    if (L != QSO_RECORD_LENGTH) return false;
    if (step == 0) {  // an index order: one record wherever it lies
        std::uint8_t data[QSO_DATA_LENGTH];
        if (dbf_read(t, n, data) != err::OK) return false;
        qso_unpack(data, record_);
        current_ = n;
        texts_read_ = false;
        return true;
    }
    if (block_count_ == 0 || n < block_first_ || n - block_first_ >= block_count_) {
        const std::uint32_t total = t.record_count();
        std::uint32_t first = n;
        // Backwards, the block ends at n: for n = 5000 it covers 2953 to 5000, and the refill at
        // 2952 covers 905 to 2952. From 2048 down it starts at record 1.
        if (step < 0) first = n > BLOCK_RECORDS ? n - BLOCK_RECORDS + 1 : 1;
        const std::uint32_t count = std::min(BLOCK_RECORDS, total - first + 1);
        block_.resize(static_cast<std::size_t>(count) * L);
        // The old range is dropped before its bytes are overwritten, so a failed read leaves no
        // block that looks valid.
        block_count_ = 0;
        if (dbf_read_block(t, first, block_.data(), block_.size()) != err::OK) return false;
        block_first_ = first;
        block_count_ = count;
    }
    // The added 1 steps over the deletion flag at the front of each record.
    const std::uint8_t* data = block_.data() + static_cast<std::size_t>(n - block_first_) * L + 1;
    qso_unpack(data, record_);
    current_ = n;
    texts_read_ = false;
    return true;
}

// The companion entry at ofs through a block of the file; an entry that does not lie wholly
// in a block that can be read goes through companion_read.
bool SearchWalk::read_texts_at(std::uint32_t ofs, int step, CompanionEntry& out) {
    out = CompanionEntry{};
    if (ofs == 0 || files_.companion == nullptr || !files_.companion->is_open()) return true;
    const auto inside = [&](std::uint64_t at, std::size_t len) {
        return text_size_ > 0 && at >= text_at_ && at + len <= text_at_ + text_size_;
    };
    // The first pass tries the bytes already held and refills them on a miss; the second tries the
    // new block.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (inside(ofs, 3)) {
            const std::uint8_t* l = text_block_.data() + (ofs - text_at_);
            if (!lengths_fit(l)) return true;  // a damaged entry reads as empty
            // Three length bytes come first, then the three texts without gaps: lengths 5, 0 and
            // 12 need 20 bytes.
            const std::size_t need = 3u + l[0] + l[1] + l[2];
            if (inside(ofs, need)) {
                std::memcpy(out.lengths.data(), l, 3);
                std::memcpy(out.text.data(), l + 3, need - 3);
                return true;
            }
        }
        if (attempt == 1) break;
        std::uint64_t at = ofs;
        // Going back, the block ends where the longest possible entry at ofs would end, which
        // leaves the rest of it for entries lying earlier in the file.
        if (step < 0) {
            const std::uint64_t end = static_cast<std::uint64_t>(ofs) + COMPANION_ENTRY_MAX;
            at = end > TEXT_BLOCK_BYTES + COMPANION_HEADER_LENGTH ? end - TEXT_BLOCK_BYTES : COMPANION_HEADER_LENGTH;
        }
        text_block_.resize(TEXT_BLOCK_BYTES);
        const auto st = files_.companion->file.read_at(at, text_block_.data(), text_block_.size());
        // A failed read leaves size 0, so the second pass finds nothing and companion_read
        // decides.
        text_size_ = st.ok() ? st.count : 0;
        text_at_ = at;
    }
    return companion_read(*files_.companion, ofs, out) == err::OK;
}

int SearchWalk::start(int step) {
    DbfTable& t = *files_.qso;
    if (order_ == ORDER_NATURAL) {
        if (t.record_count() == 0) return step < 0 ? err::RECORD_BELOW_1 : err::RECORD_PAST_END;
        const std::uint32_t n = step < 0 ? t.record_count() : 1;
        if (!load(n, step)) raise_fatal(err::DB_READ, 0, t.path);
        return err::OK;
    }
    const std::uint32_t r = step < 0 ? ndx_last(*files_.index) : ndx_first(*files_.index);
    if (r == 0) return err::INDEX_END;
    if (!load(r, 0)) raise_fatal(err::NEEDS_REBUILD, 0, files_.index->path);
    return err::OK;
}

int SearchWalk::skip(int step) {
    if (order_ == ORDER_NATURAL) {
        // Signed 64-bit arithmetic lets a step back from record 1 give 0 instead of wrapping
        // round. At either end current_ and record_ keep the last record loaded.
        const std::int64_t target = static_cast<std::int64_t>(current_) + step;
        if (target < 1) return err::RECORD_BELOW_1;
        if (target > files_.qso->record_count()) return err::RECORD_PAST_END;
        if (!load(static_cast<std::uint32_t>(target), step)) raise_fatal(err::DB_READ, 0, files_.qso->path);
        return err::OK;
    }
    const std::uint32_t r = step < 0 ? ndx_prev(*files_.index) : ndx_next(*files_.index);
    if (r == 0) return step < 0 ? err::INDEX_BEGINNING : err::INDEX_END;
    // An index entry naming a record the table lacks is an index fault.
    if (r > files_.qso->record_count() || !load(r, 0)) raise_fatal(err::NEEDS_REBUILD, 0, files_.index->path);
    return err::OK;
}

int SearchWalk::find_match(const PreparedCriteria& criteria, int step) {
    last_step_ = step;
    const bool wants_texts = criteria.needs_texts();
    for (;;) {
        // The count carries over between calls, and ESC is tested before the step, so a search
        // resumed after it misses no record.
        if (since_poll_ == 0 && escape_pressed && escape_pressed()) return MATCH_ESCAPED;
        if (++since_poll_ >= POLL_INTERVAL) since_poll_ = 0;
        const int c = started_ ? skip(step) : start(step);
        started_ = true;
        if (c != err::OK) return c;
        // The whole call is looked up only for a call criterion (and only where the log
        // keeps whole calls).
        const std::string* whole = nullptr;
        if (whole_calls && !criteria.positional[PreparedCriteria::CALL].empty() && !whole_calls->empty())
            whole = &whole_calls->of(record_);
        if (!record_matches(criteria, record_, whole ? std::string_view(*whole) : std::string_view())) continue;
        if (wants_texts && !texts_match(criteria, texts())) continue;
        return MATCH_FOUND;
    }
}

}  // namespace tarnik
