// Moving through the QSO table in one of the browser's orders: the "CALLS" index (0), the
// "CODE" index (1) or the record number (ORDER_NATURAL), over the run's open files.
// Each move reads the record it reaches, which becomes the QSO table's current record.
#pragma once

#include <cstdint>

#include "db/companion_file.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "settings/run_context.h"

namespace tarnik {

constexpr int BROWSE_BY_CALL = 0;
constexpr int BROWSE_BY_CODE = 1;
constexpr int BROWSE_BY_NUMBER = ORDER_NATURAL;

// The QSO record n, read from the QSO table (which then stands on it). Read errors are thrown
// as FatalError.
QsoRecord browse_read_record(RunContext& run, std::uint32_t n);
// Its companion entry; one that cannot be read shows as empty texts.
CompanionEntry browse_read_texts(RunContext& run, const QsoRecord& rec);

class BrowseOrder {
public:
    // Over the run's files. Throws FatalError (5) when the table or the order's index is not open.
    BrowseOrder(RunContext& run, int order);

    RunContext& run() const { return run_; }
    int order() const { return order_; }
    bool by_index() const { return order_ != BROWSE_BY_NUMBER; }
    std::uint32_t current() const { return current_; }
    const QsoRecord& record() const { return record_; }

    // Stands on record n; in an index order on the index entry of n (found by the record's
    // key; an entry that is not there is an index fault, FatalError 15). When the index is
    // already on that entry it stays there, so that one of several equal keys is kept.
    void go_to(std::uint32_t n);
    // n steps forward (backward when negative). False when the order ends first: nothing is
    // read then, and the caller goes to the end record.
    bool skip(std::int32_t n);
    void first();
    void last();
    // Reads the current record again (another screen may have read others meanwhile).
    void reread();

private:
    IndexFile* index() const;
    void read_index_entry();

    RunContext& run_;
    int order_;
    std::uint32_t current_ = 0;
    QsoRecord record_{};
};

}  // namespace tarnik
