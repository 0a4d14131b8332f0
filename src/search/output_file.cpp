/*
 * Chooses the output format from the path's text alone and builds a QSO's text line, overwriting
 * its call and suffix columns when a whole call is given.
 */
#include "search/output_file.h"

#include <algorithm>
#include <string>

#include "db/qso_text_line.h"
#include "db/whole_calls.h"
#include "platform/text.h"

namespace tarnik {

namespace {

using platform::upper;

}  // namespace

OutputFormat output_format_of(std::string_view path) {
    // The colon ends a drive prefix, so "C:LOG.DBF" gives "LOG.DBF".
    const auto slash = path.find_last_of("/\\:");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return OutputFormat::LogList;
    const std::string ext = upper(name.substr(dot));
    if (ext == ".DBF") return OutputFormat::Dbase;
    if (ext == ".K3") return OutputFormat::K3;
    return OutputFormat::LogList;
}

std::string output_text_line(const QsoRecord& rec, const CompanionEntry& texts, std::string_view whole_call,
                             std::size_t call_width) {
    std::string line = qso_text_line(rec, &texts);
    if (whole_call.empty()) return line;
    constexpr std::size_t CALL_COLUMN = 7, SUFFIX_COLUMN = 3;  // CALLS and IGN, then POTBL
    std::string call = whole_call_in(whole_call, std::min(call_width, CALL_COLUMN));
    // Padding to ten characters blanks the old suffix and whatever a shorter call leaves
    // uncovered; replacing ten characters by ten keeps the later columns in place.
    call.resize(CALL_COLUMN + SUFFIX_COLUMN, ' ');
    line.replace(0, call.size(), call);
    return line;
}

}  // namespace tarnik
