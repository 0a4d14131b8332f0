// Storing a new QSO on the open log files and committing them: the write sequence that the
// entry screen, the ADIF import and the WSJT-X feed share.
#pragma once

#include <cstdint>

#include "db/companion_file.h"
#include "db/qso_record.h"

namespace tarnik {

struct LogFiles;

// The write sequence of a registration on the given files (the QSO table, the companion file
// and the "CALLS" and "CODE" indexes must be open): the companion entry and the record (its
// OFS set), the two index keys. When `commit`, the contact goes through the files' registration
// journal first (one wait for the disk; the files and index headers are then written without
// one), or, where the journal cannot take it, is followed by commit_log_files. Returns the new
// record number. Errors are thrown as FatalError.
std::uint32_t store_new_qso(LogFiles& files, QsoRecord& rec, const CompanionEntry& texts, bool commit);

// Stores the headers of the QSO table and the companion file and makes them and the two QSO
// indexes durable (files not open are passed over). An error of the table or companion commit
// is thrown as FatalError.
void commit_log_files(LogFiles& files);

}  // namespace tarnik
