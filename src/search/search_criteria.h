// The criteria of the compound search: one text per field of the entry form, typed at the
// field's place, and a date range; prepared once per search and then matched against each QSO.
//
// Matching rules (every criterion in use must hold):
//   date range        from (unless "000000") <= QSO date <= to, as year byte with its 2000s
//                     bit, month, day
//   call sign, suffix, date, time, HIS, MY, mode, code, grid locator
//                     position by position (the call sign also against the whole call of
//                     the extension table and its parts after "/"); a blank in the criterion matches any character,
//                     and only the criterion's positions up to its last non-blank count
//   frequency         a criterion that names a band matches every QSO of that band; otherwise
//                     the positional rule on the 7-character frequency text
//   name, QTH, REMARKS1, REMARKS2
//                     the trimmed criterion occurs anywhere in the QSO's text, found by whole
//                     characters (a double-byte character is never split)
//   QSL route         the same character
//   SEND, RCV         "-" asks for a blank mark, any other character for any mark
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/band_marks.h"
#include "db/companion_file.h"
#include "db/qso_record.h"
#include "entry/entry_form.h"

namespace tarnik {

constexpr std::size_t CRITERIA_DATE_WIDTH = 6;

struct SearchCriteria {
    EntryForm form;                    // the texts at the entry form's offsets
    std::string date_from = "000000";  // yymmdd; "000000" is no lower limit
    std::string date_to = "000000";    // yymmdd
};

// The criteria as the walk uses them.
struct PreparedCriteria {
    enum Positional { CALL, SUFFIX, DATE, TIME, HIS, MY, FREQ, MODE, CODE, GL, POSITIONAL_COUNT };
    enum Contained { NAME, QTH, RMKS1, RMKS2, CONTAINED_COUNT };
    enum class Mark : std::uint8_t { Any, Blank, Set };

    std::array<std::string, POSITIONAL_COUNT> positional;  // up to the last non-blank; empty: unused
    std::array<std::string, CONTAINED_COUNT> contained;    // trimmed; empty: unused
    BandIndex band = NO_BAND;                              // the frequency criterion names a band
    char qsl = ' ';                                        // blank: unused
    Mark send = Mark::Any, rcv = Mark::Any;
    bool has_from = false;
    std::array<std::uint8_t, 3> from{}, to{};
    bool has_to = false;

    // Whether a companion text is asked for (the walk reads the companion entry only then).
    bool needs_texts() const {
        return !contained[QTH].empty() || !contained[RMKS1].empty() || !contained[RMKS2].empty();
    }
};

// Blank criteria: every text blank, date-from "000000", date-to as given (yymmdd).
void clear_criteria(SearchCriteria& c, const std::string& today);

// `prepare_criteria`: false when no criterion is used (the date range alone is none).
bool prepare_criteria(const SearchCriteria& c, PreparedCriteria& out);

// The record's own fields against the criteria (date range, positional, name, marks).
// whole_call: the whole call the extension table keeps when the record holds only a part of
// it; the call criterion then also matches it, or any part of it after a "/".
bool record_matches(const PreparedCriteria& p, const QsoRecord& rec, std::string_view whole_call = {});
// The companion texts against the QTH and remark criteria.
bool texts_match(const PreparedCriteria& p, const CompanionEntry& texts);

// The text up to its first NUL without leading and trailing blanks.
std::string trimmed_both(std::string_view text);

// Position-by-position comparison of one criterion (already cut after its last non-blank).
bool positional_match(std::string_view criterion, std::string_view text);

}  // namespace tarnik
