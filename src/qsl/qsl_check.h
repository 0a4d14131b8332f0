// Main-menu letter M: the QSOs whose card has not come in (R) or has not gone out (S), from
// the newest record back to the first, on the screen, the printer or into a text file; the
// printer and the file through the log-list definition.
#pragma once

#include <string>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "print/print_settings.h"

namespace tarnik {

enum class QslCheckList { NotReceived, NotSent };

// Whether a QSO belongs on the list: route not "N", and RCV (or SEND) blank.
bool qsl_check_listed(const QsoRecord& q, QslCheckList list);
// The 80 columns of a screen line: call sign and suffix, date, time and zone, frequency,
// mode, name, code and QTH.
// whole_call: the whole call kept beside the log when the record holds only a part of it.
std::string qsl_check_line_text(const QsoRecord& q, const CompanionEntry& texts, const std::string& whole_call = {});
// The column header of the screen (row 4).
std::string qsl_check_header();

void qsl_check_screen(PrintSettings& s, DbfTable& qso, CompanionFile& companion);

}  // namespace tarnik
