/*
 * Stores the variable-length texts of contacts in an append-mostly file and keeps the offsets in
 * the QSO records in step with it. Entries are written straight to the file, while the entry count
 * and date change in an 8-byte header image that reaches the disk when a dirty file is committed,
 * closed or has its header stored. Appending yields the offset that the record must then carry, so
 * the entry is written before its record. Replaced entries can leave dead space, which the
 * optimise pass removes by copying the live entries to a new file and switching files and offsets
 * under a journal.
 */
#include "db/companion_file.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include "db/companion_journal.h"
#include "db/le_bytes.h"
#include "db/free_space.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnik {

namespace {

// Indexed in CompanionText order. The maxima add up to 136 bytes, exactly the room in
// CompanionEntry::text, so no entry within these limits can overrun it.
constexpr std::array<std::size_t, 3> MAX_LENGTHS = {COMPANION_QTH_MAX, COMPANION_RMKS_MAX, COMPANION_RMKS_MAX};

// Offsets inside the header, and "negative" ones (bit 31 set, a signed offset below 0).
bool offset_invalid(std::uint32_t o) { return (o > 0 && o < COMPANION_HEADER_LENGTH) || (o & 0x80000000u); }

bool lengths_valid(const std::uint8_t* l) {
    return l[0] <= MAX_LENGTHS[0] && l[1] <= MAX_LENGTHS[1] && l[2] <= MAX_LENGTHS[2];
}

// At most max bytes, without trailing blanks.
std::string_view trimmed(std::string_view s, std::size_t max) {
    // Cutting comes before trimming, so blanks that end up last because of the cut are removed as
    // well.
    return platform::without_trailing_blanks(s.substr(0, max));
}

std::vector<std::uint8_t> entry_bytes(const CompanionEntry& e) {
    std::vector<std::uint8_t> b(e.size());
    std::memcpy(b.data(), e.lengths.data(), 3);
    std::memcpy(b.data() + 3, e.text.data(), e.size() - 3);
    return b;
}

ErrorCode ask_barrier(CompanionFile& f) { return f.barrier ? f.barrier->before_write() : err::OK; }

// Writes just the 8 image bytes and leaves the rest of the header alone. The dirty flag stays set
// here; callers that keep the file open clear it once their own steps have succeeded.
ErrorCode store_image(CompanionFile& f) {
    today_ymd(f.image.data() + 1);
    return f.file.write_at(0, f.image.data(), f.image.size()).ok() ? err::OK : err::DB_WRITE;
}

}  // namespace

// The texts are packed without separators, so a text starts at the sum of the lengths before it:
// with lengths 5, 3 and 4, RMKS2 starts at 8. The view points into this entry and must not outlive
// it.
std::string_view CompanionEntry::get(CompanionText which) const {
    std::size_t start = 0;
    const std::size_t i = static_cast<std::size_t>(which);
    for (std::size_t k = 0; k < i; ++k) start += lengths[k];
    return std::string_view(text.data() + start, lengths[i]);
}

std::uint32_t CompanionFile::entry_count() const { return le_u32(image.data() + 4); }
void CompanionFile::set_entry_count(std::uint32_t n) { put_le_u32(image.data() + 4, n); }

std::string companion_text(const CompanionEntry& e, CompanionText which, std::size_t width) {
    std::string s(e.get(which).substr(0, width));
    s.resize(width, ' ');
    return s;
}

CompanionEntry companion_build(std::string_view qth, std::string_view rmks1, std::string_view rmks2) {
    CompanionEntry e;
    const std::string_view texts[3] = {trimmed(qth, MAX_LENGTHS[0]), trimmed(rmks1, MAX_LENGTHS[1]),
                                       trimmed(rmks2, MAX_LENGTHS[2])};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        e.lengths[i] = static_cast<std::uint8_t>(texts[i].size());
        // An empty view may hold a null pointer, which memcpy does not accept even for zero bytes.
        if (!texts[i].empty()) std::memcpy(e.text.data() + at, texts[i].data(), texts[i].size());
        at += texts[i].size();
    }
    return e;
}

