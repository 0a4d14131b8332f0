/*
 * Packs QSO values into the bytes of WSJT-X messages and writes the same QSO as ADIF text. The
 * encoder's methods append to `bytes` and return the encoder, so the order of the chained calls is
 * the order of the fields on the wire. Numbers go through n(), and texts, times and the header are
 * built on it. Nothing is sent from here: a message function returns the finished vector. The
 * fields from wsjtx_adif_fields() can be passed to wsjtx_logged_adif(), which puts a header before
 * them and <EOR> after.
 */
#include "support/wsjtx_datagrams.h"

#include <cstdio>

namespace tarnik::testing {

namespace {

// Days since 1 January 1970. The year is counted from March, so a leap day falls at its end and
// the month formula needs no leap case. For 1 May 2024: era 5, yoe 24, doy 61, doe 8827, giving
// 730485 + 8827 - 719468 = 19844.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 first to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The length counts bytes, not characters, as a UTF-8 value needs here: tag("mode", "FT8") gives
// "<mode:3>FT8 ".
std::string tag(const char* name, const std::string& value) {
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
}

}  // namespace

// 2440588 is the Julian day of 1 January 1970, so 1 May 2024 gives 19844 + 2440588 = 2460432.
std::int64_t julian_day(int y, int mo, int d) { return days_from_civil(y, mo, d) + 2440588; }

WsjtxEncoder& WsjtxEncoder::n(std::uint64_t v, int size) {
    // The highest byte goes first: n(5, 4) appends 0, 0, 0, 5.
    for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

WsjtxEncoder& WsjtxEncoder::text(const std::string& s) {
    // An empty string is written as length 0, which differs from the all-ones length of
    // null_text().
    u32(static_cast<std::uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}

WsjtxEncoder& WsjtxEncoder::utc(int y, int mo, int d, int h, int mi, int s) {
    n(static_cast<std::uint64_t>(julian_day(y, mo, d)), 8);
    // 12:30:15 becomes 45015 seconds, written as 45015000.
    u32(static_cast<std::uint32_t>(((h * 60 + mi) * 60 + s) * 1000));
    return u8(1);
}

WsjtxEncoder& WsjtxEncoder::header(std::uint32_t type, std::uint32_t schema, const std::string& id) {
    return u32(0xADBCCBDA).u32(schema).u32(type).text(id);
}

std::vector<std::uint8_t> wsjtx_qso_logged(const WsjtxQso& q, int trailing, std::uint32_t schema) {
    WsjtxEncoder e;
    // The fields carry no names, so a reader knows them by position alone; a call moved here
    // changes the meaning of what follows.
    e.header(5, schema).utc(q.y, q.mo, q.d, q.h, q.mi + 1, q.s).text(q.call).text(q.grid).u64(q.hz).text(q.mode);
    e.text(q.sent).text(q.rcvd).text("50").text(q.comments).text(q.name).utc(q.y, q.mo, q.d, q.h, q.mi, q.s);
    const char* tail[] = {"JA1ZZZ", "JA1ZZZ", "PM95", "", ""};
    // `trailing` counts from the front: 2 appends the operator and my call and ends the message
    // there, 0 appends none, and more than 5 acts as 5.
    for (int i = 0; i < trailing && i < 5; ++i) e.text(tail[i]);
    return e.bytes;
}

std::vector<std::uint8_t> wsjtx_logged_adif(const std::string& record) {
    WsjtxEncoder e;
    // <EOR> is added here, so `record` must come without its own.
    e.header(12).text("\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n" + record + "<EOR>\n");
    return e.bytes;
}

std::string wsjtx_adif_fields(const WsjtxQso& q) {
    char date[16], time[16], freq[32];
    std::snprintf(date, sizeof date, "%04d%02d%02d", q.y, q.mo, q.d);
    std::snprintf(time, sizeof time, "%02d%02d%02d", q.h, q.mi, q.s);
    // Hertz to megahertz with six decimals, which keeps single hertz: 7074000 becomes 7.074000.
    std::snprintf(freq, sizeof freq, "%.6f", static_cast<double>(q.hz) / 1e6);
    std::string r = tag("call", q.call) + tag("gridsquare", q.grid);
    // ADIF lists FT4 as a submode of MFSK, so this mode takes two fields where the others take
    // one.
    if (q.mode == "FT4") r += tag("mode", "MFSK") + tag("submode", "FT4");
    else r += tag("mode", q.mode);
    return r + tag("rst_sent", q.sent) + tag("rst_rcvd", q.rcvd) + tag("qso_date", date) + tag("time_on", time) +
           tag("freq", freq) + tag("station_callsign", "JA1ZZZ");
}

}  // namespace tarnik::testing
