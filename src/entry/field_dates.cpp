/*
 * Checks the form's DATE and TIME and moves a domestic entry nine hours back to UTC. The
 * conversion looks at the zone letter first, then runs both checks, and writes to the form only
 * after every part has been read, so a refused entry keeps its text.
 */
#include "entry/field_dates.h"

#include <cstdio>

#include "db/qso_record.h"

namespace tarnik {

namespace {

bool two_digits(std::string_view text, std::size_t at, int& value) {
    if (text.size() < at + 2) return false;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int year, int month) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12; the date check and the wrap to December in the conversion see to
    // that.
    return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

}  // namespace

bool entry_date_ok(std::string_view yymmdd) { return date_text_ok(yymmdd); }

bool entry_time_ok(std::string_view hhmm) {
    int hour = 0, minute = 0;
    return two_digits(hhmm, 0, hour) && two_digits(hhmm, 2, minute) && hour < 24 && minute < 60;
}

UtcConversion convert_entry_to_utc(EntryForm& form) {
    char* time = form.field(form::TIME);
    if (time[4] != 'J') return UtcConversion::NotDomestic;
    // Only a date and time that can be read are converted: a blank or broken DATE would
    // otherwise be turned into a made-up date.
    const std::string_view date_text = form.text(form::DATE);
    const std::string_view time_text = form.text(form::TIME);
    int yy = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The year is read here because entry_date_ok does not check it. Once all three tests pass,
    // the results of the reads below can be ignored.
    if (!two_digits(date_text, 0, yy) || !entry_date_ok(date_text) || !entry_time_ok(time_text))
        return UtcConversion::LeftAlone;
    two_digits(date_text, 2, month);
    two_digits(date_text, 4, day);
    two_digits(time_text, 0, hour);
    two_digits(time_text, 2, minute);

    if (yy >= 48 && yy <= 79) {
        time[4] = 'U';
        return UtcConversion::ZoneOnly;
    }
    int year = yy < 48 ? 2000 + yy : 1900 + yy;
    hour -= 9;
    // For 240301 0830J the hour becomes -1 and then 23, day 1 drops to 0, the month goes back to
    // 2, and leap year 2024 gives 240229 2330U.
    if (hour < 0) {
        hour += 24;
        if (--day == 0) {
            if (--month == 0) {
                month = 12;
                --year;
            }
            day = days_in_month(year, month);
        }
    }
    char buf[32];
    // Year modulo 100 carries over the century: 000101 0500J becomes 991231 2000U.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", year % 100, month, day);
    form.set(form::DATE, buf);
    std::snprintf(buf, sizeof buf, "%02d%02dU", hour, minute);
    form.set(form::TIME, buf);
    return UtcConversion::Converted;
}

}  // namespace tarnik
