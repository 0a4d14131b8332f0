// The QSO record: one contact of the log table TARNIK.DBS (version byte 0x1A, 13 fields of
// type "C", header length 449, record length 58 = deletion flag + 57 data bytes).
//
// Data offsets (record offset - 1):
//   OFFSET  SIZE  FIELD  DESCRIPTION
//   0       6     CALLS  call sign, characters 1-6, blank-padded
//   6       1     IGN    call sign, character 7
//   7       3     POTBL  portable suffix (after the slash), blank-padded
//   10      6     CODE   JCC/JCG/ward/town/village or DX code text
//   16      6     GL     grid locator
//   22      4     FREQ   frequency, text or packed form (freq_pack)
//   26      3     MODE   mode text
//   29      12    NAME   operator's name, Shift-JIS
//   41      3     QSL    route, SEND mark, RCV mark
//   44      3     DATE   year % 100 | 0x80 for 2000-2049, month, day
//   47      2     TIME   hour, minute | 0x80 when UTC
//   49      4     RST    report given (number, tone), report received (number, tone)
//   53      4     OFS    offset of the companion entry, 0 when none (unsigned LE)
#pragma once

#include "db/dbf_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr std::uint16_t QSO_RECORD_LENGTH = 58;
constexpr std::uint16_t QSO_HEADER_LENGTH = 449;
constexpr std::size_t QSO_DATA_LENGTH = 57;

// Data offsets of the fields (add 1 for the offset within the record, e.g. dbf_write_bytes).
namespace qso_ofs {
constexpr std::size_t CALLS = 0, IGN = 6, POTBL = 7, CODE = 10, GL = 16, FREQ = 22, MODE = 26, NAME = 29, QSL = 41,
                      DATE = 44, TIME = 47, RST = 49, OFS = 53;
}

// One QSO as plain fixed-width bytes; text fields are blank-padded, never NUL-terminated.
struct QsoRecord {
    std::array<char, 6> calls{};
    char ign = ' ';
    std::array<char, 3> potbl{};
    std::array<char, 6> code{};
    std::array<char, 6> gl{};
    std::array<std::uint8_t, 4> freq{};
    std::array<char, 3> mode{};
    std::array<char, 12> name{};
    std::array<char, 3> qsl{};
    std::array<std::uint8_t, 3> date{};
    std::array<std::uint8_t, 2> time{};
    std::array<std::uint8_t, 4> rst{};  // his number, his tone, my number, my tone
    std::uint32_t ofs = 0;

    // A record with every text field blank and every binary field zero.
    static QsoRecord blank();
    // The 7 call-sign bytes (CALLS + IGN) as one text.
    std::string call_sign() const;
};

// The 57 data bytes of a record (no deletion flag) to and from the plain view.
void qso_unpack(const std::uint8_t* data, QsoRecord& out);
void qso_pack(const QsoRecord& rec, std::uint8_t* data);
std::array<std::uint8_t, QSO_DATA_LENGTH> qso_pack(const QsoRecord& rec);

// The field list of a new QSO table (names, widths, order); create it with version 0x1A.
const std::vector<DbfFieldSpec>& qso_fields();
ErrorCode qso_create_table(const std::string& path);
// 2 when an open table does not have the QSO record length.
ErrorCode qso_check_layout(const DbfTable& t);

// Copies text into a blank-padded fixed field (cut to the width).
template <std::size_t N>
void set_field(std::array<char, N>& field, std::string_view text) {
    field.fill(' ');
    for (std::size_t i = 0; i < N && i < text.size(); ++i) field[i] = text[i];
}

// ---- Text forms of record fields ----
// The bytes as a text of that width (stops at a NUL byte, as a C string of that width would).
std::string field_text(const void* bytes, std::size_t width);
// Six digits YYMMDD (the century bit is not shown).
std::string date_text(const std::uint8_t date[3]);
// Four digits HHMM then "U" (UTC) or "J" (JST).
std::string time_text(const std::uint8_t time[2]);
// Three characters: tens digit or blank below 10, units digit or blank when 0, tone. A signed
// report (number byte 100 and above) gives its sign and its digits ("-10", "+02", "-5").
std::string report_text(const std::uint8_t report[2]);
// The frequency text cut to w characters (w at most 7).
std::string freq_text(const std::uint8_t freq[4], std::size_t w = 7);
// The same texts written at out (6, 5, 3 and 7 characters, the frequency's whole width), for
// a caller that forms a line a record.
void date_text_into(const std::uint8_t date[3], char* out);
void time_text_into(const std::uint8_t time[2], char* out);
void report_text_into(const std::uint8_t report[2], char* out);
void freq_text_into(const std::uint8_t freq[4], char* out);

// ---- Encoders ----
// A 7-character frequency text (shorter texts are blank-padded) to FREQ.
std::array<std::uint8_t, 4> freq_pack(std::string_view text);
// From a full year (2000-2049 get the century bit) or a two-digit one (below 50 is 20YY).
std::array<std::uint8_t, 3> date_encode(int year, int month, int day);
// Whether six characters YYMMDD are a date as every date field checks it: month 1-12 and day
// 1-31 in digits (the day is not checked against the month's length, the year not at all).
bool date_text_ok(std::string_view yymmdd);
// From six digits YYMMDD; false when the text is not six digits.
bool date_from_text(std::string_view yymmdd, std::array<std::uint8_t, 3>& out);
std::array<std::uint8_t, 2> time_encode(int hour, int minute, bool utc);
std::array<std::uint8_t, 2> report_encode(int number, char tone);
// From text such as "599" or "57": first two digits are the number, the third the tone. A
// signed report ("-10", "+02", "-5") takes the signed form below.
std::array<std::uint8_t, 2> report_from_text(std::string_view text);

// Signed reports of the digital modes, which the entry screen's two digits and a tone cannot
// hold: the number byte is 100 + n for -n (-0 to -99) and 200 + n for +n (+0 to +55), the tone
// byte "1" when the report had one digit ("-5"), else a blank. The DOS program shows such a
// report without its sign; nothing it writes has a number above 99.
constexpr std::uint8_t SIGNED_REPORT_NEGATIVE = 100, SIGNED_REPORT_POSITIVE = 200;
// False unless the text (trailing blanks aside) is a sign and one or two digits that fit.
bool signed_report_from_text(std::string_view text, std::array<std::uint8_t, 2>& out);

}  // namespace tarnik
