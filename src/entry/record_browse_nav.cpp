/*
 * Moves through the stored QSOs by record number or along the call sign or CODE index, keeping the
 * number and unpacked contents of the QSO it stands on. By number a step is plain arithmetic; in
 * an index order the place is the index file's own position, which must agree with the kept record
 * before a step. Code that moves the index elsewhere therefore has to be followed by go_to.
 */
#include "entry/record_browse_nav.h"

#include <string_view>

#include "db/error_code.h"
#include "db/ndx_file.h"
#include "entry/entry_state.h"

namespace tarnik {

namespace {

DbfTable& qso_table(RunContext& run) {
    DbfTable* t = run.log().open_qso();
    if (!t) raise_fatal(err::CANNOT_OPEN);
    return *t;
}

// The record's key in an index order: the first six characters of the call sign, or CODE.
std::string_view key_of(const QsoRecord& rec, int order) {
    return order == BROWSE_BY_CALL ? std::string_view(rec.calls.data(), rec.calls.size())
                                   : std::string_view(rec.code.data(), rec.code.size());
}

}  // namespace

QsoRecord browse_read_record(RunContext& run, std::uint32_t n) {
    DbfTable& t = qso_table(run);
    // Checked before the read because the buffer has a fixed size and dbf_read is not told it.
    if (t.data_length() != QSO_DATA_LENGTH) raise_fatal(err::NOT_A_TABLE, 0, t.path);
    std::uint8_t data[QSO_DATA_LENGTH];
    if (ErrorCode rc = dbf_read(t, n, data); rc != err::OK) raise_fatal(rc, 0, t.path);
    QsoRecord rec;
    qso_unpack(data, rec);
    return rec;
}

CompanionEntry browse_read_texts(RunContext& run, const QsoRecord& rec) {
    CompanionEntry texts;
    CompanionFile* c = run.log().open_companion();
    // Texts that cannot be read come back empty, while an unreadable record is fatal.
    if (rec.ofs != 0 && c && companion_read(*c, rec.ofs, texts) != err::OK) texts = CompanionEntry{};
    return texts;
}

// Only checks that the files open; go_to, first or last must set the position before the first
// step.
BrowseOrder::BrowseOrder(RunContext& run, int order) : run_(run), order_(order) {
    qso_table(run_);
    if (by_index() && !index()) raise_fatal(err::CANNOT_OPEN);
}

IndexFile* BrowseOrder::index() const {
    LogFiles& f = run_.log();
    IndexFile* x = order_ == BROWSE_BY_CALL ? f.calls() : order_ == BROWSE_BY_CODE ? f.code() : nullptr;
    return x && x->is_open() ? x : nullptr;
}

// The record the index entry names, which must exist and carry the entry's key.
void BrowseOrder::read_index_entry() {
    IndexFile& x = *index();
    const std::uint32_t n = ndx_current_recno(x);
    DbfTable& t = qso_table(run_);
    if (n == 0 || n > t.record_count()) raise_fatal(err::NEEDS_REBUILD, 0, x.path);
    QsoRecord rec = browse_read_record(run_, n);
    if (ndx_current_key(x) != key_of(rec, order_)) raise_fatal(err::NEEDS_REBUILD, 0, x.path);
    current_ = n;
    record_ = rec;
}

// Several QSOs can share a key, so the seek is followed by a walk through the equal keys: if it
// lands on record 12 and n is 40, ndx_next runs until 40 or a different key comes up.
void BrowseOrder::go_to(std::uint32_t n) {
    QsoRecord rec = browse_read_record(run_, n);
    if (by_index()) {
        IndexFile& x = *index();
        const std::string_view key = key_of(rec, order_);
        if (ndx_current_recno(x) != n || ndx_current_key(x) != key) {
            std::uint32_t r = ndx_seek(x, key, static_cast<int>(key.size()));
            while (r != 0 && r != n) {
                r = ndx_next(x);
                if (r != 0 && ndx_current_key(x) != key) r = 0;
            }
            if (r == 0) raise_fatal(err::NEEDS_REBUILD, 0, x.path);
        }
    }
    current_ = n;
    record_ = rec;
}

bool BrowseOrder::skip(std::int32_t n) {
    if (!by_index()) {
        // Signed 64-bit, so record 3 stepped by -10 gives -7 and is refused instead of wrapping
        // round.
        const std::int64_t target = static_cast<std::int64_t>(current_) + n;
        if (target < 1 || target > qso_table(run_).record_count()) return false;
        current_ = static_cast<std::uint32_t>(target);
        record_ = browse_read_record(run_, current_);
        return true;
    }
    IndexFile& x = *index();
    const std::int32_t steps = n < 0 ? -n : n;
    // Running out partway leaves the index moved but current_ and record_ unchanged; callers then
    // use first, last or go_to.
    for (std::int32_t i = 0; i < steps; ++i)
        if ((n < 0 ? ndx_prev(x) : ndx_next(x)) == 0) return false;
    read_index_entry();
    return true;
}

void BrowseOrder::first() {
    if (!by_index()) {
        go_to(1);
        return;
    }
    if (ndx_first(*index()) == 0) raise_fatal(err::NEEDS_REBUILD, 0, index()->path);  // records but no keys
    read_index_entry();
}

void BrowseOrder::last() {
    if (!by_index()) {
        go_to(qso_table(run_).record_count());
        return;
    }
    if (ndx_last(*index()) == 0) raise_fatal(err::NEEDS_REBUILD, 0, index()->path);
    read_index_entry();
}

// Leaves the index alone, so it suits changes outside the key; after a key change go_to is needed.
void BrowseOrder::reread() { record_ = browse_read_record(run_, current_); }

}  // namespace tarnik
