// The one-shot conversion modes of the command line: a table written out as text (in record
// order or in the order of an index), a text file appended to a table, an empty QSO table
// created, a table emptied. Each runs once on the files named and reports how it ended; the
// caller prints the report and ends the process with its exit code.
//
// Only a table with version byte 0x1A and record length 58 is taken as a QSO table (text
// lines, K3 lines, companion texts, indexes). Any other table is converted byte for byte:
// the record data (all bytes after the deletion flag) is the line, and a line gives the
// record data.
//
// An export's output is written under a fresh name beside it and takes its name when the
// export ends (also when it was stopped: what was converted stays). It is refused when it is
// a data file of a log (one of its extensions, or a table or companion file by its header),
// a file a running system holds, or one of the files being read; an existing file is
// replaced only when the console allows it.
//
// After a QSO table was changed, the QSO indexes beside it (the table's name with ".DX0"
// and ".DX1") are rebuilt when they exist, so that they never miss records or point past
// the end; a missing one is built by the next start of the system.
#pragma once

#include "db/append_buffer.h"
#include "db/error_code.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

enum class ConvertMode {
    CreateTable,  // -c table
    EmptyTable,   // -x table
    TableToText,  // -t / -tk table textfile [start]
    IndexToText,  // -n / -nk table index textfile
    TextToTable,  // -s / -sK textfile table
};

struct ConvertRequest {
    ConvertMode mode = ConvertMode::TableToText;
    bool k3 = false;       // the K3 variant (second letter K)
    bool replace = false;  // an existing output file may be replaced without a question (-y)
    // The file names in the order of the command line (already full paths), and for -t the
    // start argument as typed (empty when absent).
    std::vector<std::string> files;
    std::string start;
};

// What a conversion sees of the terminal: ESC (or a request to stop) waiting between two
// records, the progress line and the system's messages. Texts are Shift-JIS.
class ConvertConsole {
public:
    virtual ~ConvertConsole() = default;
    virtual bool stop_requested() { return false; }
    // " ﾅﾝﾊﾞｰ 12 " or " キー表現式 [JA1ABC] " after each record (file bytes already made
    // harmless).
    virtual void progress(std::string_view /*text*/) {}
    // Whether progress() shows anything: a console that shows nothing is not given the texts
    // (they are formed for every record otherwise).
    virtual bool shows_progress() { return true; }
    // A message of the system, such as the missing companion file's.
    virtual void message(std::string_view /*text*/) {}
    // Whether the existing file an export would write may be replaced (path as named): the
    // operator said so beforehand or answers on the terminal. Without either it is refused.
    virtual bool replace_allowed(const std::string& /*path*/) { return false; }
};

enum class ConvertEnd {
    Done,        // the whole table or text file was converted
    Stopped,     // ESC or a stop request between two records; what was converted stays
    Failed,      // an error; see the outcome's fields
    Incomplete,  // every record was written out, some without the QTH and remarks that could
                 // not be read (each reported as a message)
};

// The exit code of an export that wrote every record but not every companion text.
constexpr int CONVERT_INCOMPLETE_EXIT = 3;

struct ConvertOutcome {
    ConvertEnd end = ConvertEnd::Done;
    int exit_code = 0;
    ErrorCode code = err::OK;         // the engine's code behind a failure (0 when none)
    std::string what;                 // Shift-JIS: what failed or why it stopped
    std::string path;                 // the file concerned, as named (may be empty)
    long line = 0;                    // the text line refused by an import (0 when none)
    std::uint32_t converted = 0;      // records written out or appended
    std::uint32_t without_texts = 0;  // records exported with blank texts (unreadable entries)
};

ConvertOutcome convert_run(const ConvertRequest& req, ConvertConsole& console);

// The modes one by one (convert_run picks one by the request).
ConvertOutcome convert_create_table(const std::string& table);
ConvertOutcome convert_empty_table(const std::string& table);
// start: the start argument as typed; a record number, 1 when empty, not a number or below 1.
ConvertOutcome convert_table_to_text(const std::string& table, const std::string& text, bool k3,
                                     const std::string& start, ConvertConsole& console);
// The records are read a stretch of the index at a time, in record order, taking about
// chunk_bytes of memory; a table that fits in chunk_bytes is read whole, front to back. (Each
// stretch reads the whole table again: 64 MB keeps a log of 3,000,000 QSOs to five of them.)
constexpr std::size_t INDEX_EXPORT_CHUNK_BYTES = std::size_t{64} << 20;
ConvertOutcome convert_index_to_text(const std::string& table, const std::string& index, const std::string& text,
                                     bool k3, ConvertConsole& console,
                                     std::size_t chunk_bytes = INDEX_EXPORT_CHUNK_BYTES);
// The records go to the files in batches of about batch_bytes (db/append_buffer.h): a failure
// or a kill keeps the batches written before it.
ConvertOutcome convert_text_to_table(const std::string& text, const std::string& table, bool k3,
                                     ConvertConsole& console, std::size_t batch_bytes = APPEND_BATCH_BYTES);

// The report of an outcome that did not end normally, in Shift-JIS, without the file name
// (the caller adds it in the terminal's own encoding): for example
// "12行目: 日付か時刻が範囲外です（11件追加済み）". Empty for Done.
std::string convert_outcome_text(const ConvertOutcome& o);

}  // namespace tarnik
