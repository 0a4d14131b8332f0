/*
 * Turns a paper name into a sheet size, margin and label grid. choose_paper finds the name, in the
 * environment first and then in the printer file, and hands it to parse_paper, which lower-cases
 * and trims it before matching. The result starts as continuous paper and is overwritten only by a
 * name that was understood, so a failure still leaves a usable paper.
 */
#include "print/paper.h"

#include <cstdlib>
#include <vector>

#include "platform/file.h"
#include "platform/printer_sink.h"

namespace tarnik {

namespace {

constexpr double MM_PER_INCH = 25.4;
// Most office printers cannot print within about 5 mm of the edges.
constexpr double CUT_SHEET_MARGIN_IN = 5.0 / MM_PER_INCH;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The carriage return is dropped too, so a line ending in CR LF still matches its paper name.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\r' || out.back() == '\n' || out.back() == '\t'))
        out.pop_back();
    while (!out.empty() && (out.front() == ' ' || out.front() == '\t')) out.erase(0, 1);
    return out;
}

// Leaves out.name to the caller; an unknown name changes nothing in out.
bool sheet(const std::string& name, Paper& out) {
    if (name == "a4") {
        out.width_in = 210 / MM_PER_INCH;
        out.height_in = 297 / MM_PER_INCH;
    } else if (name == "letter") {
        out.width_in = 8.5;
        out.height_in = 11.0;
    } else if (name == "postcard") {
        out.width_in = 100 / MM_PER_INCH;
        out.height_in = 148 / MM_PER_INCH;
    } else {
        return false;
    }
    out.margin_in = CUT_SHEET_MARGIN_IN;
    return true;
}

// "2x5" into 2 and 5, each 1 to 10.
bool grid(std::string_view text, int& across, int& down) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](std::string_view d, int& v) {
        v = 0;
        for (char c : d) {
            // Testing v before the next digit keeps a long number from overflowing: "100" ends as
            // 100 and fails the range below, "1000" stops at its fourth digit.
            if (c < '0' || c > '9' || v > 10) return false;
            v = v * 10 + (c - '0');
        }
        return v >= 1 && v <= 10;
    };
    return number(text.substr(0, x), across) && number(text.substr(x + 1), down);
}

}  // namespace

bool parse_paper(std::string_view text, Paper& out) {
    const std::string name = lower(text);
    Paper p;
    if (name == "continuous") {
        out = p;
        return true;
    }
    if (sheet(name, p)) {
        p.name = name;
        out = p;
        return true;
    }
    constexpr std::string_view LABELS = "labels:";
    if (name.compare(0, LABELS.size(), LABELS) != 0) return false;
    std::string_view rest = std::string_view(name).substr(LABELS.size());
    std::string size = "a4";
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        size = std::string(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
    }
    // A grid of postcards is refused although sheet knows the size. "labels:1x1" passes, but
    // cells() is then false and it prints as a plain cut sheet.
    if (size == "postcard" || !sheet(size, p) || !grid(rest, p.across, p.down)) return false;
    p.name = name;
    out = p;
    return true;
}

Paper choose_paper(const std::string& home, std::string* error) {
    Paper paper;
    // A non-empty variable settles the choice: the printer file is not read even when the value
    // names no paper.
    if (const char* env = std::getenv(PAPER_ENV); env && *env) {
        if (!parse_paper(env, paper) && error) *error = std::string(PAPER_ENV) + " names no paper";
        return paper;
    }
    std::vector<std::uint8_t> bytes;
    const std::string file = home + "/" + platform::PRINTER_CHOICE_FILE;
    if (platform::read_whole_file(platform::vfs().resolve(file), bytes) != 0) return paper;
    const std::string text(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = lower(std::string_view(text).substr(at, end - at));
        // The first "paper:" line decides, understood or not. Blanks after the colon are trimmed
        // by parse_paper.
        if (line.compare(0, 6, "paper:") == 0) {
            if (!parse_paper(std::string_view(line).substr(6), paper) && error) *error = file + " names no paper";
            return paper;
        }
        at = end + 1;
    }
    return paper;
}

}  // namespace tarnik
