// The search screens of the main menu: C by call sign, J by award code, N by record number
// (each handing its hit to the record browser), F the compound partial-string search and L
// its output to the printer, a log-list text, K3 lines or a dBASE table. They work on the
// run context's open files (LogFiles) and the run's search settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/companion_file.h"
#include "db/convert_export.h"
#include "db/output_target.h"
#include "db/qso_record.h"
#include "settings/run_context.h"

namespace tarnik {

// One log-list output (printer or text file), filled by the printing layer.
class LogListWriter {
public:
    virtual ~LogListWriter() = default;
    // The page header, the QSO's line and the page footer as the paging rule asks; false
    // when the output is to stop.
    virtual bool list_record(std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts, long counter) = 0;
    // The end of the output (the last page closed). False on a write error.
    virtual bool finish() = 0;
};

// Where a log-list text goes: bytes written to the output file (false on a write error).
using TextSink = std::function<bool(std::string_view bytes)>;

// Filled by the main menu's glue from the print library (log_list_hooks).
struct LogListHooks {
    // `load_log_list_definition`: false when it cannot be loaded (its messages shown).
    std::function<bool()> load_definition;
    // A writer to the printer (sink empty) or into the text file through sink; null when
    // the output cannot be opened.
    // The list shows the whole calls of `whole` (null: the records' calls).
    std::function<std::unique_ptr<LogListWriter>(TextSink sink, const WholeCalls* whole)> open;
};

// What the list output of L takes from the run's settings and files (the application fills it
// from the run context and the print library).
struct SearchSettings {
    char output_drive = 'C';  // "テキストファイル出力": the drive of the default output name
    ExportWidths export_widths{7, 3, 6, 5, 3, 3, 7, 3, 6, 6, 12, 28, 1, 54, 54, 1, 1};
    // Stores changed export widths in the settings file; false when they could not be stored.
    std::function<bool(const ExportWidths&)> store_export_widths;
    // A file name as the operator types it (DOS or POSIX style) to its POSIX path.
    std::function<std::string(const std::string&)> to_path;
    // Every data file open in this run (QSO table, companion file, master file, settings file,
    // indexes, the log-list definition): an output never replaces one of them.
    ProtectedFiles open_data_files;
    // The printer and log-list outputs of L.
    LogListHooks log_list;
};

// Menu letters C, J, N, F and L, on the run's files, settings and options (the entry screen's
// form, record browser and code windows work on the same context while the screen is open).
void search_by_call(RunContext& run);
void search_by_code(RunContext& run);
void search_by_number(RunContext& run);
void compound_search(RunContext& run);
void compound_output(RunContext& run, SearchSettings& settings);

// `note_several_matches`(order, key): after a successful seek in that index (0 "CALLS",
// 1 "CODE") shows the several-matches notice when the next entry's key also begins with
// key, and leaves the index on the found entry again.
void note_several_matches(RunContext& run, int order, std::string_view key);

}  // namespace tarnik
