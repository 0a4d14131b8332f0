// The format of the search output's file, chosen by the name's final extension. (The file
// itself goes through the system's output file, written beside and renamed in.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/companion_file.h"
#include "db/qso_record.h"

namespace tarnik {

enum class OutputFormat { LogList, K3, Dbase };

// By the extension of the last name component alone (either case): ".DBF" a dBASE table,
// ".K3" K3 lines, anything else a log-list text. A folder named X.K3 does not count.
OutputFormat output_format_of(std::string_view path);

// The text line a K3 line or a dBASE record of the output is made of. whole_call: the whole
// call the extension table keeps when the record holds only a part of it; it then takes the
// call column in call_width characters (the column's 7 at most; cut with ">" at the end when
// longer) and the suffix column is blank, the whole call holding its suffix.
std::string output_text_line(const QsoRecord& rec, const CompanionEntry& texts, std::string_view whole_call,
                             std::size_t call_width);

}  // namespace tarnik
