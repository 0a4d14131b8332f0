// The log's open data files for one run: the QSO table with its companion file, the master
// file, and the five standard indexes (db/index_slots.h). The application opens them at
// start-up and closes them at the exit path (and around the shell escape); every screen
// receives them as this one type.
//
//   FILE                 HELD IN
//   QSO table .DBS       LogFiles::qso
//   companion .DBR       LogFiles::companion
//   master .MST          LogFiles::master
//   indexes .DX0-.DX4    LogFiles::indexes() (its own slots unless told otherwise)
//   journal .DBW         LogFiles::journal (made or opened by the first registration)
#pragma once

#include <string>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/master_lookup.h"
#include "db/ndx_file.h"
#include "db/registration_journal.h"
#include "platform/file_lock.h"

namespace tarnik {

// The slots of the standard indexes by what they hold.
constexpr int SLOT_QSO_CALLS = 0;            // "CALLS" on the QSO table
constexpr int SLOT_QSO_CODE = 1;             // "CODE" on the QSO table
constexpr int SLOT_MASTER_CODE = 2;          // "CODE" on the master file
constexpr int SLOT_MASTER_FLG_CODE = 3;      // "FLG+CODE"
constexpr int SLOT_MASTER_FLG_HED_ERIA = 4;  // "FLG+HED+ERIA"

struct LogFiles {
    DbfTable qso;
    DbfTable master;
    CompanionFile companion;
    // Held on the QSO table for the whole run (also while the files are closed), so that a
    // second copy of the system on the same files is refused.
    platform::FileLock qso_lock;
    // The QSO table's file name: its file system's free space is shown on the entry screen.
    std::string qso_table_path;
    // The five index slots of these files; the engine's ordered moves (table_nav.h) are given
    // them. index_set may point at another set (a test's, or an import's slots of its own).
    IndexSlots own_slots;
    IndexSlots* index_set = &own_slots;
    // The registrations "at every update" go through it (db/registration_journal.h); it is
    // the QSO table's and the companion file's write barrier. Last, so that it lets go of
    // them before they are destroyed.
    RegistrationJournal journal;

    LogFiles() = default;
    // index_set points into the object itself: a copy or a move would share or lose it.
    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    IndexSlots& indexes() const { return *index_set; }

    // Each file when it is open, else null.
    DbfTable* open_qso() { return qso.is_open() ? &qso : nullptr; }
    CompanionFile* open_companion() { return companion.is_open() ? &companion : nullptr; }
    IndexFile* open_index(int slot) const {
        if (!index_set) return nullptr;
        IndexFile& x = index_set->slot[static_cast<std::size_t>(slot)];
        return x.is_open() ? &x : nullptr;
    }
    IndexFile* calls() const { return open_index(SLOT_QSO_CALLS); }
    IndexFile* code() const { return open_index(SLOT_QSO_CODE); }

    // The QSO table header's count (a table never opened counts none).
    long record_count() const { return static_cast<long>(qso.record_count()); }
    // The master file and its three indexes are all open.
    bool has_master() const {
        return master.is_open() && open_index(SLOT_MASTER_CODE) && open_index(SLOT_MASTER_FLG_CODE) &&
               open_index(SLOT_MASTER_FLG_HED_ERIA);
    }
    // The master file as the look-ups take it; only when has_master().
    MasterFiles master_files() {
        return MasterFiles{master, *open_index(SLOT_MASTER_CODE), *open_index(SLOT_MASTER_FLG_CODE),
                           *open_index(SLOT_MASTER_FLG_HED_ERIA)};
    }
};

}  // namespace tarnik
