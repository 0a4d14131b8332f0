// One printing run of menu Q over a print list: the selection of each QSO, the labels or
// cards into the print job, and afterwards the issued marks.
//
// The issued mark is written only for QSOs whose label or card is part of a job that reached
// the sink without error: the run collects the printed records, and the caller writes the marks
// once the job has been handed over. The left label of a pair counts as printed only when its
// pair has been made. A blank issued mark marks nothing (it would blank the SEND marks).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/whole_calls.h"
#include "print/printer.h"
#include "qsl/print_list.h"
#include "qsl/qsl_definition.h"
#include "qsl/qsl_texts.h"

namespace tarnik {

// The print mode of a run: bit 0 only QSOs not yet issued, bit 1 confirm each QSO.
constexpr int QSL_ONLY_NEW = 1;
constexpr int QSL_CONFIRM = 2;

constexpr int BAND_CHOICE_ESC = -1;
constexpr int BAND_CHOICE_SKIP = -2;

struct QslRunHooks {
    std::function<bool()> stop;  // ESC waiting: the run ends
    std::function<void(std::uint32_t, const QsoRecord&, const CompanionEntry&)> show_qso;
    std::function<void(long)> remaining;
    // The band-text choice of a confirmed run: 0-15, BAND_CHOICE_ESC or BAND_CHOICE_SKIP.
    std::function<int(const QsoRecord&)> choose_band;
    // The comment dialog of a confirmed card run (definitions with !K); false: ESC.
    std::function<bool()> comment_dialog;
};

struct QslRunInput {
    DbfTable& qso;
    CompanionFile& companion;
    Printer& printer;
    const BandTextTable& bands;
    int mode = QSL_ONLY_NEW;
    // The whole calls kept beside the log, which the labels and cards give for the QSOs whose
    // record holds only a part of the call (none: the records' calls).
    const WholeCalls* whole_calls = nullptr;
};

struct QslRunResult {
    bool taken = false;                  // some QSO was taken for printing
    bool stopped = false;                // ESC
    bool aborted = false;                // the operator gave up at the ready check: nothing is handed over
    std::vector<std::uint32_t> printed;  // records whose label or card went into the job
};

QslRunResult print_label_pairs(QslRunInput& in, const std::vector<PrintListEntry>& list, long count,
                               const QslRunHooks& hooks = {});

struct QslCardInput {
    const QslTemplate& definition;
    const QslComments* comments = nullptr;
    const std::size_t* comment_index = nullptr;
    platform::DateTime today{};
};
QslRunResult print_definition_cards(QslRunInput& in, const QslCardInput& cards, const std::vector<PrintListEntry>& list,
                                    long count, const QslRunHooks& hooks = {});

// Writes the mark into the SEND mark of each record that differs (one byte each) and tells
// `changed` of each (the backup start number is lowered to it); nothing for a blank mark.
// Returns the number written; a write error is a fatal error.
int write_issued_marks(DbfTable& qso, const std::vector<std::uint32_t>& printed, char mark,
                       const std::function<void(std::uint32_t n)>& changed = {});

// The start number offered after a run: the record after the last one printed (0: none).
std::uint32_t next_start_after(const std::vector<std::uint32_t>& printed);

// The start number menu Q offers: from the stored number (the record after the last run,
// which may lie past the end of the log, or name another QSO after a sort) the first QSO
// not yet issued (SEND mark blank, route not "N"). When there is none from there on, the
// number stays within the log and nothing_new says so.
struct OfferedStart {
    long number = 1;
    bool nothing_new = false;
};
OfferedStart offered_start_number(DbfTable& qso, long stored);

}  // namespace tarnik
