// The floppy backup of the log and its restore. A backup file k ("BAK0001.TXT" onwards, in
// the folder the backup drive stands for) holds the QSOs 6000 x (k - 1) + 1 to 6000 x k, QSO n
// at byte ((n - 1) mod 6000) x 202, as the 200-character text line and CR LF.
//
// Every batch is written, synced and its folder synced before the next disk is asked for. The
// restore checks each file whole before it uses it and builds the restored log under
// temporary names beside the log ("<table>.rs~", "<companion>.rs~"); it takes the log's place
// only when complete:
//   1. both temporaries complete and durable;
//   2. "<table>.rs~" renamed to "<table>.rs$": from here on the restore is finished by
//      restore_recover at the next start, whatever happens;
//   3. "<companion>.rs~" renamed over the companion file, "<table>.rs$" over the table.
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "maint/maint_files.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnik::maint {

constexpr std::uint32_t BACKUP_LINES_PER_FILE = 6000;
constexpr std::size_t BACKUP_LINE_LENGTH = 202;
constexpr std::uint32_t BACKUP_BATCH_MAX = 200;

// "BAK%04d.TXT" in the folder.
std::string backup_file_name(const std::string& folder, std::uint32_t k);
// "BAKEXT.DBX" in the folder: a copy of the log's extension table, written after the QSOs of
// every backup that wrote some (when the log has one), read by the restore.
std::string backup_extension_name(const std::string& folder);
// The 202-byte line of QSO n (its text line with the companion texts, CR LF).
ErrorCode backup_line(DbfTable& t, CompanionFile& comp, std::uint32_t n, char* out);

// What the backup asks the operator and shows. Absent callbacks: go on.
struct BackupDialogue {
    // Disk k is wanted (the file named): false when the operator gives up (ESC).
    std::function<bool(std::uint32_t k, const std::string& file)> insert_disk;
    // The file on the disk is newer than the log: true to go on.
    std::function<bool()> disk_newer;
    // The disk's folder or file cannot be opened or created: true to try again.
    std::function<bool(const std::string& file)> retry;
    // Polled before each QSO: true drops the batch being formed and ends the backup.
    std::function<bool()> interrupted;
    std::function<void(std::uint32_t n)> progress;
    std::function<void()> writing;                           // "バックアップ中"
    std::function<void(const std::string& file)> disk_full;  // a short write into the file
};

struct BackupOutcome {
    bool wrote = false;
    bool complete = false;         // ran to the end of the table
    std::uint32_t next_start = 0;  // the start number to keep (the old one unless a batch was written)
};

// Backs up QSOs from start (1..count) in batches of batch (1-200). log_time: the later of the
// table's and the companion file's modification times (seconds), 0 when unknown.
BackupOutcome backup_log(DbfTable& t, CompanionFile& comp, const std::string& folder, std::uint32_t start,
                         std::uint32_t batch, std::int64_t log_time, const BackupDialogue& d);

// The modification time of a file in seconds, 0 when it cannot be found out.
std::int64_t file_mtime(const std::string& path);

// Builds a restored log from backup files, one disk at a time.
class RestoreBuild {
public:
    RestoreBuild() = default;
    ~RestoreBuild();
    RestoreBuild(const RestoreBuild&) = delete;
    RestoreBuild& operator=(const RestoreBuild&) = delete;

    // Creates the empty temporaries beside the log. WORK_CREATE / DB_WRITE.
    ErrorCode begin(const std::string& qso_path, const std::string& companion_path);
    enum class FileResult { Added, CannotOpen, Damaged, OutOfSequence, WriteFailed };
    // Checks the whole file first (size a multiple of 202, at most 6000 lines, each ending in
    // CR LF with a valid date and time, the file following on the ones before without a gap),
    // then appends its QSOs. Nothing is appended from a file that fails a check.
    FileResult add_file(const std::string& path, std::uint32_t k);
    std::uint32_t record_count() const { return table_.record_count(); }
    // Puts the restored log in place of f's QSO table and companion file and reopens them;
    // the QSO indexes are rebuilt. On failure before the commit point the log is untouched.
    ErrorCode finish(MaintFiles& f);
    void abandon();

private:
    DbfTable table_;
    CompanionFile comp_;
    std::string qso_path_, comp_path_;
    std::uint32_t files_ = 0;
    bool last_full_ = true;
    std::string extension_source_;  // the set's extension table, beside its last file
};

// Start-up, before the QSO table and the companion file are opened: finishes a restore that
// passed its commit point and removes the temporaries of one that did not.
ErrorCode restore_recover(const std::string& qso_path, const std::string& companion_path);

}  // namespace tarnik::maint
