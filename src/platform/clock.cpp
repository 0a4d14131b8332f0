/*
 * Supplies the time as UTC microseconds from the clock in force and converts between that count
 * and calendar dates with integer arithmetic alone. jst_now adds nine hours to the count before
 * the conversion, so one routine serves both zones. ScopedClock objects must end in the reverse
 * order of their creation, since each puts back the pointer it found.
 */
#include "platform/clock.h"

#include <time.h>

namespace tarnik::platform {

namespace {

class SystemClock final : public Clock {
public:
    std::int64_t now_utc_micros() override {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
};

Clock* current_clock = nullptr;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

Clock& system_clock() {
    static SystemClock c;
    return c;
}

Clock& clock() { return current_clock ? *current_clock : system_clock(); }

ScopedClock::ScopedClock(Clock& c) : previous_(current_clock) { current_clock = &c; }
ScopedClock::~ScopedClock() { current_clock = previous_; }

std::int64_t epoch_seconds_from_utc(int year, int month, int day, int hour, int minute, int second) {
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

void FixedClock::set_jst(int year, int month, int day, int hour, int minute, int second) {
    now_ = (epoch_seconds_from_utc(year, month, day, hour, minute, second) - JST_OFFSET_SECONDS) * 1000000;
}

DateTime utc_from_epoch_micros(std::int64_t micros) {
    // Rounds down for times before 1970 too: -1 microsecond is second -1 with 999999 microseconds
    // left over, so the remainder is not negative.
    std::int64_t secs = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    std::int64_t rem_us = micros - secs * 1000000;
    std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    std::int64_t sod = secs - days * 86400;
    DateTime t;
    // Civil date from days (inverse of days_from_civil).
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
    // days % 7 lies between -6 and 6, and adding 11 makes it positive. Day 0 gives 11 % 7 = 4,
    // Thursday.
    t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.hour = static_cast<int>(sod / 3600);
    t.minute = static_cast<int>(sod / 60 % 60);
    t.second = static_cast<int>(sod % 60);
    t.hundredths = static_cast<int>(rem_us / 10000);
    return t;
}

DateTime jst_now() { return utc_from_epoch_micros(clock().now_utc_micros() + JST_OFFSET_SECONDS * 1000000); }
DateTime utc_now() { return utc_from_epoch_micros(clock().now_utc_micros()); }

void pause_micros(std::int64_t micros) {
    timespec t{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
    // An interrupted sleep leaves the remaining time in t, so the next round sleeps only for the
    // rest.
    while (::nanosleep(&t, &t) != 0) {}
}

}  // namespace tarnik::platform
