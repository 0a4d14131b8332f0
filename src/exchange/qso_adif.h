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
#include <string>

#include "exchange/adif_files.h"
#include "exchange/adif_record.h"
#include "db/companion_file.h"
#include "db/qso_record.h"

namespace tarnik::adif {

// What an export left out of the standard fields (the application fields keep it all).
struct ExportNotes {
    std::size_t texts_not_ascii = 0;  // names, QTHs, remarks with Japanese text (ADI)
    std::size_t modes_unknown = 0;    // mode texts with no ADIF mode
    std::size_t dates_blank = 0;      // no valid date or time: no QSO_DATE/TIME_ON
};

struct ExportContext {
    Format format = Format::Adi;
    // DX code (6 bytes) -> ADIF entity number, from the master file.
    const std::map<std::string, std::string>* dxcc_of_code = nullptr;
};

Record adif_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes);

struct ImportOptions {
    bool utc = false;          // the log keeps its times in UTC (else JST)
    char sent_mark = '!';      // SEND mark of a QSO whose QSL_SENT is Y
    char received_mark = '*';  // RCV mark of a QSO whose QSL_RCVD is Y
};

struct ImportNotes {
    std::size_t replaced_characters = 0;  // characters with no Shift-JIS form, now 〓
};

// False (and why, in Japanese) for a record without a valid CALL, QSO_DATE or TIME_ON (taken
// from the application fields when they are there).
bool qso_of_adif(const Record& r, const ImportOptions& opt, QsoRecord& rec, CompanionEntry& texts, std::string& why,
                 ImportNotes& notes);

// ---- pieces, also for the duplicate check ----
// The ADIF band ("40M", "70CM") of a frequency in MHz; empty outside the bands.
std::string band_of_mhz(double mhz);
// MHz of the log's frequency text; 0 when it is not a number.
double mhz_of_text(const std::string& freq_text);
// Minutes since 1970-01-01 00:00 UTC of a record's date and time; -1 when they are not valid.
long long utc_minutes(const QsoRecord& rec);

}  // namespace tarnik::adif
