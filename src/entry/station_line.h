// The station line: SHIFT+f･1 followed by "!" appends the station of the form to KLOPSEN.TXT
// in the line form of the call-sign reference text data, so that the stations worked can be
// collected into a reference set later. The system never reads the file.
//
// Line (Shift-JIS, bytes from 0):
//   OFFSET  SIZE  DESCRIPTION
//   0       1     "'" (0x27)
//   1       6     characters 1-6 of the call sign (a seventh is not written)
//   7       12    HIS NAME
//   19      6     CODE
//   25      28    QTH
//   53      54    REMARKS2
//   end     2     CR LF
// The fields are written blank-filled to their widths, then the blanks at the end of the line
// are removed before CR LF: at most 107 characters and CR LF.
#pragma once

#include <string>

#include "entry/entry_form.h"

namespace tarnik {

inline constexpr const char* STATION_LINE_FILE = "KLOPSEN.TXT";

// The line of the form without CR LF (trailing blanks removed). Control bytes from the fields
// become blanks, so that one station is always one line.
std::string station_line_text(const EntryForm& form);
// Appends the line and CR LF at the end of the file, creating it when it does not exist.
// False when the file cannot be opened, created or written.
bool write_station_line(const std::string& path, const EntryForm& form);

// `append_station_line`: reads one key; on "!" writes the form's line to KLOPSEN.TXT in the
// current folder and sounds the confirmation. A file that cannot be written is passed over
// without a message and without the confirmation.
void append_station_line();

}  // namespace tarnik
