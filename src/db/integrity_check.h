// The integrity checker of a data folder: reads the QSO table, its companion file, the master
// file, the settings file and the five standard indexes as bytes (streaming, in bounded
// memory) and reports every way in
// which they disagree with their layouts or with each other. It changes nothing: every file is
// opened read-only, and the engine's own open paths (which may repair) are not used.
//
// What is checked:
//   tables      version byte, header and descriptors, record length of the QSO table (58) and
//               of the master file (55), the record count against the file size, the
//               end-of-file byte, the deletion flags
//   companion   its header, its entry count against the QSO table's record count, and every
//               record's OFS: 0 or an entry that lies whole inside the file with lengths of
//               at most 28 / 54 / 54, no two records sharing one entry
//   indexes     header page, every page of the tree (entry counts, child pointers, leaves at
//               one depth, no page reached twice, keys in order, each separator equal to the
//               largest key below it), pages beyond the header's page count, and every entry
//               against the table: each record exactly once, with the key built from it
//   extension   the extension table's layout, and rows whose QSO is gone (harmless: a warning)
//   journal     registrations waiting in the registration journal (a warning: the files are
//               checked as the replay at the next start will leave them)
// Besides the findings the report says which repairs of start-up make the files agree again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnik {

enum class CheckSeverity {
    Error,    // the files disagree: data may be wrong, lost or unreachable
    Warning,  // not what the engine writes, but nothing is lost (for example a missing
              // end-of-file byte after appends that were not committed)
};

struct CheckFinding {
    CheckSeverity severity = CheckSeverity::Error;
    std::string file;  // the path as given (non-printing bytes shown as "?")
    std::string what;  // plain ASCII
};

// The files of one data folder; an empty name is not checked.
struct CheckPaths {
    std::string qso_table;             // .DBS
    std::string companion;             // .DBR
    std::string master;                // .MST
    std::string settings;              // .SET
    std::array<std::string, 5> index;  // .DX0 - .DX4
    std::string extension;             // .DBX, the extension table (a log without it is fine)
};

// The paths of a stem: "dir/TARNIK" (an extension, if any, is dropped) gives dir/TARNIK.DBS
// and the others. A folder gives its TARNIK files.
CheckPaths check_paths_of(const std::string& folder_or_stem);

struct CheckReport {
    std::vector<CheckFinding> findings;
    // The repairs that start-up offers and that would make the files agree:
    bool qso_count_repair = false;        // dbf_repair_count of the QSO table
    bool master_count_repair = false;     // dbf_repair_count of the master file
    bool companion_count_repair = false;  // the companion takes the QSO table's count
    bool companion_tail_repair = false;   // records whose entry lies past the end get blank texts
    unsigned rebuild_mask = 0;            // standard index slots to rebuild (bit i: slot i)
    bool optimise_pending = false;        // a companion optimisation journal waits (companion_recover)
    // Registrations waiting in the log's journal (db/registration_journal.h): the files are
    // then checked as start-up's replay of them will leave them, and nothing is changed.
    std::uint32_t registrations_pending = 0;
    // What was read.
    std::uint32_t qso_records = 0;
    std::uint32_t master_records = 0;

    bool clean() const { return findings.empty(); }
    std::size_t errors() const;
    void add(CheckSeverity s, const std::string& file, const std::string& what);
};

// What the checker holds in memory at most, whatever the size of the log (the files are read
// in blocks and through page caches of a few MB besides): a larger log takes more passes.
struct CheckLimits {
    std::size_t entry_memory = std::size_t{4} << 20;       // an index's entries sorted per walk
    std::uint64_t offset_window = std::uint64_t{1} << 27;  // companion offsets per pass (16 MB bitmap at most)
    std::uint32_t window = 8192;                           // records compared at a time (at most 65536)
};

CheckReport check_data_folder(const CheckPaths& paths, const CheckLimits& limits = {});

// The findings as lines of text, ready for a terminal (ASCII only).
std::string check_report_text(const CheckReport& r);

}  // namespace tarnik
