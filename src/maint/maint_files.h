// What the maintenance tasks work on: the run's open data files, where they lie, and the few
// settings values they read or change, handed in by the application as plain values and
// callbacks (the maintenance library knows nothing of the settings file's layout).
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnik::maint {

struct MaintFiles {
    DbfTable* qso = nullptr;
    CompanionFile* companion = nullptr;
    DbfTable* master = nullptr;
    IndexSlots* slots = nullptr;
    StandardIndexPaths index_paths;  // the QSO table, the master file and the five indexes
    std::string companion_path;
    IndexRebuildContext rebuild;  // work folder of the index builds, reference data release

    // The QSO table was replaced by a new file under its name (sort, QTH transfer, restore):
    // the run's lock is taken again on it.
    std::function<void()> qso_table_replaced;
    // The records from this number on were renumbered (a pack or a sort): the backup start
    // number and the last counted record of the Wkd/Cfm check are lowered to it.
    std::function<void(std::uint32_t first)> records_renumbered;
    // The Wkd/Cfm check starts over from the first QSO (item W).
    std::function<void()> counting_restarts;
    // QSO record n was changed in place (a QTH taken from the master file): the next floppy
    // backup starts from it at the latest.
    std::function<void(std::uint32_t n)> record_changed;
};

// The folder for a drive letter of the settings (work drive, backup drive, join sources).
using DriveFolder = std::function<std::string(char letter)>;

}  // namespace tarnik::maint
