// The folders the settings' drive letters stand for, and what the main screen shows of the
// data. The run's open data files are a LogFiles (db/log_files.h) held in AppState::files:
//
//   FILE                 OPENED BY
//   QSO table .DBS       start-up (after the master file), open_all_files
//   companion .DBR       start-up (after the QSO table), open_all_files
//   master .MST          start-up (first of the data files), open_all_files
//   indexes .DX0-.DX4    start-up (last, rebuilt when damaged), open_all_files
//   settings .SET        start-up (read and closed again, in two halves)
#pragma once

#include <string>

#include "db/log_files.h"

namespace tarnik {

// The folder a drive letter of the settings stands for. TARNIK_DRIVE_<letter> (an absolute
// path) wins; otherwise work files go to the system's temporary folder ($TMPDIR when it is an
// absolute path, else /tmp) and output files to the home folder. The letter is taken in either
// case; a byte that is no letter gets the default.
enum class DriveRole { Work, Output };
std::string drive_folder(char letter, DriveRole role, const std::string& home);

struct AppState;
// The folder of the settings' work drive in this run.
std::string work_folder(const AppState& state);

// What the main screen shows of the data, taken from the open QSO table and the settings:
// record count, date of the last update, the station's call.
void note_data_state(AppState& state);

// The drive letter a path lies on, for messages: the letter whose TARNIK_DRIVE_<letter>
// folder holds it (the longest such folder), else C (the drive of the working folder).
char drive_letter_of(const std::string& path);

}  // namespace tarnik