ErrorCode companion_create(const std::string& path) {
    std::array<std::uint8_t, COMPANION_HEADER_LENGTH> h{};
    h[0] = 0x1A;
    today_ymd(h.data() + 1);
    put_le_u32(h.data() + 4, 0);
    put_le_u16(h.data() + 8, COMPANION_HEADER_LENGTH);
    put_le_u16(h.data() + 10, 28);
    h[255] = 0x1A;
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::Create, e);
    if (!f.is_open()) return err::CANNOT_OPEN;
    if (!f.write_at(0, h.data(), h.size()).ok()) return err::DB_WRITE;
    return f.close().ok() ? err::OK : err::DB_WRITE;
}

ErrorCode companion_open(const std::string& path, CompanionFile& f, DbfAccess access) {
    if (f.is_open()) companion_close(f);
    // Everything in f is reset, so append_from and barrier have to be set after opening, not
    // before.
    f = CompanionFile{};
    int e = 0;
    f.file = platform::File::open(
        path, access == DbfAccess::ReadOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite, e);
    if (!f.file.is_open()) return err::CANNOT_OPEN;
    f.access = access;
    const auto st = f.file.read_at(0, f.image.data(), f.image.size());
    ErrorCode c = err::OK;
    if (!st.ok() || st.count < f.image.size()) c = err::DB_READ;
    else if (f.image[0] != 0x1A) c = err::NOT_A_TABLE;
    if (c != err::OK) {
        f.file.close();
        f = CompanionFile{};
    }
    return c;
}

ErrorCode companion_read(CompanionFile& f, std::uint32_t offset, CompanionEntry& out) {
    out = CompanionEntry{};
    // Offset 0 means a contact without texts and succeeds before the open check, so it needs no
    // file.
    if (offset == 0) return err::OK;
    if (offset_invalid(offset)) return err::RECORD_BELOW_1;
    if (!f.is_open()) return err::CANNOT_OPEN;
    // One read for the whole entry, however long it turns out to be.
    std::array<std::uint8_t, COMPANION_ENTRY_MAX> buf;
    const auto st = f.file.read_at(offset, buf.data(), buf.size());
    if (!st.ok()) return err::DB_READ;
    return companion_entry_parse(buf.data(), st.count, out);
}

ErrorCode companion_entry_parse(const std::uint8_t* bytes, std::size_t count, CompanionEntry& out) {
    out = CompanionEntry{};
    if (count == 0) return err::OK;  // past the end of the file
    if (count < 3) return err::DB_READ;
    if (!lengths_valid(bytes)) return err::OK;  // a damaged entry reads as empty
    // The count must cover the lengths and all three texts: lengths 5, 0, 0 need 8 bytes, so 6
    // available bytes give DB_READ and leave out empty.
    const std::size_t need = 3u + bytes[0] + bytes[1] + bytes[2];
    if (count < need) return err::DB_READ;
    std::memcpy(out.lengths.data(), bytes, 3);
    std::memcpy(out.text.data(), bytes + 3, need - 3);
    return err::OK;
}

