// The UDP messages of WSJT-X and JTDX: one datagram is one message in Qt's QDataStream
// encoding (big-endian), schema 2 or 3, laid out as WSJT-X publishes it.
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     magic 0xADBCCBDA
//   4       4     schema (2: Qt 5.2 encoding, 3: Qt 5.4; the layouts below are the same)
//   8       4     message type
//   12      ...   Id (utf8): the sending program's name, then the fields of the type
//
//   utf8       quint32 length, then that many bytes of UTF-8 (0xFFFFFFFF: a null text)
//   QDateTime  qint64 Julian day, quint32 milliseconds since midnight, quint8 timespec
//              (0 local, 1 UTC, 2 offset: a qint32 of seconds east of UTC follows,
//              3 time zone)
//
//   TYPE  NAME          FIELDS AFTER THE Id
//   0     Heartbeat     maximum schema quint32, version utf8, revision utf8
//   1     Status        dial frequency quint64, mode, DX call, report, Tx mode (utf8),
//                       Tx enabled, transmitting, decoding (bool), Rx DF, Tx DF (quint32),
//                       DE call, DE grid, DX grid (utf8), Tx watchdog (bool), sub-mode (utf8),
//                       fast mode (bool), special operation (quint8), frequency tolerance,
//                       T/R period (quint32), configuration name (utf8)
//   5     QSO Logged    time off QDateTime, DX call, DX grid (utf8), Tx frequency Hz quint64,
//                       mode, report sent, report received, Tx power, comments, name (utf8),
//                       time on QDateTime, operator call, my call, my grid, exchange sent,
//                       exchange received, propagation mode (utf8)
//   6     Close         (nothing)
//   12    Logged ADIF   ADIF text utf8 (a whole ADI file of one record)
//
// Older programs send fewer of the trailing fields and newer ones more: a QSO Logged message
// may end after its name (WSJT-X 1.x: no time on, the one time is the QSO's) or at any field
// boundary after the time on, and what follows the known fields is passed over. Other types (decodes, replies, ...) are passed over whole, and so
// are heartbeat and status messages whose fields follow another layout (JTDX's status): they
// hold nothing the log takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/adif_record.h"

namespace tarnik::wsjtx {

constexpr std::uint32_t MAGIC = 0xADBCCBDA;

enum MessageType : std::uint32_t {
    HEARTBEAT = 0,
    STATUS = 1,
    QSO_LOGGED = 5,
    CLOSE = 6,
    LOGGED_ADIF = 12,
};

enum class Verdict {
    Qso,        // a QSO Logged or Logged ADIF message: `qsos` holds its QSO
    Other,      // a message that holds no QSO (heartbeat, status, close, a type passed over)
    Malformed,  // not a message of the protocol, or one that breaks it: `why` says how
};

struct Message {
    Verdict verdict = Verdict::Malformed;
    std::uint32_t schema = 0;
    std::uint32_t type = 0;
    std::string id;   // the sending program ("WSJT-X", "JTDX")
    std::string why;  // what was wrong (Malformed)
    // The QSO as ADIF fields: a Logged ADIF message's record as the ADIF reader gives it, a
    // QSO Logged message's fields under their ADIF names (CALL, QSO_DATE, TIME_ON, FREQ in MHz,
    // MODE and SUBMODE, RST_SENT, RST_RCVD, GRIDSQUARE, TX_PWR, COMMENT, NAME, OPERATOR,
    // STATION_CALLSIGN, MY_GRIDSQUARE, STX_STRING, SRX_STRING, PROP_MODE).
    std::vector<adif::Record> qsos;
};

// The message of one datagram. Never throws on any bytes; a datagram that is not whole and
// valid is Malformed, with nothing of it kept.
Message decode_message(const std::uint8_t* data, std::size_t size);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool is_utf8(const std::string& text);

}  // namespace tarnik::wsjtx
