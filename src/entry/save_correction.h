// Writing a corrected QSO: the entry state's form compared with the QSO as it was read from
// disk before the correction, and, when the operator confirms, the record, its companion
// entry and the two index keys of the QSO table written.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "db/companion_file.h"
#include "db/qso_record.h"
#include "entry/next_field.h"
#include "settings/run_context.h"

namespace tarnik {

// What a correction keeps of the QSO before it starts.
struct CorrectionOriginal {
    std::uint32_t record = 0;
    std::array<char, 6> call_key{};                    // the "CALLS" key: the first six characters of the call
    std::array<char, 6> code{};                        // the "CODE" key
    std::array<std::uint8_t, QSO_DATA_LENGTH> data{};  // the record as read from disk
    std::string qth, remarks1, remarks2;               // blank-padded to 28, 54 and 54 characters
};

// The QSO record n as it stands on disk, with its companion texts (a companion entry that
// cannot be read counts as empty). Read errors of the table are thrown as FatalError.
CorrectionOriginal correction_original(RunContext& run, std::uint32_t n);

enum class CorrectionOutcome {
    Written,    // the corrected QSO is on disk
    Unchanged,  // nothing differed: nothing asked, nothing written
    Dropped,    // "N": nothing written
    Continue,   // a field key: the correction goes on at `letter`
};
struct CorrectionResult {
    CorrectionOutcome outcome = CorrectionOutcome::Unchanged;
    FieldLetter letter = 0;
};

// `save_correction`: asks "登録してよろしいですか？   y/n" on row 18 when the form differs from
// the original and acts on the answer. Writing: the companion entry (only when a text
// changed), the record at its number, the backup start number lowered, the "CALLS" and
// "CODE" keys replaced where they changed, and the commit when the files are written at every
// update. Errors are thrown as FatalError (an index entry that cannot be found: 15).
CorrectionResult save_correction(RunContext& run, const CorrectionOriginal& original);

}  // namespace tarnik
