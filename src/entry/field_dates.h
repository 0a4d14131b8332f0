// The checks of the form's DATE and TIME, and the conversion of a domestic (JST) entry to UTC
// that the IGN field's ↓ makes when the station turns out to be a DX station.
#pragma once

#include <string_view>

#include "entry/entry_form.h"

namespace tarnik {

// DATE (yymmdd): month 1-12 and day 1-31 in digits; the day is not checked against the
// month's length and the year is not checked.
bool entry_date_ok(std::string_view yymmdd);
// TIME (hhmm and the zone letter): hours below 24 and minutes below 60 in digits; the zone
// letter is not looked at.
bool entry_time_ok(std::string_view hhmm);

enum class UtcConversion {
    Converted,    // nine hours subtracted, zone letter "U"
    ZoneOnly,     // a two-digit year from 48 to 79: only the zone letter became "U"
    NotDomestic,  // the zone letter was not "J": nothing to do
    LeftAlone,    // DATE or TIME is blank or not a valid date and time: nothing changed
};

// Converts a domestic entry's DATE and TIME to UTC. A year below 48 means 20yy, above 79
// 19yy; nine hours are subtracted with day, month and year carried over, DATE written as
// "%02d%02d%02d" and TIME as "%02d%02dU".
UtcConversion convert_entry_to_utc(EntryForm& form);

}  // namespace tarnik
