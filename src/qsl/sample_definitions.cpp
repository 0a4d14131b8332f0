#include "qsl/sample_definitions.h"

#include "platform/file.h"

namespace tarnik {

namespace {

std::string with_crlf(const char* const* lines) {
    std::string out;
    for (; *lines; ++lines) {
        out += *lines;
        out += "\r\n";
    }
    return out;
}

int write_if_missing(const std::string& path, const std::string& text) {
    if (platform::vfs().exists(path)) return 0;
    return platform::write_whole_file_atomic(path, text.data(), text.size());
}

}  // namespace

std::string sample_qsl_definition() {
    static const char* const LINES[] = {
        "; Kolvo TARNIK: a sample QSL card (SAMPLE.QSL).",
        "; A \";\" starts a comment; \";;\" prints one \";\". Line breaks here do not reach the",
        "; printer: ^R ends a printed line, ^F ends the card with a form feed.",
        "; The first line: the print mode (1) and the mark that !J !U !P !S print.",
        "1○",
        "; The print-start correction and the left margin of the settings.",
        "!@!\\^R",
        "; The call sign twice as large: ~2 prints the text before it enlarged.",
        "!\\   ^KTo Radio  !A~2^R",
        "^K^R",
        "!\\   Date  !d-!m-!y    Time  !T !u^R",
        "!\\   MHz   !F          Mode  !M    RST  !R^R",
        "^R",
        "; The three lines of band texts (rig, antenna ...) of the QSO's band.",
        "!\\   !r^R",
        "!\\   !a^R",
        "!\\   !k^R",
        "^R",
        "; The comment line, in runs that confirm each QSO.",
        "!\\   !K^R",
        "!\\   PSE QSL !P    TNX QSL !S    73!^R",
        "^F",
        nullptr};
    return with_crlf(LINES);
}

std::string sample_log_list_definition() {
    static const char* const LINES[] = {
        "; Kolvo TARNIK: a sample log list (SAMPLE.CFG).",
        "; The format line: print mode 1, no page prefix.",
        "1",
        "Kolvo TARNIK  log list  !D !T",
        "No.    CALL       DATE     TIME   HIS MHz     MODE CODE   GL     NAME       QSL",
        "; One line of 79 characters a QSO; !g is the grid locator (menu G lists in its order).",
        "B",
        "!n !c !d !t !h !F !M  !j !g !N10 !q!s!r",
        "E",
        "  ----",
        nullptr};
    return with_crlf(LINES);
}

int write_sample_definitions(const std::string& folder) {
    const std::string base = folder.empty() ? std::string() : folder + "/";
    if (int e = write_if_missing(base + SAMPLE_DEFINITION_STEM + ".QSL", sample_qsl_definition()); e != 0) return e;
    return write_if_missing(base + SAMPLE_DEFINITION_STEM + ".CFG", sample_log_list_definition());
}

}  // namespace tarnik
