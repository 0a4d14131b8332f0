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

// False and a message when the report or the log cannot be used (the log is then unchanged).
bool confirm_log(const std::string& report, const LogPaths& log, const ConfirmOptions& opt, ConfirmSummary& summary,
                 std::string& error);

}  // namespace tarnik::adif
