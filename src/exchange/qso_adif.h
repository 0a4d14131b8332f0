// One QSO of the log as an ADIF record and back.
//
// Standard fields: CALL (call sign with its portable suffix), QSO_DATE and TIME_ON in UTC (a QSO
// kept in JST is converted, across midnight and month ends), BAND and FREQ (MHz), MODE and
// SUBMODE, RST_SENT and RST_RCVD, GRIDSQUARE, DXCC (the entity number the master file keeps
// for a DX code; 339 for a Japanese code), STATE (a Japanese code's prefecture, 01-47),
// QSL_SENT and QSL_RCVD from the SEND and RCV marks, QSL_VIA from the route mark, NAME, QTH and
// COMMENT (in ADI only when plain ASCII; ADX gives Japanese texts as NAME_INTL, QTH_INTL and
// COMMENT_INTL).
//
// Application fields carry what ADIF has no field for, so that a log exported and imported
// again is the same log byte for byte:
//   APP_TARNIK_RECORD  the record's 53 bytes before OFS, in hex (call sign with IGN, suffix,
//                      code, locator, frequency, mode, name, route and marks, date, time,
//                      reports exactly as stored)
//   APP_TARNIK_CODE    the award code as text (for other programs to read)
//   APP_TARNIK_QTH, APP_TARNIK_RMKS1, APP_TARNIK_RMKS2
//                      the companion texts' Shift-JIS bytes in hex
// A record that carries a valid APP_TARNIK_RECORD is taken from it; records of other programs
// from the standard fields.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

#include "exchange/adif_files.h"
#include "exchange/adif_record.h"
#include "db/companion_file.h"
#include "db/qso_record.h"

namespace tarnik::adif {

// What an export left out of the standard fields (the application fields keep it all).
struct ExportNotes {
    std::size_t texts_not_ascii = 0;   // names, QTHs, remarks with Japanese text (ADI)
    std::size_t modes_unknown = 0;     // mode texts with no ADIF mode
    std::size_t dates_blank = 0;       // no date typed (00-00-00): no QSO_DATE/TIME_ON
    std::size_t dates_impossible = 0;  // a date or time that does not exist (90-02-30, 25:00)
    std::size_t bands_unknown = 0;     // a frequency text of no band: no BAND
    std::size_t calls_not_ascii = 0;   // a call sign with bytes no ADI text holds: no CALL
};

// The master file's codes, for the CODE an import takes from CNTY and DXCC, and the entity
// number an export gives a DX code.
struct MasterCodes {
    std::set<std::string> codes;                      // every code, 6 characters
    std::map<std::string, std::string> dxcc_of_code;  // DX code -> ADIF entity number
    std::map<std::string, std::string> code_of_dxcc;  // entity number -> its one DX code
};

struct ExportContext {
    Format format = Format::Adi;
    // DX code (6 bytes) -> ADIF entity number, from the master file.
    const std::map<std::string, std::string>* dxcc_of_code = nullptr;
};

Record adif_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes);
// The same into out (its fields replaced; their room kept from the record before).
void adif_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes,
                 Record& out);
// The ADI text Writer::write gives for adif_of_qso's record, at the end of line (an ADI
// export that adds nothing to the record: no extension row, no service).
void adi_text_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes,
                     std::string& line);
// The fields of the QSO's code alone (DXCC, STATE and CNTY), as adif_of_qso writes them.
void add_code_fields(const QsoRecord& rec, const ExportContext& ctx, Record& r);
struct CodeFields {
    bool has_dxcc = false, japan = false;  // japan: STATE and CNTY too
    std::string dxcc, state, cnty;
};
CodeFields code_fields_of(const QsoRecord& rec, const ExportContext& ctx);

// The RCV marks of a QSO confirmed on LoTW and on eQSL (a paper card has the station's own).
inline constexpr char LOTW_MARK = 'L', EQSL_MARK = 'E';

struct ImportOptions {
    bool utc = false;                     // the log keeps its times in UTC (else JST)
    char sent_mark = '!';                 // SEND mark of a QSO whose QSL_SENT is Y
    char received_mark = '*';             // RCV mark of a QSO whose QSL_RCVD is Y (a paper card)
    char lotw_mark = LOTW_MARK;           // RCV mark of a QSO confirmed on LoTW (LOTW_QSL_RCVD Y); blank: none
    char eqsl_mark = EQSL_MARK;           // RCV mark of a QSO confirmed on eQSL (EQSL_QSL_RCVD Y); blank: none
    const MasterCodes* master = nullptr;  // CNTY and DXCC are checked against it
};

