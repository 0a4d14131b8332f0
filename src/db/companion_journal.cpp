/*
 * Makes the swap of an optimised companion file survive a crash. The journal holds the size and
 * checksum of the old and the new file and both offsets of each moved record.
 * companion_apply_journal compares the file now under the companion name with those checksums and
 * writes the matching set of offsets, so it can be repeated after an interruption. The journal is
 * removed only after the table is committed, and the spare files go after that. companion_recover
 * runs the same step at a start, before the log is used.
 */
#include "db/companion_journal.h"

#include "db/le_bytes.h"
#include "db/qso_record.h"
#include "platform/file.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include <array>
#include <cstring>

namespace tarnik {

namespace {

constexpr char MAGIC[8] = {'T', 'K', 'O', 'P', 'T', 'J', '0', '1'};
// Eight bytes of MAGIC and five 4-byte numbers; each entry then takes three such numbers, and a
// 4-byte checksum ends the file.
constexpr std::size_t FIXED = 28;
constexpr std::size_t ENTRY = 12;

// Built on the first call and shared by later ones; each value is the result of shifting one byte
// through the polynomial bit by bit.
const std::array<std::uint32_t, 256>& crc_table() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

}  // namespace

// Named after the companion file, so that two logs in one folder never share them.
std::string companion_work_path(const std::string& p) { return platform::with_extension(p, ".DB$"); }
std::string companion_keep_path(const std::string& p) { return platform::with_extension(p, ".DBK"); }
std::string companion_journal_path(const std::string& p) { return platform::with_extension(p, ".DBJ"); }

// The inversion on entry undoes the one on return, so a long input can be fed in pieces: start
// with 0 and pass each result to the next call.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t len) {
    const auto& t = crc_table();
    const auto* p = static_cast<const std::uint8_t*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < len; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

ErrorCode file_checksum(const std::string& path, std::uint32_t& size, std::uint32_t& crc) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return err::CANNOT_OPEN;
    std::uint64_t n = 0;
    // The journal has 32 bits for a size, so a larger file is refused rather than noted with a
    // shortened one.
    if (!f.size(n).ok() || n > 0xFFFFFFFFu) return err::DB_READ;
    std::vector<std::uint8_t> buf(64 * 1024);
    crc = 0;
    for (std::uint64_t at = 0; at < n;) {
        // A file of 150000 bytes is read as 65536, 65536 and 18928 bytes.
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), n - at));
        if (!f.read_exact(at, buf.data(), len).ok()) return err::DB_READ;
        crc = crc32_update(crc, buf.data(), len);
        at += len;
    }
    size = static_cast<std::uint32_t>(n);
    return err::OK;
}

ErrorCode optimise_journal_write(const std::string& path, const OptimiseJournal& j) {
    std::vector<std::uint8_t> b(FIXED + ENTRY * j.entries.size() + 4);
    std::memcpy(b.data(), MAGIC, 8);
    put_le_u32(&b[8], static_cast<std::uint32_t>(j.entries.size()));
    put_le_u32(&b[12], j.old_size);
    put_le_u32(&b[16], j.old_crc);
    put_le_u32(&b[20], j.new_size);
    put_le_u32(&b[24], j.new_crc);
    std::size_t at = FIXED;
    for (const auto& e : j.entries) {
        put_le_u32(&b[at], e.recno);
        put_le_u32(&b[at + 4], e.old_ofs);
        put_le_u32(&b[at + 8], e.new_ofs);
        at += ENTRY;
    }
    // Covers everything before it, MAGIC and count included, so it has to be computed last.
    put_le_u32(&b[at], crc32_update(0, b.data(), at));
    return platform::write_whole_file_atomic(path, b.data(), b.size()) == 0 ? err::OK : err::WORK_IO;
}

JournalRead optimise_journal_read(const std::string& path, OptimiseJournal& j) {
    if (!platform::vfs().exists(path)) return JournalRead::Missing;
    std::vector<std::uint8_t> b;
    if (platform::read_whole_file(path, b) != 0 || b.size() < FIXED + 4) return JournalRead::Unreadable;
    if (std::memcmp(b.data(), MAGIC, 8) != 0) return JournalRead::Unreadable;
    const std::uint32_t n = le_u32(&b[8]);
    // Checked in 64 bits before the count is used, so a damaged count can neither wrap round nor
    // lead the loop past the buffer. Two entries make 28 + 24 + 4 = 56 bytes.
    if (b.size() != FIXED + static_cast<std::uint64_t>(ENTRY) * n + 4) return JournalRead::Unreadable;
    const std::size_t end = b.size() - 4;
    if (le_u32(&b[end]) != crc32_update(0, b.data(), end)) return JournalRead::Unreadable;
    // j is changed only from here on, when length and checksum have both been found right.
    j = OptimiseJournal{};
    j.old_size = le_u32(&b[12]);
    j.old_crc = le_u32(&b[16]);
    j.new_size = le_u32(&b[20]);
    j.new_crc = le_u32(&b[24]);
    j.entries.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &b[FIXED + ENTRY * i];
        j.entries[i] = {le_u32(p), le_u32(p + 4), le_u32(p + 8)};
    }
    return JournalRead::Ok;
}

