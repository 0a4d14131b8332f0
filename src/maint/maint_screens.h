// The maintenance screens: the D menu with its one-shot tasks, the QSO deletion, the join
// (main-menu letter T), the date and time sort (letter S), the master maintenance and the
// backup dialog at exit. The application fills MaintContext from the run's files and settings.
#pragma once

#include "db/output_target.h"
#include "maint/maint_files.h"
#include "platform/paths.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnik::maint {

struct MaintContext {
    MaintFiles files;
    std::vector<std::uint8_t>* work_buffer = nullptr;  // the bulk buffer (10242 bytes)
    DriveFolder drive_folder;                          // a drive letter's folder
    // The files of the QSO table and the companion file that this run holds open, whatever
    // name they are reached by (join sources naming them are refused).
    ProtectedFiles open_data_files;
};

// Main-menu letter D.
void maintenance_menu(MaintContext& ctx);
// W, Q, J, G, X, O or T: the confirmation and the operation.
void maintenance_task(MaintContext& ctx, char letter);
// Item D of the menu.
void delete_qsos(MaintContext& ctx);
// Main-menu letter T.
void join_qso_data(MaintContext& ctx);
// Main-menu letter S.
void sort_by_date_time(MaintContext& ctx);
// Item M of the menu.
void master_maintenance(MaintContext& ctx);

// The backup state of settings record 4 as the dialog edits it.
struct BackupSettings {
    char drive = 'B';
    std::string batch = "10 ";  // up to 3 digits
    std::uint32_t start = 1;    // first_changed_record
};
// The dialog at exit: a backup, a restore or nothing. Returns true when the settings are to be
// written back (not after a restore).
bool backup_at_exit(MaintContext& ctx, BackupSettings& s);
// The restore itself (from the dialog).
void restore_from_backup(MaintContext& ctx, char drive);

// The index builds' message on row 20 while maintenance rebuilds an index.
IndexBuildProgress& screen_build_progress();

using platform::same_file;

}  // namespace tarnik::maint
