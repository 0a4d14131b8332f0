// Log lists laid out by a definition file (".CFG"): the page header, one or a few lines per
// record, the page footer and the paging rule. Menu P lists QSOs with it; the search output,
// the grid-locator lists and the QSL check lists use the same engine with their own records.
//
// Definition file: Shift-JIS CR LF lines, 0x1A ends it. By the first character of a line:
//   ";"        comment
//   digit d    format line: d is the print mode of all list text, the rest the page prefix
//   "#FF"      no form feed after the page footer
//   "#T"       keep trailing blanks of record lines in files
//   "B"        the rest is the record prefix; the next plain line is the record template,
//              up to 3 plain lines after it are further record lines
//   "E"        the rest is the footer prefix; the plain lines after it are footer lines
//   other      a plain line: a header line before "B" (at most 14), a record line after
//              the template, a footer line after "E" (at most 20)
// In the format, B and E lines "^" is ESC and "&H" with two hex digits one byte; the first
// "&H" ends the line. Lines hold at most 254 bytes. Lines past the slots are ignored; a line
// "B" or "E" given again starts its part afresh; a plain line before any format line takes
// the format line's place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/whole_calls.h"
#include "db/companion_file.h"
#include "db/qso_record.h"
#include "platform/clock.h"
#include "print/log_list_check.h"
#include "print/output_file.h"
#include "print/printer.h"

namespace tarnik {

constexpr std::size_t LOG_LIST_HEADER_LINES = 14;
constexpr std::size_t LOG_LIST_MORE_RECORD_LINES = 3;
constexpr std::size_t LOG_LIST_FOOTER_LINES = 20;
constexpr std::size_t LOG_LIST_LINE_MAX = 255;

struct LogListDefinition {
    std::string path;
    int mode = -1;  // the format digit; negative (raw) without a format line
    std::string page_prefix, record_prefix, footer_prefix;
    std::vector<std::string> header_lines;  // without CR LF
    bool has_template = false;
    std::string record_template;
    std::vector<std::string> more_record_lines;
    std::vector<std::string> footer_lines;
    bool form_feed = true;
    bool keep_trailing_blanks = false;
};

// Reads a definition file; false when it cannot be opened.
bool parse_log_list_definition(const std::string& path, LogListDefinition& out);
// Reads a definition file and checks its bytes (check_log_list_definition): NotOpened when it
// cannot be opened, Refused with the problem (and out emptied) when the check refuses it.
enum class LogListRead { Loaded, NotOpened, Refused };
LogListRead read_log_list_definition(const std::string& path, LogListDefinition& out, LogListProblem& problem);
// The same on a screen (log_list_run.cpp): a file that does not open shows the two messages
// with the stem, a refused one its line and reason, each waits for a key and fails; otherwise
// shows "（path）" on row 24.
bool load_log_list_definition(const std::string& path, const std::string& stem, LogListDefinition& out);

// One record of a list: a QSO with its companion texts and its record number. form is the
// 220-byte entry form of the QSO for !X (empty: !X gives nothing).
struct LogListRecord {
    const QsoRecord* qso = nullptr;
    const CompanionEntry* texts = nullptr;
    std::uint32_t number = 0;
    std::string form;
};

// The record line of a template (directives replaced), at most 255 bytes. whole_call: the
// whole call the extension table keeps when the record holds only a part of it; the call
// directives then give it.
std::string log_list_record_line(std::string_view tmpl, const LogListRecord& r, std::string_view whole_call = {});
// A header or footer line with !D and !T replaced.
std::string log_list_page_line(std::string_view line, const platform::DateTime& now);

// Where a list goes: the printer (with the left margin before every line) or a text file,
// either an output file of this library or the caller's own writer of file bytes.
struct ListTarget {
    Printer* printer = nullptr;
    std::string margin;
    OutputFile* file = nullptr;
    std::function<void(std::string_view)> text = {};
    bool to_file() const { return file != nullptr || text != nullptr; }
};

class LogListEngine {
public:
    LogListEngine(const LogListDefinition& def, ListTarget target, int records_per_page);
    void emit_header();
    void emit_record(const LogListRecord& r);
    void emit_footer();
    // Before, with and after the n-th record of a run (n from 1): the ready check (printer),
    // the header when a page begins, the record, the footer when the page is full. True when
    // the operator gave up at the ready check: the run must stop. (log_list_run.cpp: the
    // ready check is the screen's.)
    bool list_record_paged(const LogListRecord& r, long n);
    // The clock of !D and !T (the system clock unless a test sets one).
    std::function<platform::DateTime()> now = [] { return platform::jst_now(); };
    // The whole calls of the log the records come from (none: the records' calls).
    const WholeCalls* whole_calls = nullptr;

private:
    void page_part(const std::string& prefix, const std::vector<std::string>& lines);
    void send_text(std::string_view text);
    void write_file(std::string_view bytes);
    void write_file_line(std::string_view text);
    const LogListDefinition& def_;
    ListTarget target_;
    int per_page_;
};

}  // namespace tarnik
