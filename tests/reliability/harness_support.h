// Shared pieces of the reliability tests: a small data folder in the fault-injecting file
// system, the program's start-up on it after a crash, and the log's content as an operator
// sees it (so that "before" and "after" an operation can be compared whatever offsets and
// header dates the files carry).
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/integrity_check.h"
#include "db/log_files.h"
#include "db/ndx_file.h"
#include "entry/entry_state.h"
#include "maint/maint_files.h"
#include "platform/fault_vfs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnik::harness {

// The data folder of the in-memory file system ("/log/TARNIK.*").
CheckPaths log_paths(const std::string& folder = "/log");

// A QSO table of n synthetic QSOs with its companion file, a master file of m codes, the
// five indexes and a settings file, all written through the Vfs in force.
void make_log(const std::string& folder, std::size_t n, std::size_t m, std::uint64_t seed);

// One QSO as the operator sees it: the record without its offset, and its three texts.
struct LoggedQso {
    std::string data;  // 57 bytes with OFS zeroed, deletion flag in front
    std::string texts;
    std::string extension;  // its row of the extension table, as text ("" for none)
    bool operator==(const LoggedQso&) const = default;
};
struct LogContent {
    std::vector<LoggedQso> qsos;
    std::vector<std::string> master;  // whole master records
    bool operator==(const LogContent&) const = default;
};
// Read through the engine, read-only; throws std::runtime_error when a file cannot be read.
LogContent read_content(const CheckPaths& p);

// The program's start-up on the folder after a crash (open_data_files on a headless console,
// every question it asks answered "y": an interrupted pack or companion optimisation is
// finished, a count that disagrees with its file is repaired, the companion count forced to
// the table's, every index that does not fit rebuilt), then the run's exit path. Returns the
// checker's report afterwards, with an error added when start-up did not open the files.
CheckReport start_up_repair(const CheckPaths& p);

// The open files of a running session.
struct Session {
    IndexSlots slots;
    LogFiles files;
    DbfTable& qso = files.qso;
    CompanionFile& comp = files.companion;
    DbfTable& master = files.master;
    std::array<IndexFile, 5>& index = slots.slot;

    Session() { files.index_set = &slots; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void open(const CheckPaths& p);  // throws std::runtime_error
    // Everything closed as the exit path does (errors ignored).
    void close();
    // The files as the entry screen holds them (for store_new_qso).
    LogFiles& entry_files() { return files; }
};

// The maintenance tasks take the run's index slots: the session's indexes are handed over to a
// set of slots for the operation and taken back after it (also when it throws).
ErrorCode with_maint_files(Session& s, const CheckPaths& p, const std::function<ErrorCode(maint::MaintFiles&)>& op);

// Commits every file of the session in the order that keeps them consistent on disk.
void commit_session(Session& s);

// The I/O codes an injected failure may surface as.
bool is_io_code(ErrorCode c);

// A kill at a chosen moment of an operation on the real disk: op runs in a child process
// whose file system sends the child SIGKILL just before its kill_at-th change to the files
// (a creation, write, truncate, sync, rename, removal or folder sync), so that the kill lands
// inside the operation by construction. kill_at 0: never; the child then reports how many
// changes the whole operation made. op returns the child's exit code (0: done).
struct KilledRun {
    bool killed = false;
    int exit_code = -1;    // when not killed
    unsigned changes = 0;  // when not killed
};
KilledRun run_killed_at(unsigned kill_at, const std::function<int()>& op);

// The files of a folder (not its subfolders), to put a folder back as it was.
using FolderImage = std::map<std::string, std::string>;
FolderImage folder_image(const std::string& dir);
void put_folder_image(const std::string& dir, const FolderImage& image);

// Start-up on the folder after a crash, in a child process that must reach the end of it
// within the time limit; the checker's report, with an error when it did not.
CheckReport start_up_repair_within(const CheckPaths& p, unsigned seconds);

}  // namespace tarnik::harness
