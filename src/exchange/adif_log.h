// ADIF export of a log and import into a log: what tarnik_adif runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exchange/adif_files.h"
#include "exchange/qso_adif.h"
#include "db/extension_table.h"

namespace tarnik::adif {

// The files of one log, from its QSO table's name: STEM.DBS, STEM.DBR, STEM.DX0 (CALLS),
// STEM.DX1 (CODE), STEM.MST, STEM.SET and the extension table STEM.DBX (existing names found
// whatever their case).
struct LogPaths {
    std::string table, companion, calls, code, master, settings, extension;
};
// A table name, a stem without extension or a folder (its TARNIK.DBS).
LogPaths log_paths(const std::string& given);

struct ExportSummary {
    std::uint64_t exported = 0;
    std::uint64_t deleted_skipped = 0;
    std::vector<std::uint32_t> unreadable_texts;  // records whose companion entry could not be read
    std::vector<std::uint32_t> impossible_dates;  // records whose date or time does not exist (first 100)
    ExportNotes notes;
    // An export for a service (--for):
    std::uint64_t already_uploaded = 0;             // QSOs the extension table marks as sent to it
    std::vector<std::uint32_t> refused_by_service;  // records the service would refuse (first 100)
    std::uint64_t refused_count = 0;
    std::uint64_t marked = 0;  // QSOs now marked as uploaded (--mark)
    std::string mark_error;    // why the marks could not be stored (the file is complete)
};

// An export for one service: only the QSOs not yet uploaded to it, in the fields it requires,
// and (mark) the QSOs written marked as uploaded once the file is complete.
struct ServiceExport {
    Service service = Service::Lotw;
    bool mark = false;
};

// Records from..to (0: to the last) of the log into an ADI or ADX file (by the output's
// extension), with what the extension table keeps of each. The output is never a file of the
// log, of any other log or of a running system; an existing file is replaced only when
// replace_allowed says yes (without it, never). The file is written beside and renamed in.
// for_service: only the QSOs not yet uploaded to that service, in its fields. True, or a
// message (Japanese) in error.
bool export_log(const LogPaths& log, const std::string& out, std::uint32_t from, std::uint32_t to,
                ExportSummary& summary, std::string& error,
                const std::function<bool(const std::string&)>& replace_allowed = {},
                const ServiceExport* for_service = nullptr);

struct ImportSummary {
    std::uint64_t read = 0, imported = 0, duplicates = 0, refused = 0;
    std::uint64_t merged = 0;           // QSOs of the log given a duplicate's service state or card mark
    std::vector<std::string> refusals;  // "記録 N: why", the first 100
    std::map<std::string, std::uint64_t> refusal_counts;  // why -> how many
    std::string rejects_file;                             // where the refused records were written ("" when none)
    std::string rejects_error;                            // why that file could not be written
    ImportNotes notes;
    bool utc = false;  // the log's time zone
};

// Appends the records of an ADI or ADX file to the log in durable batches (the companion
// texts first; the two QSO indexes removed before the first batch and built at the end).
// Duplicates of a QSO in the log or earlier in the file (same call sign, band and mode,
// times at most two minutes apart) are skipped; the service state and card mark a duplicate
// carries go to the QSO it duplicates (exchange/adif_merge.h). The zone of the stored times is the log's
// settings file's (JST when there is none). Refused records go to the rejects file beside the
// input (rejects_path). False and a message when the log cannot be used.
bool import_log(const std::string& in, const LogPaths& log, ImportSummary& summary, std::string& error);

}  // namespace tarnik::adif
