// The two text forms of a QSO: the fixed-width QsoTextLine (the conversions and the floppy
// backup) and the K3 line (17 quoted fields separated by commas).
//
// QsoTextLine, 200 characters without separators (64 when the companion texts are left out):
//   OFFSET  WIDTH  FIELD      TEXT FORM
//   0       7      call sign  CALLS then IGN, as stored
//   7       3      POTBL      as stored
//   10      6      CODE       as stored
//   16      6      GL         as stored
//   22      7      FREQ       freq_text, width 7
//   29      3      MODE       as stored
//   32      12     NAME       as stored
//   44      1      QSL route  QSL byte 0
//   45      1      SEND       QSL byte 1
//   46      1      RCV        QSL byte 2
//   47      6      DATE       date_text, YYMMDD
//   53      5      TIME       time_text, HHMM then "J" or "U"
//   58      3      HIS        report_text of the report given
//   61      3      MY         report_text of the report received
//   64      28     QTH        companion text, blank-padded
//   92      54     RMKS1      companion text, blank-padded
//   146     54     RMKS2      companion text, blank-padded
// A NUL byte in a stored field is written as a blank, so that every line keeps its width.
//
// K3 line: the same 17 fields in the same order, each without its trailing blanks (leading
// blanks stay), each in double quotes, joined by commas: "JA1ABC","","1001",...,"".
// Quotes inside a field are not escaped.
#pragma once

#include "db/companion_file.h"
#include "db/qso_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik {

constexpr std::size_t QSO_TEXT_LINE_LENGTH = 200;
constexpr std::size_t QSO_TEXT_LINE_SHORT = 64;  // without QTH and remarks
constexpr std::size_t QSO_TEXT_FIELD_COUNT = 17;

// Where each field starts in the QsoTextLine, and 200 as the end of the last one.
inline constexpr std::array<std::size_t, QSO_TEXT_FIELD_COUNT + 1> QSO_TEXT_FIELD_STARTS = {
    0, 7, 10, 16, 22, 29, 32, 44, 45, 46, 47, 53, 58, 61, 64, 92, 146, 200};

// The text line of a record; with the three companion texts when entry is given (200
// characters), else the first 64.
std::string qso_text_line(const QsoRecord& rec, const CompanionEntry* entry);
// The same into out (room for QSO_TEXT_LINE_LENGTH bytes); returns its length (200 or 64).
std::size_t qso_text_line_into(const QsoRecord& rec, const CompanionEntry* entry, char* out);
// The same from a record's data bytes (as qso_unpack takes them), without unpacking them.
std::size_t qso_text_line_from_data(const std::uint8_t* data, const CompanionEntry* entry, char* out);

// The K3 line of a record (without its CR LF); the last three fields are empty without entry.
std::string qso_k3_line(const QsoRecord& rec, const CompanionEntry* entry);
// The K3 line of a text line (200 or 64 characters).
std::string k3_line_of_text_line(std::string_view text);

// Rearranges a K3 line into a 200-character text line. False when the line does not begin
// with a double quote (not the K3 format). A field longer than its width is cut at its width
// (a double-byte character cut in half leaves a blank), so the fields after it keep their
// places. Only the sequence quote-comma-quote separates fields; a quote followed by nothing
// but blanks ends the line; any other quote is part of the field. Fields after the 17th are
// ignored.
bool k3_to_text_line(std::string_view k3, std::string& text_line);

// A QSO read from a text line.
struct TextLineQso {
    QsoRecord record;        // ofs 0: the caller appends the entry and sets it
    CompanionEntry entry;    // the three texts (empty when the line has none)
    bool date_valid = true;  // month 1-12 and day 1-31 (the entry screen's check), or a blank date
    bool time_valid = true;  // hour 0-23, minute 0-59
};

// Reads a text line; a line shorter than 200 characters counts as padded with blanks.
// Two-digit numbers: a first character that is not a digit counts 0, a second one that is
// not a digit is left out ("5" then a blank is 50). A year below 50 is 20YY; a zone letter
// other than "J" marks the time as UTC.
TextLineQso qso_from_text_line(std::string_view line);

}  // namespace tarnik
