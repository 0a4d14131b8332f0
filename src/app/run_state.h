// The data files of one run, open from start-up to the exit path (and closed and opened again
// around the shell escape and after a fatal error that the user chose to survive), and the
// folders the settings' drive letters stand for.
//
//   FILE                 HELD IN                    OPENED BY
//   QSO table .DBS       DataFiles::qso             start-up steps 12-13, open_all_files
//   companion .DBR       DataFiles::companion       start-up step 14, open_all_files
//   master .MST          DataFiles::master          start-up step 11, open_all_files
//   indexes .DX0-.DX4    index_slots() (db)         start-up step 18, open_all_files
//   settings .SET        settings() (closed again)  start-up steps 10 and 17
#pragma once

#include <string>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/master_record.h"
#include "platform/file_lock.h"

namespace tarnik {

struct DataFiles {
    DbfTable qso;
    DbfTable master;
    CompanionFile companion;
    // Held on the QSO table for the whole run (also while the files are closed), so that a
    // second copy of the system on the same files is refused.
    platform::FileLock qso_lock;

    // The five index slots (one run-wide set, shared with the engine).
    IndexSlots& indexes() const { return index_slots(); }
};

// The folder a drive letter of the settings stands for. TARNIK_DRIVE_<letter> (an absolute
// path) wins; otherwise work files go to the system's temporary folder ($TMPDIR when it is an
// absolute path, else /tmp) and output files to the home folder. The letter is taken in either
// case; a byte that is no letter gets the default.
enum class DriveRole { Work, Output };
std::string drive_folder(char letter, DriveRole role, const std::string& home);

struct AppState;
// The folders of the settings' work drive and output drive in this run.
std::string work_folder(const AppState& state);
std::string output_folder(const AppState& state);

// What the main screen shows of the data, taken from the open QSO table and the settings:
// record count, date of the last update, the station's call.
void note_data_state(AppState& state);

// The drive letter a path lies on, for messages: the letter whose TARNIK_DRIVE_<letter>
// folder holds it (the longest such folder), else C (the drive of the working folder).
char drive_letter_of(const std::string& path);

}  // namespace tarnik
