/*
 * Collects table records and their companion entries in memory and writes them in batches, entries
 * first so that no record on disk names a missing one. The append methods flush a full batch
 * themselves, but the caller must call flush() after the last record, since destruction drops what
 * is pending. A failed flush is remembered, and later calls return the same code. The companion
 * file's size is read once and then tracked here, so nothing else may extend that file while the
 * buffer is in use.
 */
#include "db/append_buffer.h"

#include <cstring>

namespace tarnik {

namespace {

constexpr std::uint64_t COMPANION_SIZE_LIMIT = 0x7FFFFFFFu;

}  // namespace

AppendBuffer::AppendBuffer(DbfTable& table, CompanionFile* comp, std::size_t batch_bytes)
    : table_(table), comp_(comp), batch_bytes_(batch_bytes) {}

ErrorCode AppendBuffer::start() {
    if (started_) return err::OK;
    if (!table_.is_open() || (comp_ && !comp_->is_open())) return err::CANNOT_OPEN;
    if (comp_) {
        if (!comp_->file.size(comp_size_).ok()) return err::CANNOT_OPEN;
        if (comp_size_ < COMPANION_HEADER_LENGTH) return err::DB_WRITE;
    }
    // Room for a full batch, or for one record larger than a batch, plus the end-of-file byte that
    // flush() adds.
    records_.reserve(batch_bytes_ + table_.header.record_length + 1);
    started_ = true;
    return err::OK;
}

ErrorCode AppendBuffer::append(const void* data) {
    if (failed_ != err::OK) return failed_;
    if (const ErrorCode c = start(); c != err::OK) return c;
    const std::size_t L = table_.header.record_length;
    // With batches of 1000 bytes and records of 300, the fourth record would make 1200, so the
    // first three are written before it. An oversized record is accepted when nothing is pending.
    if (records_.size() + L > batch_bytes_ && pending_ > 0) {
        if (const ErrorCode c = flush(); c != err::OK) return c;
    }
    if (static_cast<std::uint64_t>(table_.header.record_count) + pending_ >= 0xFFFFFFFFu) return err::DB_WRITE;
    const std::size_t at = records_.size();
    records_.resize(at + L);
    // The leading blank is the dBASE mark of a record that is not deleted.
    records_[at] = ' ';
    std::memcpy(records_.data() + at + 1, data, L - 1);
    ++pending_;
    return err::OK;
}

ErrorCode AppendBuffer::append_contact(QsoRecord& rec, const CompanionEntry& e) {
    if (failed_ != err::OK) return failed_;
    if (const ErrorCode c = start(); c != err::OK) return c;
    if (!comp_) return err::CANNOT_OPEN;
    const std::size_t L = table_.header.record_length;
    // Checked for both buffers before the entry is added, so the append() below does not flush and
    // the entry stays in one batch with its record.
    if ((records_.size() + L > batch_bytes_ || entries_.size() + COMPANION_ENTRY_MAX > batch_bytes_) && pending_ > 0) {
        if (const ErrorCode c = flush(); c != err::OK) return c;
    }
    rec.ofs = 0;
    if (!e.empty()) {
        // The offset the entry will have once written: with 5000 bytes on disk and 120 waiting, it
        // is 5120.
        const std::uint64_t at = comp_size_ + entries_.size();
        if (at > COMPANION_SIZE_LIMIT - COMPANION_ENTRY_MAX) return err::DB_WRITE;
        rec.ofs = static_cast<std::uint32_t>(at);
        entries_.insert(entries_.end(), e.lengths.begin(), e.lengths.end());
        entries_.insert(entries_.end(), e.text.begin(), e.text.begin() + static_cast<std::ptrdiff_t>(e.size() - 3));
    }
    // Packed only now, because the packed record must carry the offset set above.
    const auto data = qso_pack(rec);
    return append(data.data());
}

void AppendBuffer::drop() {
    records_.clear();
    entries_.clear();
    pending_ = 0;
}

ErrorCode AppendBuffer::flush() {
    if (failed_ != err::OK) return failed_;
    if (pending_ == 0) return err::OK;
    DbfTable& t = table_;
    if (t.barrier)
        if (const ErrorCode c = t.barrier->before_write(); c != err::OK) {
            drop();
            return failed_ = c;
        }
    const std::uint64_t table_end = t.header.end_offset();
    std::uint64_t table_size = 0;
    if (!t.file.size(table_size).ok()) {
        drop();
        return failed_ = err::DB_WRITE;
    }
    // 1. The entries, after the companion file's last byte, durable before any record names them.
    if (!entries_.empty()) {
        if (!comp_->file.write_at(comp_size_, entries_.data(), entries_.size()).ok() || !comp_->file.sync().ok()) {
            comp_->file.truncate(comp_size_);
            drop();
            return failed_ = err::DB_WRITE;
        }
    }
    // 2. The records and the end-of-file byte, over the table's old end-of-file byte.
    records_.push_back(DBF_EOF);
    t.dirty |= DBF_DIRTY_WRITTEN;
    const platform::IoStatus st = t.file.write_at(table_end, records_.data(), records_.size());
    // 3. Durable before any header can count them.
    if (!st.ok() || !t.file.sync().ok()) {
        // Best effort: both files back to their sizes before the batch.
        const std::uint8_t eof = DBF_EOF;
        // The batch began on top of the old end-of-file byte, so that byte is put back before the
        // file is cut to its old size.
        if (table_size > table_end) t.file.write_at(table_end, &eof, 1);
        t.file.truncate(table_size);
        // Has to come before drop(), which empties entries_ and with it the sign that the
        // companion file was extended.
        if (comp_ && !entries_.empty()) comp_->file.truncate(comp_size_);
        drop();
        return failed_ = err::DB_WRITE;
    }
    t.header.record_count += pending_;
    t.dirty |= DBF_DIRTY_COUNT;
    t.current_record = t.header.record_count;
    if (comp_) {
        comp_size_ += entries_.size();
        comp_->set_entry_count(comp_->entry_count() + pending_);
        comp_->dirty = true;
    }
    written_ += pending_;
    drop();
    return err::OK;
}

}  // namespace tarnik