ErrorCode companion_append(CompanionFile& f, const CompanionEntry& e, std::uint32_t& ofs) {
    if (!f.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = ask_barrier(f); c != err::OK) return c;
    std::uint32_t at = 0;
    if (!e.empty()) {
        std::uint64_t size = 0;
        if (!f.file.size(size).ok()) return err::CANNOT_OPEN;
        // When records still point past a shortened file, the new entry starts beyond that space.
        // With a size of 1000 and append_from at 1139, it goes to 1139, so no old record can show
        // the new texts.
        const std::uint64_t end = std::max(size, f.append_from);
        // The upper limit keeps the whole entry below 2^31, because an offset with bit 31 set is
        // rejected as negative when read back.
        if (size < COMPANION_HEADER_LENGTH || end > 0x7FFFFFFFu - COMPANION_ENTRY_MAX) return err::DB_WRITE;
        const auto bytes = entry_bytes(e);
        if (!f.file.write_at(end, bytes.data(), bytes.size()).ok()) {
            // Cuts off whatever part of the entry was written; ofs, the count and the dirty flag
            // have not been touched yet.
            f.file.truncate(size);
            return err::DB_WRITE;
        }
        at = static_cast<std::uint32_t>(end);
    }
    ofs = at;
    // An empty entry is counted too, since the count follows the QSO records and not the entries
    // stored.
    f.set_entry_count(f.entry_count() + 1);
    f.dirty = true;
    return err::OK;
}

ErrorCode companion_rewrite(CompanionFile& f, const CompanionEntry& e, std::uint32_t& ofs) {
    if (offset_invalid(ofs)) return err::RECORD_BELOW_1;
    if (!f.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = ask_barrier(f); c != err::OK) return c;
    // Old size: 3 when there is none or nothing can be read. A damaged entry (lengths beyond
    // their maxima) is also taken as 3, so that the new entry never overwrites its neighbours.
    std::size_t old_size = 3;
    if (ofs != 0) {
        std::uint8_t l[3];
        const auto st = f.file.read_at(ofs, l, 3);
        if (!st.ok()) return err::DB_READ;
        if (st.count > 0 && st.count < 3) return err::DB_READ;
        if (st.count == 3 && lengths_valid(l)) old_size = 3u + l[0] + l[1] + l[2];
    }
    f.dirty = true;
    if (e.empty()) {
        // The old bytes stay in the file as dead space; only the record's offset, which the caller
        // must store, lets go of them.
        ofs = 0;
        return err::OK;
    }
    std::uint64_t size = 0;
    if (!f.file.size(size).ok()) return err::CANNOT_OPEN;
    const auto bytes = entry_bytes(e);
    std::uint64_t at;
    // Take a 20-byte entry at 500 in an 800-byte file: 15 new bytes stay at 500, while 30 go to
    // the end at 800 to spare the next entry. If the file ended at 520, the 30 bytes would stay at
    // 500 and extend it.
    if (ofs != 0 && (bytes.size() <= old_size || ofs + old_size == size)) {
        at = ofs;  // in place, or growing the last entry of the file
    } else {
        at = std::max(size, f.append_from);
        if (size < COMPANION_HEADER_LENGTH || at > 0x7FFFFFFFu - COMPANION_ENTRY_MAX) return err::DB_WRITE;
    }
    if (!f.file.write_at(at, bytes.data(), bytes.size()).ok()) return err::DB_WRITE;
    ofs = static_cast<std::uint32_t>(at);
    return err::OK;
}

ErrorCode companion_commit(CompanionFile& f) {
    if (!f.is_open()) return err::CANNOT_OPEN;
    // The barrier is asked even when nothing is dirty, so its refusal is reported for a clean file
    // too.
    if (const ErrorCode c = ask_barrier(f); c != err::OK) return c;
    if (!f.dirty) return err::OK;
    if (const ErrorCode c = store_image(f); c != err::OK) return c;
    if (!f.file.sync().ok()) return err::DB_WRITE;
    // Cleared only after the sync, so a failed commit leaves the file dirty and a later call tries
    // again.
    f.dirty = false;
    return err::OK;
}

ErrorCode companion_store_header(CompanionFile& f) {
    if (!f.is_open()) return err::CANNOT_OPEN;
    if (!f.dirty) return err::OK;
    if (const ErrorCode c = store_image(f); c != err::OK) return c;
    // With the flag cleared, a following companion_commit returns without a sync unless something
    // changes in between; a caller that needs durability has to sync the file itself.
    f.dirty = false;
    return err::OK;
}

