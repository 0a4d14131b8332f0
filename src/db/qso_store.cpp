// Storing a new QSO: record, companion entry, the two index keys, and the commit.
#include "db/qso_store.h"

#include "db/error_code.h"
#include "db/log_files.h"
#include "db/ndx_file.h"

namespace tarnik {

void commit_log_files(LogFiles& f) {
    // The texts reach the disk before the records that point at them: two waits for the disk
    // (registrations the journal holds are made durable first, by the files' barrier). The
    // indexes are written but not waited for: a crash removes the clean-exit state, and the
    // next start then checks every key against the table and builds an index again that lost
    // an entry, so a QSO is safe once its record is.
    if (f.open_companion())
        if (ErrorCode rc = companion_commit(f.companion); rc != err::OK) raise_fatal(rc);
    if (f.open_qso())
        if (ErrorCode rc = dbf_commit(f.qso); rc != err::OK) raise_fatal(rc);
    if (f.calls()) ndx_store(*f.calls());
    if (f.code()) ndx_store(*f.code());
}

std::uint32_t store_new_qso(LogFiles& f, QsoRecord& rec, const CompanionEntry& texts, bool commit) {
    if (!f.open_qso() || !f.open_companion() || !f.calls() || !f.code()) raise_fatal(err::CANNOT_OPEN);
    // A committed registration waits for the disk once, for its journal entry; the files
    // follow unsynced. Where the journal cannot take it, the two waits of commit_log_files.
    bool journaled = false;
    if (commit)
        if (ErrorCode rc = f.journal.append(f.qso, f.companion, rec, texts, journaled); rc != err::OK) raise_fatal(rc);
    if (!journaled)
        if (ErrorCode rc = qso_append_contact(f.qso, f.companion, rec, texts); rc != err::OK) raise_fatal(rc);
    const std::uint32_t recno = f.qso.record_count();

    // Equal keys keep the order of logging: ndx_insert puts the new entry after them.
    ndx_insert(*f.calls(), reinterpret_cast<const std::uint8_t*>(rec.calls.data()), recno);
    ndx_insert(*f.code(), reinterpret_cast<const std::uint8_t*>(rec.code.data()), recno);

    if (journaled) {
        ndx_store(*f.calls());
        ndx_store(*f.code());
    } else if (commit) {
        commit_log_files(f);
    }
    return recno;
}

}  // namespace tarnik
