// WSJT-X's UDP messages built from the published field layout (Qt's QDataStream, big-endian),
// for the tests that play WSJT-X: written apart from the program's decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnik::testing {

struct WsjtxEncoder {
    std::vector<std::uint8_t> bytes;
    WsjtxEncoder& n(std::uint64_t v, int size);
    WsjtxEncoder& u8(std::uint8_t v) { return n(v, 1); }
    WsjtxEncoder& u32(std::uint32_t v) { return n(v, 4); }
    WsjtxEncoder& u64(std::uint64_t v) { return n(v, 8); }
    // utf8: a quint32 length and the bytes.
    WsjtxEncoder& text(const std::string& s);
    WsjtxEncoder& null_text() { return u32(0xFFFFFFFF); }
    // A QDateTime in UTC (timespec 1): Julian day, milliseconds of the day.
    WsjtxEncoder& utc(int y, int mo, int d, int h, int mi, int s);
    // Magic, schema, type and Id.
    WsjtxEncoder& header(std::uint32_t type, std::uint32_t schema = 3, const std::string& id = "WSJT-X");
};

// The Julian day of a date.
std::int64_t julian_day(int y, int mo, int d);

// One QSO as WSJT-X's "Log QSO" dialog holds it.
struct WsjtxQso {
    std::string call = "JA1ABC", grid = "PM95", mode = "FT8", sent = "-12", rcvd = "-08";
    std::string comments = "tnx", name = "Taro";  // UTF-8, as WSJT-X sends them
    std::uint64_t hz = 7074000;
    int y = 2024, mo = 5, d = 1, h = 12, mi = 30, s = 15;
};

// A QSO Logged message (type 5), the time off a minute after the time on; `trailing` of the
// optional fields operator, my call, my grid, exchange sent and received.
std::vector<std::uint8_t> wsjtx_qso_logged(const WsjtxQso& q, int trailing = 5, std::uint32_t schema = 3);
// A Logged ADIF message (type 12) holding the record's fields after WSJT-X's header.
std::vector<std::uint8_t> wsjtx_logged_adif(const std::string& record);
// The ADIF fields WSJT-X writes for a QSO.
std::string wsjtx_adif_fields(const WsjtxQso& q);

}  // namespace tarnik::testing
