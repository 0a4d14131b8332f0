// tarnik_check: checks the data files of a log folder and reports what disagrees, changing
// nothing. See docs/CHECK.md.
//
//   tarnik_check [FOLDER | STEM]...      (default: the current folder)
//
// Exit code: 0 no error found (warnings may be shown), 1 errors found, 2 wrong usage.
#include "db/integrity_check.h"
#include "platform/plain_terminal.h"

#include "platform/version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: standard output when help was asked for, standard error when the
// arguments were wrong.
void usage(std::FILE* to) {
    std::fputs(
        "usage: tarnik_check [FOLDER | STEM]...\n"
        "Checks TARNIK.DBS, .DBR, .MST, .SET, .DX0-.DX4 and .DBX of each folder (or of the files\n"
        "STEM.DBS ...) and reports every disagreement. Nothing is changed.\n",
        to);
}

// A name from the command line as it is shown: no byte may steer the terminal.
std::string printable(const std::string& s) { return tarnik::platform::terminal_safe_name(s); }

// Gathers the steps before printing, so the heading appears only if at least one follows. It reads
// the report and repairs nothing itself.
void print_repairs(const tarnik::CheckReport& r) {
    std::vector<std::string> steps;
    if (r.registrations_pending)
        steps.push_back("write the " + std::to_string(r.registrations_pending) +
                        " registrations waiting in the journal to the table and the companion file");
    if (r.optimise_pending) steps.push_back("finish the interrupted optimisation of the companion file");
    if (r.qso_count_repair) steps.push_back("repair the record count of the QSO table");
    if (r.master_count_repair) steps.push_back("repair the record count of the master file");
    if (r.companion_count_repair) steps.push_back("make the companion count agree with the QSO table");
    if (r.companion_tail_repair)
        steps.push_back("blank the QTH and remarks of the records whose texts lie past the end of the companion file");
    // Bit i of the mask stands for index DXi: a mask of 18 (binary 10010) lists DX1 and DX4. Bits
    // above the fifth are not looked at.
    for (int i = 0; i < 5; ++i)
        if (r.rebuild_mask & (1u << i)) steps.push_back("rebuild index DX" + std::to_string(i));
    if (steps.empty()) return;
    std::printf("start-up of the system offers to:\n");
    for (const std::string& s : steps) std::printf("  - %s\n", s.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (tarnik::asks_for_version(argc, argv)) {
        std::printf("tarnik_check (Kolvo TARNIK) %s\n", tarnik::PROGRAM_VERSION);
        return 0;
    }
    std::vector<std::string> targets;
    for (int i = 1; i < argc; ++i) {
        // Arguments are all read before the first folder is checked, so help or a wrong option
        // ends the run with no report printed.
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        // A lone "-" is not an option and is taken as a target.
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            usage(stderr);
            return 2;
        }
        targets.emplace_back(argv[i]);
    }
    if (targets.empty()) targets.emplace_back(".");

    // Collected over all targets: errors in the first folder still give exit code 1 when the later
    // ones have none.
    bool errors = false;
    for (const std::string& t : targets) {
        const tarnik::CheckReport r = tarnik::check_data_folder(tarnik::check_paths_of(t));
        std::fputs(tarnik::check_report_text(r).c_str(), stdout);
        // Findings are errors or warnings, so the warnings are what remains: 5 findings with 2
        // errors leave 3. The subtraction is unsigned and relies on errors() never exceeding the
        // number of findings.
        const std::size_t e = r.errors(), w = r.findings.size() - e;
        print_repairs(r);
        // The line names the QSO table the target resolved to, not the argument as typed, which
        // tells several targets apart in one output.
        std::printf("%s: %u QSOs, %u master codes: %zu errors, %zu warnings\n",
                    printable(tarnik::check_paths_of(t).qso_table).c_str(), r.qso_records, r.master_records, e, w);
        // Warnings do not count here, so a folder with warnings alone leaves the exit code at 0.
        errors |= e > 0;
    }
    return errors ? 1 : 0;
}
