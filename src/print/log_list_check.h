// The check of a log-list definition file before anything is listed: a line the reader would
// cut, a NUL byte, a double-byte character cut in two, more lines than the definition holds,
// or a record directive whose numbers cannot be meant (no digits, or more than three) refuse
// the whole file, with the line and the reason, instead of listing something else.
#pragma once

#include <string>
#include <string_view>

namespace tarnik {

// Why a definition was refused: the line (from 1) and a Shift-JIS text.
struct LogListProblem {
    int line = 0;
    std::string what;
};

// The file's bytes; false (and the problem) when the definition is refused.
bool check_log_list_definition(std::string_view bytes, LogListProblem& problem);

}  // namespace tarnik
