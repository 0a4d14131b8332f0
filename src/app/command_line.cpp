/*
 * Turns the arguments into start-up options, data paths and at most one one-shot request, in a
 * single pass from left to right. Ordinary options are written to the caller's objects as they are
 * met, so those before a bad argument have already taken effect when Usage or Refused comes back.
 * A one-shot letter ends the pass, because everything after it belongs to that request.
 */
#include "app/command_line.h"

#include "platform/text.h"

namespace tarnik {

namespace {

using platform::upper;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = upper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Number of file arguments each one-shot mode takes after its option (the argument counts of
// the modes include the program and the option itself).
bool file_count_fits(ConvertMode mode, std::size_t n) {
    // The counts are exact, so one file name too many makes the request unfit. A mode without a
    // case here falls through to false and would be ignored on the command line.
    switch (mode) {
        case ConvertMode::CreateTable:
        case ConvertMode::EmptyTable: return n == 1;
        case ConvertMode::TableToText: return n == 2 || n == 3;
        case ConvertMode::IndexToText: return n == 3;
        case ConvertMode::TextToTable: return n == 2;
    }
    return false;
}

}  // namespace

// Builds the number digit by digit: "1aF0" gives 1, 26, 431 and then 6896 (0x1AF0). Exactly four
// digits reach at most 0xFFFF, so the cast to 16 bits loses nothing.
std::optional<std::uint16_t> parse_link_segment(const std::string& value) {
    if (value.size() != 4) return std::nullopt;
    unsigned v = 0;
    for (char c : value) {
        int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return static_cast<std::uint16_t>(v);
}

CommandLineResult parse_command_line(const std::vector<std::string>& argv, StartupOptions& options, DataPaths& paths,
                                     const PathMap& map) {
    CommandLineResult result;
    bool replace_output = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // A lone "-" or a bare file name ends in the usage text; file names are accepted only
        // after a one-shot letter.
        if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
            result.outcome = CommandLineOutcome::Usage;
            return result;
        }
        const char letter = upper(arg[1]);
        const std::string value = arg.substr(2);
        const char second = arg.size() > 2 ? upper(arg[2]) : '\0';

        switch (letter) {
            case 'D':
            case 'J': {
                // D renames all the data files and J the master side only, so a -j has a lasting
                // effect only when it comes after the -d.
                DeriveResult d = derive_data_paths(paths, value, letter == 'D' ? PathSet::D : PathSet::J, map);
                if (!d.ok) {
                    result.outcome = CommandLineOutcome::Refused;
                    result.message = d.reason + ": " + d.refused_name;
                    return result;
                }
                break;
            }
            case 'V': {
                ReferenceRequest& r = options.reference_v;
                r.given = true;
                // "-v+B:\REF" gives main_memory true and the path "B:\REF". All the fields are set
                // again each time, so a later -v leaves nothing of an earlier one.
                r.main_memory = !value.empty() && value[0] == '+';
                r.path = r.main_memory ? value.substr(1) : value;
                break;
            }
            case 'W': options.reference_w = {true, value, false}; break;
            case 'E': options.reference_e = {true, value, false}; break;
            case 'Z': options.zero_slash = false; break;
            case 'P': options.reuse_last_date_time = true; break;
            case 'M': options.monochrome = true; break;
            case 'O': options.report_auto_off = true; break;
            case 'Q': options.clear_qth_after_copy = true; break;
            case 'A': options.fep_variant = true; break;
            case 'Y': replace_output = true; break;
            case 'I':
                // Four hex digits or nothing is stored (an earlier valid value stays).
                if (auto seg = parse_link_segment(value)) options.link_segment = seg;
                break;
            case 'C':
            case 'X':
            case 'T':
            case 'N':
            case 'S': {
                // A one-shot option takes every later argument as its file names. With the
                // wrong count, or an unknown second letter of -t/-n/-s, it is ignored and
                // start-up continues.
                OneShotRequest req;
                const ConvertMode mode = letter == 'C'   ? ConvertMode::CreateTable
                                         : letter == 'X' ? ConvertMode::EmptyTable
                                         : letter == 'T' ? ConvertMode::TableToText
                                         : letter == 'N' ? ConvertMode::IndexToText
                                                         : ConvertMode::TextToTable;
                req.mode = mode;
                // Only a -y already passed counts. One placed after the one-shot letter is taken
                // as a file name and upsets the count: "-c A -y" has two files where one is
                // needed, so the request is dropped.
                req.replace = replace_output;
                req.files.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
                bool variant_ok = true;
                // Only these three letters look at the second character; "-cK" is treated just
                // like "-c".
                if (letter == 'T' || letter == 'N' || letter == 'S') {
                    req.k3 = second == 'K';
                    variant_ok = second == '\0' || second == 'K';
                }
                // The outcome stays Run either way. Without a stored request the mode is empty,
                // which tells the caller to start the system.
                if (variant_ok && file_count_fits(mode, req.files.size())) result.one_shot = req;
                return result;
            }
            default:
                // B F G H K L R U, digits, "?" and every other character.
                result.outcome = CommandLineOutcome::Usage;
                return result;
        }
    }
    return result;
}

}  // namespace tarnik