// Expects qso open and the companion file closed with its header stored, since the choice rests on
// the bytes on disk.
ErrorCode companion_apply_journal(DbfTable& qso, const std::string& companion_path) {
    platform::Vfs& vfs = platform::vfs();
    const std::string journal = companion_journal_path(companion_path);
    const std::string work = companion_work_path(companion_path);
    const std::string keep = companion_keep_path(companion_path);
    const std::string dir = platform::folder_of(companion_path);
    OptimiseJournal j;
    switch (optimise_journal_read(journal, j)) {
        case JournalRead::Ok: break;
        case JournalRead::Missing:
            // No journal in place: the swap never began; its pieces are left-overs.
            if (vfs.exists(work)) vfs.remove(work);
            return err::OK;
        case JournalRead::Unreadable: return err::WORK_IO;
    }
    // Between the two renames the old file is under its keeping name: it goes back.
    if (!vfs.exists(companion_path) && vfs.exists(keep)) {
        if (platform::durable_rename(keep, companion_path) != 0) return err::WORK_IO;
    }
    std::uint32_t size = 0, crc = 0;
    // Size and checksum must both agree. A file that matches neither side ends the call before any
    // offset is written, and the journal stays in place.
    if (const ErrorCode c = file_checksum(companion_path, size, crc); c != err::OK) return c;
    bool use_new;
    if (size == j.new_size && crc == j.new_crc) use_new = true;
    else if (size == j.old_size && crc == j.old_crc) use_new = false;
    else return err::NOT_A_TABLE;

    for (const auto& e : j.entries) {
        // A number outside the table has no record to correct, and the remaining entries still
        // apply.
        if (e.recno < 1 || e.recno > qso.record_count()) continue;
        std::uint8_t b[4];
        put_le_u32(b, use_new ? e.new_ofs : e.old_ofs);
        if (const ErrorCode c = dbf_write_bytes(qso, e.recno, b, 1 + qso_ofs::OFS, 4); c != err::OK) return c;
    }
    qso.dirty |= DBF_DIRTY_WRITTEN;  // the sync below also covers offsets written before a crash
    // The offsets must be durable before the journal goes, because it is the only list from which
    // a half-finished update can be completed.
    if (const ErrorCode c = dbf_commit(qso); c != err::OK) return c;
    // The records and the file in place agree now. Should the journal outlive a failure
    // here, the next start applies the same offsets again, which changes nothing; the
    // failure is still reported. The file not in place goes once the journal's removal is
    // on its way.
    if (vfs.remove(journal) != 0) return err::WORK_IO;
    vfs.sync_dir(dir);
    if (vfs.exists(keep)) vfs.remove(keep);
    if (vfs.exists(work)) vfs.remove(work);
    vfs.sync_dir(dir);
    return err::OK;
}

ErrorCode companion_recover(const std::string& qso_path, const std::string& companion_path, bool* done) {
    if (done) *done = false;
    platform::Vfs& vfs = platform::vfs();
    const std::string journal = companion_journal_path(companion_path);
    // Without a journal no offsets are pending, so the table need not even be opened.
    if (!vfs.exists(journal)) {
        const std::string work = companion_work_path(companion_path);
        if (vfs.exists(work)) vfs.remove(work);
        return err::OK;
    }
    DbfTable qso;
    ErrorCode c = dbf_open(qso_path, qso);
    // A size mismatch does not stop the recovery, as the journal step skips record numbers beyond
    // the table's count.
    if (c != err::OK && c != err::TABLE_SIZE_MISMATCH) return c;
    c = companion_apply_journal(qso, companion_path);
    // The table is closed whatever the result, and done becomes true only when both the journal
    // step and this close succeeded.
    const ErrorCode closed = dbf_close(qso);
    if (c == err::OK) c = closed;
    if (c == err::OK && done) *done = true;
    return c;
}

}  // namespace tarnik
