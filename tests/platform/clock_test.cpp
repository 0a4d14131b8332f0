/*
 * Checks that JST runs nine hours ahead of UTC whatever TZ says, with a settable clock in place of
 * the real one, and that dates survive the way to epoch seconds and back.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace tarnik::platform;

TEST(Clock, JstIsUtcPlusNineWhateverTheTimeZone) {
    setenv("TZ", "America/New_York", 1);
    FixedClock fc;
    ScopedClock use(fc);
    fc.set_jst(2024, 1, 1, 8, 30, 15);
    DateTime j = jst_now();
    DateTime u = utc_now();
    EXPECT_EQ(j.year, 2024);
    EXPECT_EQ(j.month, 1);
    EXPECT_EQ(j.day, 1);
    EXPECT_EQ(j.hour, 8);
    EXPECT_EQ(j.minute, 30);
    EXPECT_EQ(j.second, 15);
    EXPECT_EQ(j.weekday, 1);  // a Monday
    // 08:30 less nine hours is 23:30 of the day before, here across the end of a year.
    EXPECT_EQ(u.year, 2023);
    EXPECT_EQ(u.month, 12);
    EXPECT_EQ(u.day, 31);
    EXPECT_EQ(u.hour, 23);
    EXPECT_EQ(u.weekday, 0);
    unsetenv("TZ");
}

TEST(Clock, CivilDatesRoundTrip) {
    for (int y : {1970, 1999, 2000, 2024, 2099}) {
        for (int m : {1, 2, 3, 12}) {
            // The last day of each month: February has 29 days if y divides by 4, else 28.
            std::int64_t s = epoch_seconds_from_utc(y, m, m == 2 ? 29 - (y % 4 != 0) : 31, 23, 59, 59);
            DateTime t = utc_from_epoch_micros(s * 1000000);
            EXPECT_EQ(t.year, y);
            EXPECT_EQ(t.month, m);
            EXPECT_EQ(t.hour, 23);
        }
    }
}
