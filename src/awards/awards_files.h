// What the award screens work on: the run's open tables and indexes, handed over by the main
// menu's glue, and the few settings values they read or store (the glue reads them from the
// settings and writes them back).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/ndx_file.h"
#include "db/whole_calls.h"
#include "print/print_settings.h"

namespace tarnik {

struct AwardsFiles {
    DbfTable* qso = nullptr;
    CompanionFile* companion = nullptr;  // the QSO texts of the log lists (none: empty texts)
    IndexFile* calls = nullptr;          // QSO table "CALLS"
    IndexFile* code = nullptr;           // QSO table "CODE"
    DbfTable* master = nullptr;
    IndexFile* master_code = nullptr;      // master "CODE"
    IndexFile* master_flg_code = nullptr;  // master "FLG+CODE"
    // The slot of the master "FLG+HED+ERIA" index, which the locator index borrows, and the
    // file it is reopened from.
    IndexSlots* slots = nullptr;
    int borrowed_slot = 4;
    std::string master_flg_hed_eria_path;
    std::string qso_table_path;
    // The whole calls kept beside the log for QSOs whose record holds only a part of the call,
    // which the lists give (none: the records' calls).
    const WholeCalls* whole_calls = nullptr;
};

struct AwardsSettings {
    // The number of the last QSO taken into the marks, as its 6-character text ("%-6ld").
    std::string last_counted_record = "1     ";
    // Keeps the new text in memory and in the settings file.
    std::function<void(const std::string&)> store_last_counted;
    std::string main_band = "7   ";  // 4 characters
    std::string mode = "   ";        // 3 characters
    std::string area1_prefix_list = std::string(128, ' ');
    char output_drive = 'C';  // the drive letter of text output files
    int left_margin = 0;
    int print_lines = 60;
    // The folder of the settings file (the locator index lies there) and of work files.
    std::string settings_folder;
    std::string work_folder;
    // A typed output path ("C:LOGLST.TXT", "/tmp/x.txt") as a file name of this machine.
    std::function<std::string(const std::string&)> output_path;
    // Commits the QSO table, its companion file and indexes (before the locator index is built).
    std::function<void()> commit_qso_files;
    // The reference data's indexes are closed while menu G runs.
    std::function<void()> release_reference_indexes;
    std::function<void()> reopen_reference_indexes;
    // The printer, the log-list definition and the files no list may replace.
    PrintSettings print;
};

}  // namespace tarnik
