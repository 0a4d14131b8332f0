// Appending many records at once (an import): the new records of a table and the new entries
// of its companion file collect in memory and reach each file in one write per batch, with the
// files' sizes kept in memory instead of asked for each record.
//
// Crash model (as for records appended one by one): a batch goes to the companion file first,
// synced, then to the table (its records and the end-of-file byte), synced again; the counts
// in memory grow only after that, and the headers are stored by the caller's commit at the
// end. A kill at any moment therefore leaves the table with whole batches (and perhaps the
// start of one more) beyond its header's count: the start-up's count repair keeps a prefix
// of the import, and every entry those records name is already on disk.
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/qso_record.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnik {

constexpr std::size_t APPEND_BATCH_BYTES = std::size_t{1} << 20;

class AppendBuffer {
public:
    // comp: the table's companion file, or null when records carry no entries. Both stay open
    // and owned by the caller. batch_bytes: the records' bytes that make a batch.
    AppendBuffer(DbfTable& table, CompanionFile* comp, std::size_t batch_bytes = APPEND_BATCH_BYTES);
    // Records not yet written are dropped (the files keep what earlier batches wrote).
    ~AppendBuffer() = default;
    AppendBuffer(const AppendBuffer&) = delete;
    AppendBuffer& operator=(const AppendBuffer&) = delete;

    // A record's data (record length - 1 bytes); a full batch is written first. 5 / 21 / 22.
    ErrorCode append(const void* data);
    // A contact: its companion entry (an empty one is not written; rec.ofs becomes the entry's
    // offset or 0), then its record.
    ErrorCode append_contact(QsoRecord& rec, const CompanionEntry& e);
    // Writes and syncs the batch. On failure the batch is dropped, the files are cut back to
    // their sizes before it and the counts stay as they were. 22 / 21.
    ErrorCode flush();

    // Records written to the table by this buffer, and records waiting in memory.
    std::uint32_t written() const { return written_; }
    std::uint32_t pending() const { return pending_; }

private:
    ErrorCode start();
    void drop();

    DbfTable& table_;
    CompanionFile* comp_;
    std::size_t batch_bytes_;
    bool started_ = false;
    ErrorCode failed_ = err::OK;
    std::uint64_t comp_size_ = 0;  // the companion file's size on disk
    std::vector<std::uint8_t> records_;
    std::vector<std::uint8_t> entries_;
    std::uint32_t pending_ = 0;
    std::uint32_t written_ = 0;
};

}  // namespace tarnik
