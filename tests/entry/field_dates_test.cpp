/*
 * Pins down which entry dates and times are accepted and how a domestic entry is turned into UTC.
 * The checks are called on bare strings; the conversion runs on a form holding only DATE and TIME,
 * and each case compares the result code as well as both fields, so a refused conversion must also
 * leave the text untouched.
 */
#include "entry/field_dates.h"

#include <gtest/gtest.h>

namespace tarnik {
namespace {

TEST(FieldDates, DateAndTimeChecks) {
    EXPECT_TRUE(entry_date_ok("240231"));  // no check against the month's length
    EXPECT_TRUE(entry_date_ok("991201"));
    EXPECT_TRUE(entry_date_ok("  0101"));   // nor on the year
    EXPECT_FALSE(entry_date_ok("241331"));  // month 13
    EXPECT_FALSE(entry_date_ok("240032"));
    EXPECT_FALSE(entry_date_ok("240100"));
    EXPECT_FALSE(entry_date_ok("240132"));
    EXPECT_FALSE(entry_date_ok("      "));
    // The month reads " 1": a blank in place of its leading zero is refused, although a blank year
    // passes.
    EXPECT_FALSE(entry_date_ok("24 101"));

    EXPECT_TRUE(entry_time_ok("2359X"));  // the zone letter is not checked
    EXPECT_TRUE(entry_time_ok("0000J"));
    EXPECT_FALSE(entry_time_ok("2460J"));
    EXPECT_FALSE(entry_time_ok("2400J"));
    EXPECT_FALSE(entry_time_ok("1260J"));
    EXPECT_FALSE(entry_time_ok("    J"));
}

TEST(FieldDates, DomesticEntryToUtc) {
    struct Case {
        const char* date;
        const char* time;
        UtcConversion result;
        const char* date_after;
        const char* time_after;
    };
    // J is nine hours ahead of U, so 0830J falls on the day before at 2330U, while 0900J is
    // exactly 0000U of the same day. ZoneOnly changes just the letter: in 1960 the entry keeps
    // 0830. LeftAlone keeps even the J, because a blank or impossible date or time gives nothing
    // to count back from.
    const Case cases[] = {
        {"240101", "0830J", UtcConversion::Converted, "231231", "2330U"},
        {"240101", "0900J", UtcConversion::Converted, "240101", "0000U"},
        {"240101", "2359J", UtcConversion::Converted, "240101", "1459U"},
        {"240301", "0100J", UtcConversion::Converted, "240229", "1600U"},  // leap year
        {"230301", "0100J", UtcConversion::Converted, "230228", "1600U"},
        {"000101", "0000J", UtcConversion::Converted, "991231", "1500U"},  // back into 1999
        {"810501", "0800J", UtcConversion::Converted, "810430", "2300U"},  // 1981
        {"600101", "0830J", UtcConversion::ZoneOnly, "600101", "0830U"},
        {"240101", "0830U", UtcConversion::NotDomestic, "240101", "0830U"},
        {"      ", "0830J", UtcConversion::LeftAlone, "      ", "0830J"},
        {"241301", "0830J", UtcConversion::LeftAlone, "241301", "0830J"},
        {"240101", "    J", UtcConversion::LeftAlone, "240101", "    J"},
        {"240101", "2575J", UtcConversion::LeftAlone, "240101", "2575J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        EntryForm f;
        f.set(form::DATE, c.date);
        f.set(form::TIME, c.time);
        EXPECT_EQ(convert_entry_to_utc(f), c.result);
        EXPECT_EQ(f.text(form::DATE), c.date_after);
        EXPECT_EQ(f.text(form::TIME), c.time_after);
        EXPECT_EQ(f.bytes[21], '\0');  // the NULs after the fields stay
        EXPECT_EQ(f.bytes[27], '\0');
    }
}

}  // namespace
}  // namespace tarnik
