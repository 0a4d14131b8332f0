/*
 * Moves QSO records between their bytes in the table and QsoRecord, and single fields between
 * stored bytes and text. qso_unpack and qso_pack only copy bytes; what the date, time, report and
 * frequency bytes mean is known to the encoding and text functions, which must change together.
 * High bits carry flags: the century in the year byte, UTC in the minute byte, the packed form in
 * the last frequency byte. The _into functions write a fixed number of characters and no NUL.
 */
#include "db/qso_record.h"

#include "db/le_bytes.h"
#include "platform/text.h"

#include <cstdio>
#include <cstring>

namespace tarnik {

namespace {

// The size of the array decides how many bytes are copied, so it must equal the width of the
// field, and data must reach at least to at + N.
template <std::size_t N>
void take(const std::uint8_t* data, std::size_t at, std::array<char, N>& out) {
    std::memcpy(out.data(), data + at, N);
}
template <std::size_t N>
void take(const std::uint8_t* data, std::size_t at, std::array<std::uint8_t, N>& out) {
    std::memcpy(out.data(), data + at, N);
}
template <typename T, std::size_t N>
void put(std::uint8_t* data, std::size_t at, const std::array<T, N>& in) {
    std::memcpy(data + at, in.data(), N);
}

using platform::is_digit;

}  // namespace

QsoRecord QsoRecord::blank() {
    QsoRecord r;
    r.calls.fill(' ');
    r.ign = ' ';
    r.potbl.fill(' ');
    r.code.fill(' ');
    r.gl.fill(' ');
    r.freq.fill(' ');
    r.mode.fill(' ');
    r.name.fill(' ');
    r.qsl.fill(' ');
    // Two reports of two bytes, number and tone; number 0 with a blank tone prints as three
    // blanks.
    r.rst = {0, ' ', 0, ' '};
    return r;
}

std::string QsoRecord::call_sign() const {
    std::string s(calls.data(), calls.size());
    s.push_back(ign);
    return s;
}

void qso_unpack(const std::uint8_t* data, QsoRecord& out) {
    take(data, qso_ofs::CALLS, out.calls);
    out.ign = static_cast<char>(data[qso_ofs::IGN]);
    take(data, qso_ofs::POTBL, out.potbl);
    take(data, qso_ofs::CODE, out.code);
    take(data, qso_ofs::GL, out.gl);
    take(data, qso_ofs::FREQ, out.freq);
    take(data, qso_ofs::MODE, out.mode);
    take(data, qso_ofs::NAME, out.name);
    take(data, qso_ofs::QSL, out.qsl);
    take(data, qso_ofs::DATE, out.date);
    take(data, qso_ofs::TIME, out.time);
    take(data, qso_ofs::RST, out.rst);
    out.ofs = le_u32(data + qso_ofs::OFS);
}

void qso_pack(const QsoRecord& rec, std::uint8_t* data) {
    put(data, qso_ofs::CALLS, rec.calls);
    data[qso_ofs::IGN] = static_cast<std::uint8_t>(rec.ign);
    put(data, qso_ofs::POTBL, rec.potbl);
    put(data, qso_ofs::CODE, rec.code);
    put(data, qso_ofs::GL, rec.gl);
    put(data, qso_ofs::FREQ, rec.freq);
    put(data, qso_ofs::MODE, rec.mode);
    put(data, qso_ofs::NAME, rec.name);
    put(data, qso_ofs::QSL, rec.qsl);
    put(data, qso_ofs::DATE, rec.date);
    put(data, qso_ofs::TIME, rec.time);
    put(data, qso_ofs::RST, rec.rst);
    put_le_u32(data + qso_ofs::OFS, rec.ofs);
}

std::array<std::uint8_t, QSO_DATA_LENGTH> qso_pack(const QsoRecord& rec) {
    std::array<std::uint8_t, QSO_DATA_LENGTH> b{};
    qso_pack(rec, b.data());
    return b;
}

// The widths add up to 57 bytes. A change of a field here needs the same change in the qso_ofs
// offsets and in QsoRecord.
const std::vector<DbfFieldSpec>& qso_fields() {
    static const std::vector<DbfFieldSpec> fields = {
        {"CALLS", 6}, {"IGN", 1}, {"POTBL", 3}, {"CODE", 6}, {"GL", 6},  {"FREQ", 4}, {"MODE", 3},
        {"NAME", 12}, {"QSL", 3}, {"DATE", 3},  {"TIME", 2}, {"RST", 4}, {"OFS", 4},
    };
    return fields;
}

ErrorCode qso_create_table(const std::string& path) { return dbf_create(path, DBF_VERSION_OWN, qso_fields()); }

ErrorCode qso_check_layout(const DbfTable& t) {
    return t.header.record_length == QSO_RECORD_LENGTH ? err::OK : err::NOT_A_TABLE;
}

// Ends at the first NUL or at width, so a field filled to its last byte needs no terminator;
// trailing blanks stay.
std::string field_text(const void* bytes, std::size_t width) {
    const char* p = static_cast<const char*>(bytes);
    std::size_t n = 0;
    while (n < width && p[n] != '\0') ++n;
    return std::string(p, n);
}

namespace {

// Two decimal digits of v (0-99) at out; the text stays free of printf, which an export pays
// for on every line.
void two_digits_at(char* out, int v) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

// The mask drops the century flag, so 1924 and 2024 give the same text. The % 100 keeps an
// out-of-range byte to two digits: a month byte of 200 prints as 00.
void date_text_into(const std::uint8_t date[3], char* out) {
    two_digits_at(out, (date[0] & 0x7F) % 100);
    two_digits_at(out + 2, date[1] % 100);
    two_digits_at(out + 4, date[2] % 100);
}

std::string date_text(const std::uint8_t date[3]) {
    char buf[6];
    date_text_into(date, buf);
    return std::string(buf, 6);
}

void time_text_into(const std::uint8_t time[2], char* out) {
    two_digits_at(out, time[0] % 100);
    two_digits_at(out + 2, (time[1] & 0x7F) % 100);
    out[4] = (time[1] & 0x80) ? 'U' : 'J';
}

std::string time_text(const std::uint8_t time[2]) {
    char buf[5];
    time_text_into(time, buf);
    return std::string(buf, 5);
}

void report_text_into(const std::uint8_t report[2], char* out) {
    if (report[0] >= SIGNED_REPORT_NEGATIVE) {
        // A signed report of a digital mode: its sign, then one or two digits as it came.
        const bool negative = report[0] < SIGNED_REPORT_POSITIVE;
        const int n = report[0] - (negative ? SIGNED_REPORT_NEGATIVE : SIGNED_REPORT_POSITIVE);
        char buf[8];
        // A second byte of '1' means the report came with one digit: the number 5 then prints as
        // "-5 ", otherwise as "-05".
        const int len = std::snprintf(buf, sizeof buf, report[1] == '1' ? "%c%d" : "%c%02d", negative ? '-' : '+', n);
        for (int i = 0; i < 3; ++i) out[i] = i < len ? buf[i] : ' ';
        return;
    }
    // Zero digits print as blanks: 59 with tone '9' gives "599", 50 gives "5 9".
    const int n = report[0] % 100;
    out[0] = n >= 10 ? static_cast<char>('0' + n / 10) : ' ';
    out[1] = n % 10 != 0 ? static_cast<char>('0' + n % 10) : ' ';
    out[2] = static_cast<char>(report[1]);
}

std::string report_text(const std::uint8_t report[2]) {
    char buf[3];
    report_text_into(report, buf);
    return std::string(buf, 3);
}

// Packed form: byte 3 = 0x80 | (L << 3) | P, bytes 0-2 = N.
//   P  position of the decimal point in the 7-character text, 7 when there is none
//   L  last non-blank position among 4-6, 3 when all three are blank
//   N  the 7 characters as decimal digits, every non-digit read as "0"
std::array<std::uint8_t, 4> freq_pack(std::string_view text) {
    char t[7];
    for (std::size_t i = 0; i < 7; ++i) t[i] = i < text.size() ? text[i] : ' ';
    std::array<std::uint8_t, 4> out{};
    // Short text is stored as its first four characters. An ASCII fourth character leaves the high
    // bit of byte 3 clear, which is how freq_chars tells the two forms apart.
    if (t[4] == ' ' && t[5] == ' ') {
        for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(t[i]);
        return out;
    }
    int last = 3;
    for (int i = 6; i >= 4; --i) {
        if (t[i] != ' ') {
            last = i;
            break;
        }
    }
    int point = 7;
    for (int i = 0; i < 7; ++i) {
        if (t[i] == '.') {
            point = i;
            break;
        }
    }
    // At most 9999999, which fits three bytes. "7.012" becomes 7001200, stored as 70 D4 6A, and L
    // = 4 with P = 1 makes byte 3 A1.
    std::uint32_t n = 0;
    for (int i = 0; i < 7; ++i) n = n * 10 + static_cast<std::uint32_t>(is_digit(t[i]) ? t[i] - '0' : 0);
    out[0] = static_cast<std::uint8_t>(n);
    out[1] = static_cast<std::uint8_t>(n >> 8);
    out[2] = static_cast<std::uint8_t>(n >> 16);
    out[3] = static_cast<std::uint8_t>(0x80 | (last << 3) | point);
    return out;
}

namespace {

// The seven characters of the frequency, before a cut to a width.
void freq_chars(const std::uint8_t freq[4], char* t) {
    std::memset(t, ' ', 7);
    if (freq[3] & 0x80) {
        const std::uint32_t n = freq[0] | (freq[1] << 8) | (static_cast<std::uint32_t>(freq[2]) << 16);
        const int last = (freq[3] >> 3) & 0x0F;
        const int point = freq[3] & 0x07;
        char digits[16];
        int len = 0;
        {
            char rev[16];
            std::uint32_t v = n;
            // Runs at least once, so that N = 0 still gives a digit. 24 bits can hold eight
            // digits; the copy to t takes the first seven.
            do {
                rev[len++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v != 0);
            for (int i = 0; i < len; ++i) digits[i] = rev[len - 1 - i];
        }
        for (int i = 0; i < len && i < 7; ++i) t[i] = digits[i];
        // freq_pack stores text with L = 3 plain, so this serves packed values from elsewhere:
        // zeros are blanked from the end back to position 4, stopping at another digit.
        if (last < 4) {
            for (int i = 6; i >= 4; --i) {
                if (t[i] == '0') t[i] = ' ';
                if (t[i] > '0') break;
            }
        } else {
            if (last < 6) t[6] = ' ';
            if (last == 4) t[5] = ' ';
        }
        // Comes last because the point was stored as a digit 0: "70012  " becomes "7.012  ".
        if (point < 7) t[point] = '.';
    } else {
        for (int i = 0; i < 4; ++i) t[i] = static_cast<char>(freq[i]);
    }
}

}  // namespace

void freq_text_into(const std::uint8_t freq[4], char* out) {
    freq_chars(freq, out);
    if (out[6] == '.') out[6] = ' ';
}

std::string freq_text(const std::uint8_t freq[4], std::size_t w) {
    if (w > 7) w = 7;
    char t[7];
    freq_chars(freq, t);
    // A cut right after the point would leave it hanging: "145.012" at width 4 gives "145 ".
    if (w > 0 && t[w - 1] == '.') t[w - 1] = ' ';
    return std::string(t, w);
}

std::array<std::uint8_t, 3> date_encode(int year, int month, int day) {
    const int yy = ((year % 100) + 100) % 100;
    // From 100 up the year is taken as written in full; below that, 0-49 means 2000-2049 and 50-99
    // means 1950-1999. 2024 gives 24 | 0x80 = 0x98.
    const bool twenty_first = year >= 100 ? (year >= 2000) : (yy < 50);
    return {static_cast<std::uint8_t>(yy | (twenty_first ? 0x80 : 0)), static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day)};
}

// The year characters are not looked at, and the day limit is 31 in every month, so "240231"
// passes.
bool date_text_ok(std::string_view s) {
    if (s.size() < 6) return false;
    for (std::size_t i = 2; i < 6; ++i)
        if (!is_digit(s[i])) return false;
    const int month = (s[2] - '0') * 10 + (s[3] - '0'), day = (s[4] - '0') * 10 + (s[5] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Asks only for six digits; the ranges of month and day are left to date_text_ok. out is unchanged
// on false.
bool date_from_text(std::string_view s, std::array<std::uint8_t, 3>& out) {
    if (s.size() < 6) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!is_digit(s[i])) return false;
    auto two = [&s](std::size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
    out = date_encode(two(0), two(2), two(4));
    return true;
}

std::array<std::uint8_t, 2> time_encode(int hour, int minute, bool utc) {
    return {static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>((minute & 0x7F) | (utc ? 0x80 : 0))};
}

std::array<std::uint8_t, 2> report_encode(int number, char tone) {
    return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(tone)};
}

// Takes a sign and one or two digits, trailing blanks aside, and writes out only on success. "-5"
// and "-05" store the same number and differ in the second byte, from which report_text_into
// restores the form.
bool signed_report_from_text(std::string_view s, std::array<std::uint8_t, 2>& out) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.size() < 2 || s.size() > 3 || (s[0] != '-' && s[0] != '+')) return false;
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        n = n * 10 + (s[i] - '0');
    }
    const int base = s[0] == '-' ? SIGNED_REPORT_NEGATIVE : SIGNED_REPORT_POSITIVE;
    // Sign and number share one byte, so the sum must fit in it.
    if (base + n > 255) return false;
    out = {static_cast<std::uint8_t>(base + n), static_cast<std::uint8_t>(s.size() == 2 ? '1' : ' ')};
    return true;
}

// The signed form goes first, since a sign would otherwise count as digit 0. "599" gives 59 and
// '9'; a missing or non-digit character among the first two counts as 0.
std::array<std::uint8_t, 2> report_from_text(std::string_view s) {
    if (std::array<std::uint8_t, 2> r{}; signed_report_from_text(s, r)) return r;
    auto digit = [&s](std::size_t i) { return i < s.size() && is_digit(s[i]) ? s[i] - '0' : 0; };
    const char tone = s.size() > 2 ? s[2] : ' ';
    return report_encode(digit(0) * 10 + digit(1), tone);
}

}  // namespace tarnik
