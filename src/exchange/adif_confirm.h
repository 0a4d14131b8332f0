// Confirmations back into the log: a LoTW or eQSL download (or any ADIF whose QSOs carry
// QSL_RCVD, LOTW_QSL_RCVD or EQSL_QSL_RCVD Y) marks the matching QSOs of the log as confirmed
// instead of adding them again.
//
// A report QSO matches a QSO of the log with the same home call (the longest part of a call
// with "/": JA1ABC/1, KH0/JA1ABC and JA1ABC are one station), the same band, the same mode
// group (CW, phone, image, data) and a time at most CONFIRM_WINDOW_MINUTES apart (LoTW rounds
// and stations' clocks differ); the nearest one is taken. Its RCV mark is set to the mark of
// the service (LoTW "L", eQSL "E", a paper card the received mark), only when it is blank: an
// existing mark is never lowered or replaced. LoTW and eQSL confirmations are also recorded,
// with their dates, in the extension table (db/extension_table.h). Report QSOs that match nothing are written to
// REPORT.notfound.adi beside the report. When the marks pass (H) has already counted a newly
// confirmed QSO, its start number in the settings file is moved back to the first of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/dbf_table.h"
#include "db/extension_table.h"
#include "exchange/adif_log.h"

namespace tarnik::adif {

inline constexpr long long CONFIRM_WINDOW_MINUTES = 30;

struct ConfirmSummary {
    std::uint64_t read = 0;
    std::uint64_t matched = 0;            // newly marked
    std::uint64_t already_confirmed = 0;  // the QSO had an RCV mark
    std::uint64_t not_found = 0;
    std::uint64_t not_confirmations = 0;  // records that confirm nothing (no *_RCVD Y)
    std::string not_found_file;           // where the unmatched ones went ("" when none)
    std::string not_found_error;
    std::uint32_t marks_from = 0;  // the record the next marks pass (H) starts from, when moved back
};

struct ConfirmOptions {
    char lotw_mark = LOTW_MARK;
    char eqsl_mark = EQSL_MARK;
    char card_mark = '*';
    // False for an operator whose awards count only cards: a LoTW or eQSL confirmation sets no
    // RCV mark and is kept in the extension table alone.
    bool service_marks = true;
};

// What a confirmation and a duplicate of an import share: marks are only raised.
//
// The service states of from into into: a sent or confirmed mark, and its date, only where into
// has none (a date fills a mark that had none). True when into changed.
bool merge_service_states(ExtensionEntry& into, const ExtensionEntry& from);
// Whether mark goes over the stored RCV mark: only a real mark, only over a blank.
inline bool rcv_mark_rises(char stored, char mark) { return mark && mark != ' ' && (stored == ' ' || stored == '\0'); }
// The rows of changes into the extension table (the table written whole beside and renamed
// in), then each RCV mark (record, mark) in place, then the QSO table committed: an
// interrupted run leaves each QSO marked or not, and a second run finishes it. False and a
// message (the table's name) at the first failure.
bool store_confirmations(DbfTable& t, const std::string& extension_path, const ExtensionRows& changes,
                         const std::vector<std::pair<std::uint32_t, char>>& marks, std::string& error);
// The marks pass (H) counts a QSO once: when a mark was set on record first, its start moves
// back to it (never forward). The record it now starts from, or 0 when it did not move.
std::uint32_t move_marks_start_back(const std::string& settings_path, std::uint32_t first);

// False and a message when the report or the log cannot be used (the log is then unchanged).
bool confirm_log(const std::string& report, const LogPaths& log, const ConfirmOptions& opt, ConfirmSummary& summary,
                 std::string& error);

}  // namespace tarnik::adif
