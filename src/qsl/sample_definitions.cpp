/*
 * Builds two sample definition texts from arrays of lines and puts them on disk, and can later
 * swap the station's call into the card. The card text is a function of the call, so the same
 * builder gives the file first written and, with its default argument, the reference copy that a
 * card on disk is compared with. Once a different call is in the card, it no longer equals that
 * copy, and further calls leave it as it is.
 */
#include "qsl/sample_definitions.h"

#include <vector>

#include "platform/file.h"

namespace tarnik {

namespace {

// The array must end with nullptr, the only thing that stops the loop; an empty string would still
// give a bare CR LF.
std::string with_crlf(const char* const* lines) {
    std::string out;
    for (; *lines; ++lines) {
        out += *lines;
        out += "\r\n";
    }
    return out;
}

// An existing file counts as success, so a repeated run adds only what is absent.
int write_if_missing(const std::string& path, const std::string& text) {
    if (platform::vfs().exists(path)) return 0;
    return platform::write_whole_file_atomic(path, text.data(), text.size());
}

}  // namespace

std::string sample_qsl_definition(std::string_view own_call) {
    const std::string own_line = "!\\   ^K" + std::string(own_call) + "~2^R";
    const char* const LINES[] = {
        "; Kolvo TARNIK: a sample QSL card (SAMPLE.QSL), as a station sends it.",
        "; A \";\" starts a comment; \";;\" prints one \";\". Line breaks here do not reach the",
        "; printer: ^R ends a printed line, ^F ends the card with a form feed.",
        "; ~2 prints the text before it (since the last ^K or line end) twice as large.",
        "; The first line: the print mode (1) and the mark that !J !U !P !S print.",
        "1○",
        "; The print-start correction and the left margin of the settings.",
        "!@!\\^R",
        "; Your own call sign, large at the top of the card. Menu Q puts the MY CALL of the",
        "; settings here while this file is as shipped; or write your call yourself.",
        own_line.c_str(),
        "^R",
        "; The station worked, its call sign with the portable suffix in full width.",
        "!\\   To Radio  !A^R",
        "^R",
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

int put_own_call_in_sample(const std::string& folder, const std::string& my_call) {
    std::string call = my_call;
    while (!call.empty() && call.back() == ' ') call.pop_back();
    // An all-blank call is empty by now; 12 characters still pass, 13 do not.
    if (call.empty() || call.size() > 12) return 0;
    // Only the characters of a call sign: nothing that the card's language would read.
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return 0;
    const std::string path = (folder.empty() ? std::string() : folder + "/") + SAMPLE_DEFINITION_STEM + ".QSL";
    std::vector<std::uint8_t> now;
    // A failed read also returns 0, so only a write error reaches the caller.
    if (platform::read_whole_file(path, now) != 0) return 0;
    const std::string shipped = sample_qsl_definition();
    // Length and every byte must match, so changing a sample line makes cards written with the
    // earlier text count as edited.
    if (std::string_view(reinterpret_cast<const char*>(now.data()), now.size()) != shipped) return 0;  // edited
    const std::string text = sample_qsl_definition(call);
    return platform::write_whole_file_atomic(path, text.data(), text.size());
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
    // Without a folder the path stays relative; a bare "/" would point to the root.
    const std::string base = folder.empty() ? std::string() : folder + "/";
    if (int e = write_if_missing(base + SAMPLE_DEFINITION_STEM + ".QSL", sample_qsl_definition()); e != 0) return e;
    return write_if_missing(base + SAMPLE_DEFINITION_STEM + ".CFG", sample_log_list_definition());
}

}  // namespace tarnik
