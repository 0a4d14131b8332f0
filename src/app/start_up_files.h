// Opening the data files at start-up: the settings, the master file, the QSO table, the
// companion file and the five indexes, with the questions that let the user create what is
// missing, repair what a crash left behind and rebuild what does not fit.
#pragma once

#include <string>

#include "db/index_slots.h"

namespace tarnik {

struct AppState;

enum class OpenResult {
    Opened,    // every file is open, the settings are loaded
    Declined,  // the user did not want a file created or repaired: the run ends with code 1
    InUse,     // another copy of the system holds the QSO table: the run ends with code 1
};

struct OpenOutcome {
    OpenResult result = OpenResult::Opened;
    std::string message;  // for InUse: what to print on the plain terminal (UTF-8)
    // Opened: whether every index key was checked against its record (false when the files
    // were exactly as the last clean exit left them).
    bool keys_checked = false;
};

// Opening the data files at start-up, preceded by the lock on the QSO table and, on a fresh install (no
// settings file and no master file), the offer to create both:
//  - the settings file (load mode, first half), then the master file (record length 55);
//  - the QSO table: when it does not exist the user is asked to create it (with a new
//    companion file; indexes 0 and 1 are removed to be rebuilt). A table that exists but does
//    not open (no permission, read error, damaged header) is reported, never replaced;
//  - a table whose size disagrees with its header's count (a crash before the header was
//    stored) is repaired when the user agrees; otherwise the run ends and nothing is touched;
//  - the companion file: created (and every record's link cleared) only when it does not
//    exist; the count check with its offer to force the counts to agree;
//  - the settings (second half), then index 0 to 4: an index that does not open, or that does
//    not hold each record of its table once under the record's key, is rebuilt with its
//    progress on screen. The keys are not checked when every file is exactly as the last
//    clean exit left them (app/clean_exit.h).
// A failure shows the file's name on row 11 and is thrown as FatalError (start-up then ends
// with the code).
OpenOutcome open_data_files(AppState& state);

// The entries of an open index, counted by walking it (the index is positioned at its first
// entry again afterwards). A damaged tree throws FatalError as every index walk does.
unsigned long count_index_entries(IndexSlots& slots, int slot);

}  // namespace tarnik
