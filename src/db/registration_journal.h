// The registration journal: one wait for the disk per QSO registered "at every update".
//
// A registration first writes one entry to a small file of the system's own beside the log
// (the QSO table's name with ".DBW": TARNIK.DBW beside TARNIK.DBS) and waits for that one
// write (fdatasync: the file was made at its full length and synced when it was created, so
// the wait writes no metadata). The companion entry, the record and both headers then follow
// unsynced. After a crash the start replays the entries onto the table and the companion file
// before any other check, so a registered QSO is there with its texts, or, when its entry
// never became durable, the log is as it was before it.
//
// A checkpoint makes the files durable (the companion file, then the table) and then marks the
// journal empty: at a clean close, when the journal is full, and before any other write,
// commit, pack or close of either file (the journal is the files' WriteBarrier), so nothing
// overtakes a registration the journal holds.
//
// File layout (little-endian), in 512-byte blocks that each lie within one disk sector:
//   block 0     header: "TKREGJ01", epoch (4), the length (2) and bytes of the table's name
//               (its last part in capitals: only that table's replay takes the entries; the
//               master file of the same stem never does), zero, CRC-32 of bytes 0-507 at 508
//   block 1+k   entry k (k = 0 .. REGISTRATION_JOURNAL_SLOTS - 1):
//     0    4   "TKRE"
//     4    4   epoch (the header's: entries of an earlier epoch are stale)
//     8    4   sequence number k + 1
//     12   4   record number n of the new QSO
//     16   4   CRC-32 of record n - 1 as it stands in the table (0 when n = 1)
//     20   4   companion offset of the texts (0: none)
//     24   4   the companion file's size before them
//     28   2   the texts' length c (0 - 139)
//     30   2   the record length L
//     32   12  the table header's first 12 bytes after the registration
//     44   8   the companion header's first 8 bytes after it
//     52   L   the record (deletion flag first), then c bytes of texts
//     508  4   CRC-32 of bytes 0 - 507
// Marking the journal empty writes a header with the next epoch.
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/qso_record.h"
#include "db/write_barrier.h"
#include "platform/file.h"

#include <cstdint>
#include <string>

namespace tarnik {

constexpr std::size_t REGISTRATION_JOURNAL_BLOCK = 512;
constexpr std::uint32_t REGISTRATION_JOURNAL_SLOTS = 256;

// The journal of the log whose QSO table is `qso_table`.
std::string registration_journal_path(const std::string& qso_table);

class RegistrationJournal final : public WriteBarrier {
public:
    RegistrationJournal() = default;
    ~RegistrationJournal();
    RegistrationJournal(const RegistrationJournal&) = delete;
    RegistrationJournal& operator=(const RegistrationJournal&) = delete;

    // Appends a contact as qso_append_contact does (rec.ofs set), durable after one wait for
    // the disk. `journaled` tells whether the journal took it; when it cannot (a journal that
    // cannot be made, or that holds entries no start has replayed, or a record too long for
    // an entry) nothing is written and the caller stores the contact the old way. Errors of
    // the journal's write or of the files' writes are returned (the caller ends the run).
    ErrorCode append(DbfTable& qso, CompanionFile& comp, QsoRecord& rec, const CompanionEntry& texts, bool& journaled);
    // Syncs the companion file, then the table, then marks the journal empty. OK when nothing
    // is pending.
    ErrorCode checkpoint();
    ErrorCode before_write() override;
    // The table or the companion file was closed: the journal closes its file too (a
    // checkpoint came first, through before_write) and binds again at the next registration.
    void closed() override;
    std::uint32_t pending() const { return pending_; }
    // Closes the journal file (after a checkpoint when entries are pending) and lets go of the
    // files; when the checkpoint fails, its code, and nothing is let go.
    ErrorCode close();

private:
    ErrorCode open_for(DbfTable& qso, CompanionFile& comp);
    void bind(DbfTable& qso, CompanionFile& comp);

    platform::File file_;
    std::string path_;
    std::string key_;  // the table's name in the header
    DbfTable* qso_ = nullptr;
    CompanionFile* comp_ = nullptr;
    std::uint32_t epoch_ = 0;
    std::uint32_t pending_ = 0;
    std::uint32_t last_crc_ = 0;    // CRC-32 of the table's last record (0 for an empty table)
    std::uint32_t last_count_ = 0;  // the record count last_crc_ belongs to
    bool have_last_ = false;
    bool unusable_ = false;  // stored the old way for the rest of the run
    bool busy_ = false;      // the journal's own writes pass the barrier
};

// What replaying a journal did.
struct JournalReplay {
    std::uint32_t applied = 0;  // entries written to the files
    // Entries left unwritten because the files are not the ones they were made for (a table
    // or companion file replaced, or changed by another program): nothing of them is written.
    std::uint32_t refused = 0;
};

// The valid entries waiting in a log's journal (0 when there is none or it cannot be read).
std::uint32_t registration_journal_pending(const std::string& qso_table);

// Start-up, before any other check of the files: writes the journal's valid entries, in their
// order, to the table and the companion file (each only onto the files it was made for, and
// stopping at the first that is not), syncs both files and marks the journal empty. OK when
// there is no journal or nothing to do; the code of a failed read or write otherwise (the
// journal then stays as it was, so that the next start does the work).
ErrorCode registration_journal_recover(const std::string& qso_table, const std::string& companion,
                                       JournalReplay* out = nullptr);

// For a program that reads a log without holding it (an export): when registrations wait in
// the journal and no running system holds the log, they are replayed first (the lock is taken
// for that and let go); a running system's own writes are already in the files it shares.
// A program that holds the lock calls registration_journal_recover itself.
ErrorCode registration_journal_settle(const std::string& qso_table, const std::string& companion);

}  // namespace tarnik