ErrorCode companion_close(CompanionFile& f) {
    if (!f.is_open()) return err::CANNOT_OPEN;
    // A refusal by the barrier skips the header write, but the file is still closed and f cleared.
    // The first error is the one returned.
    ErrorCode c = ask_barrier(f);
    if (c == err::OK && f.dirty) c = store_image(f);
    if (!f.file.close().ok() && c == err::OK) c = err::DB_WRITE;
    // Must come before f is reset, which drops the barrier pointer.
    if (f.barrier) f.barrier->closed();
    f = CompanionFile{};
    return c;
}

void companion_take_count(CompanionFile& f, const DbfTable& qso) {
    const auto img = qso.header.image();
    std::memcpy(f.image.data(), img.data(), COMPANION_IMAGE_SIZE);
    // companion_open accepts no other first byte, so it is set whatever the table's image holds.
    f.image[0] = 0x1A;
    f.dirty = true;
}

ErrorCode qso_append_contact(DbfTable& qso, CompanionFile& comp, QsoRecord& rec, const CompanionEntry& e) {
    if (!qso.is_open() || !comp.is_open()) return err::CANNOT_OPEN;
    std::uint64_t comp_size = 0;
    if (!comp.file.size(comp_size).ok()) return err::CANNOT_OPEN;
    // The image holds the entry count, so restoring it undoes the increment made by
    // companion_append. Together with the saved size, flag and offset, this is all that a failed
    // record append has to roll back.
    const auto image_before = comp.image;
    const bool dirty_before = comp.dirty;
    const std::uint32_t ofs_before = rec.ofs;
    if (const ErrorCode c = companion_append(comp, e, rec.ofs); c != err::OK) return c;
    const auto data = qso_pack(rec);
    const ErrorCode c = dbf_append(qso, data.data());
    if (c != err::OK) {
        comp.image = image_before;
        comp.dirty = dirty_before;
        rec.ofs = ofs_before;
        comp.file.truncate(comp_size);
    }
    return c;
}

ErrorCode companion_recreate(DbfTable& qso, const std::string& companion_path, CompanionFile& comp) {
    if (const ErrorCode c = companion_create(companion_path); c != err::OK) return c;
    if (const ErrorCode c = companion_open(companion_path, comp); c != err::OK) return c;
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    // Offsets into the former file mean nothing in the empty one and could later hit new entries.
    // The added 1 skips the deletion flag in front of the record's data.
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) {
        if (const ErrorCode c = dbf_write_bytes(qso, n, zero, 1 + qso_ofs::OFS, 4); c != err::OK) return c;
    }
    comp.set_entry_count(qso.record_count());
    comp.dirty = true;
    return companion_commit(comp);
}

