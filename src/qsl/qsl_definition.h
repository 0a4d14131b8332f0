// QSL definition files (".QSL"): one card per QSO laid out by a text the operator writes.
//
// The file is Shift-JIS text of CR LF lines (0x1A ends it). A ";" starts a comment to the end
// of the line, ";;" stands for one ";". The lines, comments removed, are joined without a
// separator: line breaks on paper come from ^R. The text begins with an optional digit (the
// default print mode, else 1) and the two-byte mark that !U !J !P !S print.
//
//   ~1 .. ~8   print the text so far enlarged (N × 10)
//   ^R         CR LF and print the text so far          ^F   print, then the form feed
//   ^K         print, back to the default mode and the character-mode command
//   ^^         a "^"                                    ^c   ESC c, raw from here
//   &Hxx       the byte of the two hex digits (00 too)
//   !C !A !c !y !t !m !d !T !u !U !J !R !F !f !M !N !n !Q !q !j !p !I !i !r !a !k !K !P !S
//   !x !D !V !@ !$ !\    fields of the QSO and of the settings
//
// A definition is outside input and is checked whole when it is loaded: a line longer than
// 254 bytes, a NUL byte, a broken double-byte character, "^" at the very end, "&H" without
// two hex digits, "!" before a letter that is no directive, ~0 or ~9, a text longer than 5120
// bytes, or text after the last ^R or ^F (which would never print) refuse the file with the
// number of the line; nothing of it is printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/companion_file.h"
#include "db/qso_record.h"
#include "platform/clock.h"
#include "print/printer.h"
#include "qsl/qsl_texts.h"

namespace tarnik {

constexpr std::size_t QSL_TEMPLATE_MAX = 5120;
constexpr std::size_t QSL_LINE_MAX = 254;
constexpr std::size_t QSL_PENDING_MAX = 255;

struct QslTemplate {
    std::string path;
    std::string text;     // the joined lines
    std::string classes;  // per byte: "1" lead, "2" trail of a double-byte character, "A" single
    int default_mode = PRINT_MODE_NORMAL;
    std::string mark = "  ";
    std::size_t start = 2;
    bool needs_comment = false;  // some line holds "!K"
};

// Why a definition was refused: the line (from 1) and a Shift-JIS text.
struct DefinitionProblem {
    int line = 0;
    std::string what;
};

// The definition from the file's bytes; false (and the problem) when it is refused.
bool parse_qsl_definition(std::string_view bytes, QslTemplate& out, DefinitionProblem& problem);

enum class QslLoad { Ok, NotFound, Refused };
QslLoad load_qsl_definition(const std::string& path, QslTemplate& out, DefinitionProblem& problem);

// What one card prints.
struct QslCardContext {
    const QsoRecord* qso = nullptr;
    const CompanionEntry* texts = nullptr;  // QTH and remarks (none: empty)
    std::uint32_t number = 0;
    const BandPrintText* band = nullptr;  // the chosen band texts (none: blanks)
    const BandTextTable* adjustments = nullptr;
    std::string comment;   // the current comment line
    bool confirm = false;  // the run confirms each QSO (!K prints)
    platform::DateTime today{};
    std::string whole_call;  // the whole call kept beside the log when the record holds a part
};

// Prints one card. The pending text between two flushes is kept within 255 bytes: a longer
// stretch is printed in parts in the current mode.
void render_qsl_template(Printer& p, const QslTemplate& t, const QslCardContext& c);

}  // namespace tarnik
