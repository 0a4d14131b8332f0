// The format of the search output's file, chosen by the name's final extension. (The file
// itself goes through the system's output file, written beside and renamed in.)
#pragma once

#include <string_view>

namespace tarnik {

enum class OutputFormat { LogList, K3, Dbase };

// By the extension of the last name component alone (either case): ".DBF" a dBASE table,
// ".K3" K3 lines, anything else a log-list text. A folder named X.K3 does not count.
OutputFormat output_format_of(std::string_view path);

}  // namespace tarnik
