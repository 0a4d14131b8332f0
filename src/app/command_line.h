// The command line: each argument begins with "-" or "/", then the option letter (either
// case), then the value with no separator (-dB:\DATA\TARNIK.DBS). Arguments are taken left
// to right; a later one overrides an earlier one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data_paths.h"
#include "db/convert.h"

namespace tarnik {

// A reference data set named on the command line (loaded at start-up by the reference layer).
struct ReferenceRequest {
    bool given = false;
    std::string path;
    bool main_memory = false;  // "-v+path": keep set V in main memory
};

// Reference set bits of reference_flags.
constexpr unsigned REFERENCE_V = 2;
constexpr unsigned REFERENCE_W = 4;
constexpr unsigned REFERENCE_E = 8;

struct StartupOptions {
    bool monochrome = false;                    // -m
    bool fep_variant = false;                   // -a
    bool report_auto_off = false;               // -o
    bool reuse_last_date_time = false;          // -p
    bool clear_qth_after_copy = false;          // -q
    bool zero_slash = true;                     // cleared by -z
    unsigned reference_flags = 0;               // set when a set was actually loaded
    std::optional<std::uint16_t> link_segment;  // -i<hhhh>
    ReferenceRequest reference_v, reference_w, reference_e;
};

// The one-shot modes end the process without taking over the console.
// A one-shot conversion asked for on the command line (no mode: the system starts).
struct OneShotRequest {
    std::optional<ConvertMode> mode;
    bool k3 = false;       // the K3 variant (second letter K)
    bool replace = false;  // -y before it: an existing output file is replaced without a question
    std::vector<std::string> files;
};

enum class CommandLineOutcome {
    Run,      // start the system (or run the one-shot request, when one is set)
    Usage,    // print the usage text and end with exit code 1
    Refused,  // a name was refused (message in `message`), exit code 1
};

struct CommandLineResult {
    CommandLineOutcome outcome = CommandLineOutcome::Run;
    OneShotRequest one_shot;
    std::string message;  // for Refused: what was wrong, in English
};

// Processes argv (argv[0] is the program) into options and paths. The paths already hold the
// defaults (derived from the home folder); -d and -j change them.
CommandLineResult parse_command_line(const std::vector<std::string>& argv, StartupOptions& options, DataPaths& paths,
                                     const PathMap& map);

// Four hexadecimal digits, either case; anything else gives nothing.
std::optional<std::uint16_t> parse_link_segment(const std::string& value);

}  // namespace tarnik
