/*
 * Reads default options from a text file and applies them to the same options and paths that the
 * command line fills. The bytes are first split into numbered key and value lines, then the
 * arguments are scanned to see whether the file applies at all and which reference sets it must
 * leave alone. Only then are the lines applied in file order, up to the first faulty one. This has
 * to run before parse_command_line for the command line to win.
 */
#include "app/definition_file.h"

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/home_folder.h"
#include "console/file_names.h"
#include "platform/file.h"
#include "platform/text.h"

namespace tarnik {

namespace {

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

using platform::upper;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A beginning that is part of a POSIX path and not a separator.
bool keeps_beginning(std::string_view rest) {
    // "../LOG" keeps its dots, while "..\LOG" fails both tests and loses them as separators.
    if (starts_with(rest, "./") || starts_with(rest, "../")) return true;
    if (!starts_with(rest, "/")) return false;
    const bool drive_follows = rest.size() >= 3 && is_letter(static_cast<unsigned char>(rest[1])) && rest[2] == ':';
    return !drive_follows;
}

// What the command line says before the file is applied.
struct CommandLineScan {
    bool apply = true;  // false: a one-shot mode, -? or an argument that is no option
    bool v = false, w = false, e = false;
};

// Only looks ahead and changes no options. It stops at the first argument that rules the file out,
// so the set flags matter only while apply is still true.
CommandLineScan scan_command_line(const std::vector<std::string>& argv) {
    CommandLineScan scan;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) {
            scan.apply = false;
            return scan;
        }
        switch (upper(a[1])) {
            case 'C':
            case 'N':
            case 'S':
            case 'T':
            case 'X':
            case '?': scan.apply = false; return scan;
            case 'V': scan.v = true; break;
            case 'W': scan.w = true; break;
            case 'E': scan.e = true; break;
            default: break;
        }
    }
    return scan;
}

}  // namespace

std::string definition_value(std::string_view line) {
    if (line.empty()) return {};  // no key, so no value
    std::size_t i = 1;
    while (i < line.size()) {
        // Unsigned, so that a Shift-JIS byte of 0x80 or above starts the value instead of counting
        // as a separator.
        const auto c = static_cast<unsigned char>(line[i]);
        // "=" lies above "0" in the character set and needs its own test. "D = LOG" passes over
        // blank, "=" and blank and gives "LOG".
        if (c != '=' && c >= '0') break;
        if (keeps_beginning(line.substr(i))) break;
        ++i;
    }
    std::size_t end = line.size();
    while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return std::string(line.substr(i, end - i));
}

std::vector<DefinitionLine> parse_definition_text(std::string_view bytes) {
    // The end mark is searched for first, so nothing after it can yield a line, whatever it holds.
    if (std::size_t eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::vector<DefinitionLine> lines;
    std::size_t pos = 0;
    int number = 0;
    // The limit counts stored lines, while number counts every line passed. With two comments
    // ahead of it, the first useful line is stored with number 3.
    while (pos < bytes.size() && static_cast<int>(lines.size()) < DEFINITION_MAX_LINES) {
        ++number;
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        // CR LF is taken as one line end, but two LFs in a row are two, so blank lines keep the
        // numbering in step with an editor's.
        if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;

        if (line.empty() || static_cast<unsigned char>(line[0]) < 'A') continue;  // a comment
        if (line.size() > DEFINITION_LINE_MAX) {
            // An overlong line is stored without a value, so the fault comes up in its turn, after
            // the lines before it were applied. It also uses up one of the places.
            lines.push_back({line[0], {}, number, true});
            continue;
        }
        lines.push_back({line[0], definition_value(line), number});
    }
    return lines;
}

std::string definition_file_path(const AppState& state) { return set_extension(home_stem_path(state.home), ".DEF"); }

DefinitionResult read_definition_file(AppState& state, const std::vector<std::string>& argv, const PathMap& map) {
    DefinitionResult result;
    const std::string path = definition_file_path(state);
    std::vector<std::uint8_t> bytes;
    if (platform::read_whole_file(path, bytes) != 0) return result;  // no definition file
    const std::vector<DefinitionLine> lines =
        parse_definition_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    const CommandLineScan scan = scan_command_line(argv);
    if (!scan.apply) return result;

    StartupOptions& o = state.options;
    for (const DefinitionLine& line : lines) {
        const std::string& value = line.value;
        bool ok = !line.too_long;
        if (ok) switch (upper(line.key)) {
                case 'D':
                case 'J':
                    // A later D or J overrides an earlier one here too. A refused name turns into
                    // the general fault message for the line, and the reason given by
                    // derive_data_paths is not passed on.
                    ok =
                        derive_data_paths(state.paths, value, upper(line.key) == 'D' ? PathSet::D : PathSet::J, map).ok;
                    break;
                case 'V':
                    if (!scan.v) {
                        const bool main_memory = !value.empty() && value[0] == '+';
                        o.reference_v = {true, main_memory ? value.substr(1) : value, main_memory};
                    }
                    break;
                case 'W':
                    if (!scan.w) o.reference_w = {true, value, false};
                    break;
                case 'E':
                    if (!scan.e) o.reference_e = {true, value, false};
                    break;
                case 'I':
                    if (auto seg = parse_link_segment(value)) o.link_segment = seg;
                    break;
                // These flags go one way only. The command line has no opposite options, so it
                // cannot undo what the file has set.
                case 'M': o.monochrome = true; break;
                case 'O': o.report_auto_off = true; break;
                case 'P': o.reuse_last_date_time = true; break;
                case 'Q': o.clear_qth_after_copy = true; break;
                case 'Z': o.zero_slash = false; break;
                // Letters the command line accepts but this list lacks, such as A and Y, are
                // faults here.
                default: ok = false; break;
            }
        if (!ok) {
            result.error = err::DEFINITION_FILE;
            result.message = path + " の記述ミス（" + std::to_string(line.number) + "行目）";
            return result;
        }
    }
    return result;
}

}  // namespace tarnik
