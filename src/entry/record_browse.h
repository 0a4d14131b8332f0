// The record browser: stored QSOs shown one at a time on the entry form, stepped through by
// call sign, by code or by record number, marked as QSL received with one key, listed in a
// window, and corrected through the field editors.
#pragma once

#include <cstdint>

#include "db/companion_file.h"
#include "db/qso_record.h"
#include "entry/entry_state.h"
#include "entry/next_field.h"
#include "entry/record_browse_nav.h"
#include "settings/run_context.h"

namespace tarnik {

// Correction mode for the life of the scope; the mode found is given back however it ends.
class CorrectionModeScope {
public:
    CorrectionModeScope();
    ~CorrectionModeScope();
    CorrectionModeScope(const CorrectionModeScope&) = delete;
    CorrectionModeScope& operator=(const CorrectionModeScope&) = delete;

private:
    EntryMode saved_;
};

// `browse_records`(order): BROWSE_BY_CALL, BROWSE_BY_CODE or BROWSE_BY_NUMBER. Starts on the
// QSO table's current record (in an index order the index should stand on its entry; it is
// looked up otherwise) and returns when the operator leaves with Return or ESC; the QSO
// table's current record is then the QSO shown last. Works in correction mode throughout and
// gives the mode back as it found it.
void browse_records(RunContext& run, int order);

// `show_record`: the record and its companion texts at their places on the form, with the
// record number at row 4, column 6. The form itself is not changed.
void show_record(std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts, const WholeCalls& whole);

// `list_window`: the list opened with HOME, from the cursor's record on; the highlighted QSO
// is the cursor's record when it returns.
void list_window(BrowseOrder& cursor);

// `correct_record`: the correction of the cursor's record, starting at the field of the
// letter, in correction mode. The form holds the QSO as stored afterwards (corrected or not).
void correct_record(BrowseOrder& cursor, FieldLetter letter);
// The same for record n outside the browser (a search showing its hits); the QSO table stands
// on n afterwards.
void correct_record(RunContext& run, std::uint32_t n, FieldLetter letter);

// ↑ in the call-sign step: record n (the newest) in the browser, in record-number order.
void correct_newest_record(RunContext& run, std::uint32_t n);

}  // namespace tarnik
