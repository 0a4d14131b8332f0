// The definition file HOME/TARNIK.DEF: default options, one per line, applied before the
// command line (which therefore wins).
//
// Plain text; lines end with CR LF (a lone LF or CR ends a line too), a 0x1A byte ends the
// file. A line that starts with a byte at or above "A" is a useful line: its first byte is the
// option letter (either case), then come separators ("=" and every byte below "0"), then the
// value, the rest of the line. Other lines (blank, digit, ";", "#", empty) are comments. At
// most DEFINITION_MAX_LINES useful lines are taken.
//
// Two rules differ from the DOS reader, whose file names never began with "/" or ".":
//  - A value that begins with "/", "./" or "../" keeps that beginning (a POSIX path), except
//    "/" followed by a drive letter and ":" ("D/C:\LOG" is still C:\LOG). "..\LOG" loses its
//    dots as before and becomes "\LOG".
//  - A useful line longer than DEFINITION_LINE_MAX bytes is a fault of the file, reported with
//    its line number (DOS read it in pieces, and the tail became a line of its own); a long
//    comment is still a comment. Trailing blanks and tabs of a value are dropped, as DOS
//    ignored them in file names.
//  - A UTF-8 byte-order mark at the start of the file (as some editors write it) is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/data_paths.h"
#include "db/error_code.h"

namespace tarnik {

struct AppState;

constexpr std::size_t DEFINITION_LINE_MAX = 80;  // the line buffer of 81 bytes
constexpr int DEFINITION_MAX_LINES = 10;

struct DefinitionLine {
    char key = 0;       // as written (not folded)
    std::string value;  // separators skipped
    int number = 0;     // the line's number in the file (1 for the first)
    bool too_long = false;
};

// The useful lines of a definition file's bytes, in file order.
std::vector<DefinitionLine> parse_definition_text(std::string_view bytes);

// The value of a useful line: what follows the key after the separators (empty for an empty
// line).
std::string definition_value(std::string_view line);

// The name of the definition file: the home stem with ".DEF".
std::string definition_file_path(const AppState& state);

struct DefinitionResult {
    ErrorCode error = err::OK;  // DEFINITION_FILE: a line with an unlisted key (or a bad name)
    std::string message;        // "%s の記述ミス（%d行目）" with the file's full path (Shift-JIS)
};

// Reads the definition file (none: nothing happens) and applies its lines to the options and
// paths, unless the command line names a one-shot mode or -?, or holds an argument that is no
// option (its usage text follows). A set V, W or E named on the command line is not taken from
// the file. The lines before a faulty one have taken effect when the error comes back.
DefinitionResult read_definition_file(AppState& state, const std::vector<std::string>& argv, const PathMap& map);

}  // namespace tarnik