struct ImportNotes {
    std::size_t replaced_characters = 0;  // characters with no Shift-JIS form, now 〓
    std::size_t not_utf8 = 0;             // bytes that are not UTF-8 (a GBK comment), now 〓
    std::size_t freq_outside_band = 0;    // FREQ outside BAND (Hz, a typing slip): BAND taken
    std::size_t reports_not_kept = 0;     // RST_SENT/RST_RCVD the record cannot hold: left blank
    std::size_t codes_not_in_master = 0;  // CNTY or DXCC whose code the master does not hold
    std::size_t modes_not_in_table = 0;   // MODE/SUBMODE without a log text: its first 3 letters
    std::size_t long_calls = 0;           // calls the record holds only in part: whole in the extension table
    std::size_t fields_not_kept = 0;      // fields without a home that found no room in the extension table
};

// False (and why, in Japanese) for a record without a valid CALL, QSO_DATE or TIME_ON, or one
// the record cannot hold (taken from the application fields when they are there). The QSO
// mapping of one record, for every reader of ADIF (the import, WSJT-X's log).
bool qso_of_adif(const Record& r, const ImportOptions& opt, QsoRecord& rec, CompanionEntry& texts, std::string& why,
                 ImportNotes& notes);

// ---- pieces, also for the duplicate check ----
struct ModeText {
    const char* log;      // the log's mode text (3 characters at most)
    const char* mode;     // ADIF MODE
    const char* submode;  // ADIF SUBMODE or ""
    bool alias = false;   // an older log text: exported, never given by an import
};
// The log's mode texts and their ADIF modes, one log text for each MODE and SUBMODE.
std::span<const ModeText> mode_texts();

// The ADIF band ("40M", "70CM") of a frequency in MHz; empty outside the bands.
std::string band_of_mhz(double mhz);
// The ADIF band of the log's frequency text: the band of a real frequency ("7.025" 40M,
// "5.3515" 60M), else the system's own band of the text ("1200" 23CM, "5600" 6CM, "18" 17M),
// else a band written the log's way ("10G" 3CM, "0.136" 2190M); empty for none. freq_too
// is set when the text is a real frequency inside that band, to be written as FREQ.
std::string band_of_log_text(const std::string& freq_text, bool* freq_too = nullptr);
// MHz of the log's frequency text; 0 when it is not a number.
double mhz_of_text(const std::string& freq_text);

// What a stored frequency (the record's FREQ bytes) says: its text, its ADIF band
// (band_of_log_text), whether that is a real frequency inside the band, its MHz and the FREQ
// an export writes for it. A log holds few different frequencies, so each is worked out once
// and kept (per thread).
struct FrequencyFacts {
    std::string text;  // freq_text of the bytes, trimmed
    std::string band;  // "" for none
    bool real = false;
    double mhz = 0;
    std::string freq;  // the MHz as FREQ gives them ("" when not a number)
};
// The facts stay valid until the next call on the same thread.
const FrequencyFacts& frequency_facts(const std::uint8_t freq[4]);

// Minutes since 1970-01-01 00:00 UTC of a record's date and time (negative before 1970);
// NO_MINUTES when they are blank or do not exist.
inline constexpr long long NO_MINUTES = -(1LL << 62);
long long utc_minutes(const QsoRecord& rec);

// Minutes since 1970 (UTC) of an ADIF record's QSO_DATE and TIME_ON; NO_MINUTES when invalid.
long long utc_minutes(const Record& r);
// The mode group the services match on: "CW", "PHONE", "IMAGE" or "DATA", "" for none.
std::string mode_group(const std::string& adif_mode);
// The ADIF MODE of the log's mode text ("" when the table has none).
std::string adif_mode_of_log_text(const std::string& log_mode);

enum class DateState { Valid, Blank, Impossible };
// Blank: no date typed (month and day 0); Impossible: a date or time that does not exist
// (90-02-30, which the entry screen takes, or 25:00).
DateState date_state(const QsoRecord& rec);

}  // namespace tarnik::adif
