// The system clock. The station keeps Japan Standard Time (UTC+9) whatever the machine's time
// zone, so every local time is derived from UTC here and never from the C library's zone.
#pragma once

#include <cstdint>

namespace tarnik::platform {

struct DateTime {
    int year = 0;     // full year, e.g. 2024
    int month = 0;    // 1-12
    int day = 0;      // 1-31
    int weekday = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t now_utc_micros() = 0;
};

// The clock in force: the system clock unless a test installed another.
Clock& clock();
Clock& system_clock();

class ScopedClock {
public:
    explicit ScopedClock(Clock& c);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// A clock that stands still until set or advanced; for tests.
class FixedClock final : public Clock {
public:
    explicit FixedClock(std::int64_t utc_micros = 0) : now_(utc_micros) {}
    std::int64_t now_utc_micros() override { return now_; }
    void set_utc_micros(std::int64_t v) { now_ = v; }
    // Sets the clock to a JST wall-clock time.
    void set_jst(int year, int month, int day, int hour, int minute, int second = 0);
    void advance_seconds(double s) { now_ += static_cast<std::int64_t>(s * 1e6); }

private:
    std::int64_t now_;
};

constexpr std::int64_t JST_OFFSET_SECONDS = 9 * 3600;

DateTime utc_from_epoch_micros(std::int64_t micros);
std::int64_t epoch_seconds_from_utc(int year, int month, int day, int hour, int minute, int second);

// Waits that long on the real clock (whatever clock is in force).
void pause_micros(std::int64_t micros);

DateTime jst_now();  // from clock()
DateTime utc_now();  // from clock()

}  // namespace tarnik::platform