ErrorCode companion_optimise(DbfTable& qso, CompanionFile& comp, const std::string& companion_path,
                             const std::function<void(std::uint32_t, std::uint32_t)>& progress) {
    if (!qso.is_open() || !comp.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = ask_barrier(comp); c != err::OK) return c;
    std::uint64_t old_size = 0;
    if (!comp.file.size(old_size).ok()) return err::CANNOT_OPEN;
    if (!disk_has_room(platform::folder_of(companion_path), old_size + 8192)) return err::NO_WORK_SPACE;

    platform::Vfs& vfs = platform::vfs();
    const std::string work_path = companion_work_path(companion_path);
    const std::string keep_path = companion_keep_path(companion_path);
    const std::string journal_path = companion_journal_path(companion_path);

    // 1. The new file, beside the old one; the new offsets are only collected.
    CompanionFile work;
    // A fresh file: one left by a crash goes, and a link under the name is never followed.
    vfs.remove(work_path);
    ErrorCode c = companion_create(work_path);
    if (c == err::OK) c = companion_open(work_path, work);
    if (c != err::OK) {
        vfs.remove(work_path);
        return c == err::CANNOT_OPEN ? err::WORK_CREATE : c;
    }
    const std::uint32_t total = qso.record_count();
    std::vector<std::uint32_t> old_ofs(total), new_ofs(total);
    std::vector<std::uint8_t> data(qso.data_length());
    CompanionEntry entry;
    for (std::uint32_t n = 1; n <= total && c == err::OK; ++n) {
        c = dbf_read(qso, n, data.data());
        if (c != err::OK) break;
        old_ofs[n - 1] = le_u32(data.data() + qso_ofs::OFS);
        // Damaged entries and offsets past the end read as empty and get new offset 0. A real read
        // error ends the copy while the old file and the records are still as they were.
        c = companion_read(comp, old_ofs[n - 1], entry);
        if (c == err::OK) c = companion_append(work, entry, new_ofs[n - 1]);
        if (progress) progress(n, total);
    }
    if (c == err::OK) c = companion_commit(work);
    const ErrorCode close_c = companion_close(work);
    if (c == err::OK) c = close_c;
    // Both files as they stand on disk, named in the journal by size and checksum.
    if (c == err::OK) c = dbf_commit(qso);
    // Committing can rewrite the date and count in the header, so it has to happen before the
    // checksum is taken, or the journal would not describe the file on disk.
    if (c == err::OK) c = companion_commit(comp);
    OptimiseJournal j;
    if (c == err::OK) c = file_checksum(work_path, j.new_size, j.new_crc);
    if (c == err::OK) c = file_checksum(companion_path, j.old_size, j.old_crc);
    if (c == err::OK && j.new_size == j.old_size && j.new_crc == j.old_crc) {
        // Nothing to gain (and two equal files could not be told apart by the journal).
        vfs.remove(work_path);
        return err::OK;
    }
    if (c == err::OK) {
        for (std::uint32_t i = 0; i < total; ++i)
            if (new_ofs[i] != old_ofs[i]) j.entries.push_back({i + 1, old_ofs[i], new_ofs[i]});
        // Written last in this stage: until it exists, no file has been renamed and no record
        // changed, so failure only needs the two new files removed. Entries use record numbers
        // from 1, hence i + 1 above.
        c = optimise_journal_write(journal_path, j);
    }
    if (c != err::OK) {
        vfs.remove(journal_path);
        vfs.remove(work_path);
        return c;
    }

    // 2. The old file steps aside, the new one takes its name, and the records take the new
    // offsets. From here on the journal decides: whatever step fails (or a crash, at the next
    // start through companion_recover), the records get the offsets of the file that is found
    // under the companion name, so texts and offsets always belong together.
    ErrorCode failed = companion_close(comp);
    if (failed == err::OK) {
        vfs.remove(keep_path);
        if (vfs.rename(companion_path, keep_path) != 0) failed = err::WORK_IO;
        else if (platform::durable_rename(work_path, companion_path) != 0) failed = err::WORK_IO;
    }
    if (failed != err::OK && vfs.exists(keep_path)) {
        // Put the old file back before the offsets follow it.
        platform::durable_rename(keep_path, companion_path);
    }
    c = companion_apply_journal(qso, companion_path);
    // The old file can return only if the journal is still there to guide the records, the new
    // file has really taken the companion name, and the old one is still kept.
    if (failed == err::OK && c != err::OK && vfs.exists(journal_path) && !vfs.exists(work_path) &&
        vfs.exists(keep_path)) {
        // The offsets could not all follow the new file: the old one comes back instead, and
        // the records follow it (what still fails is finished by the next start).
        failed = c;
        // The new file goes back to its work name first, which frees the companion name for the
        // old one.
        if (vfs.rename(companion_path, work_path) == 0) platform::durable_rename(keep_path, companion_path);
        c = companion_apply_journal(qso, companion_path);
    }
    // Reopened after success and failure alike, because comp was closed for the renames. A
    // switching error is returned before an offset error, and that before an error from this open.
    const ErrorCode opened = companion_open(companion_path, comp);
    if (failed != err::OK) return failed;
    if (c != err::OK) return c;
    return opened;
}

}  // namespace tarnik
