/*
 * Turns readings of the platform clock into short fixed-layout texts, and reshapes such texts for
 * display. Each clock text is built from a single reading, so its parts agree with each other; a
 * date and a time fetched by two calls may still fall on either side of midnight. An unknown mode
 * gives the compact JST form.
 */
#include "console/clock_text.h"

#include <cstdio>

namespace tarnik {

namespace {

// A format with two conversions ignores the third argument, so c may be left out.
std::string format(const char* fmt, int a, int b, int c = 0) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

platform::DateTime today() { return platform::jst_now(); }
platform::DateTime now() { return platform::jst_now(); }

std::string clock_time_text(int mode) {
    platform::DateTime t = platform::jst_now();
    switch (mode) {
        case 1: return format("%02d:%02d:%02d", t.hour, t.minute, t.second);
        case 2: {
            int h = t.hour - 9;  // UTC hour; the date is not moved
            // 03:00 JST gives -6 here, which wraps to 18.
            if (h < 0) h += 24;
            return format("%02d%02dU", h, t.minute);
        }
        default: return format("%02d%02dJ", t.hour, t.minute);
    }
}

std::string clock_date_text(int mode) {
    std::int64_t micros = platform::clock().now_utc_micros();
    // Adding the JST offset before splitting the instant as UTC yields JST fields. Mode 2 splits
    // the unshifted instant, so at 03:00 JST it shows the day before.
    platform::DateTime t = platform::utc_from_epoch_micros(micros + platform::JST_OFFSET_SECONDS * 1000000);
    switch (mode) {
        case 1: return format("%02d-%02d-%02d", t.year % 100, t.month, t.day);
        case 2: {
            // The local date and time less nine hours: the UTC date.
            platform::DateTime u = platform::utc_from_epoch_micros(micros);
            return format("%02d%02d%02d", u.year % 100, u.month, u.day);
        }
        case 3: {
            char buf[32];
            int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
            return std::string(buf, static_cast<std::size_t>(n));
        }
        default: return format("%02d%02d%02d", t.year % 100, t.month, t.day);
    }
}

namespace {
char at_or_blank(std::string_view s, std::size_t i) { return i < s.size() && s[i] != 0 ? s[i] : ' '; }
}  // namespace

std::string date_with_hyphens(std::string_view d) {
    std::string r(8, '-');
    // i + i / 2 leaves a gap after each pair: characters 0-5 land on 0, 1, 3, 4, 6 and 7, and the
    // hyphens at 2 and 5 remain.
    for (std::size_t i = 0; i < 6; ++i) r[i + i / 2] = at_or_blank(d, i);
    return r;
}

std::string time_with_colon(std::string_view t) {
    std::string r = "  :   ";
    r[0] = at_or_blank(t, 0);
    r[1] = at_or_blank(t, 1);
    r[3] = at_or_blank(t, 2);
    r[4] = at_or_blank(t, 3);
    r[5] = at_or_blank(t, 4);
    return r;
}

}  // namespace tarnik
