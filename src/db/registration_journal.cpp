#include "db/registration_journal.h"

#include "db/companion_journal.h"
#include "db/le_bytes.h"
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tarnik {

namespace {

constexpr std::size_t BLOCK = REGISTRATION_JOURNAL_BLOCK;
constexpr std::size_t FILE_SIZE = BLOCK * (1 + REGISTRATION_JOURNAL_SLOTS);
constexpr char HEADER_MAGIC[8] = {'T', 'K', 'R', 'E', 'G', 'J', '0', '1'};
constexpr char ENTRY_MAGIC[4] = {'T', 'K', 'R', 'E'};
constexpr std::size_t ENTRY_FIXED = 52;
constexpr std::size_t ENTRY_CRC_AT = BLOCK - 4;

using Block = std::array<std::uint8_t, BLOCK>;

std::uint32_t crc_of(const void* data, std::size_t len) { return crc32_update(0, data, len); }

constexpr std::size_t NAME_MAX_BYTES = BLOCK - 14 - 4;

// The table a journal belongs to, as its header names it: the last part of its name in capitals
// (another table of the same stem, such as the master file, shares the journal's name).
std::string table_key(const std::string& qso_table) {
    std::string name = qso_table.substr(qso_table.find_last_of('/') + 1);
    for (char& c : name) c = platform::upper(c);
    return name.substr(0, NAME_MAX_BYTES);
}

Block header_block(std::uint32_t epoch, const std::string& key) {
    Block b{};
    std::memcpy(b.data(), HEADER_MAGIC, 8);
    put_le_u32(b.data() + 8, epoch);
    put_le_u16(b.data() + 12, static_cast<std::uint16_t>(key.size()));
    std::memcpy(b.data() + 14, key.data(), key.size());
    put_le_u32(b.data() + ENTRY_CRC_AT, crc_of(b.data(), ENTRY_CRC_AT));
    return b;
}

bool read_header(const std::uint8_t* b, const std::string& key, std::uint32_t& epoch) {
    if (std::memcmp(b, HEADER_MAGIC, 8) != 0 || le_u32(b + ENTRY_CRC_AT) != crc_of(b, ENTRY_CRC_AT)) return false;
    const std::size_t n = le_u16(b + 12);
    if (n != key.size() || std::memcmp(b + 14, key.data(), n) != 0) return false;
    epoch = le_u32(b + 8);
    return true;
}

struct Entry {
    std::uint32_t recno = 0;
    std::uint32_t prev_crc = 0;
    std::uint32_t comp_ofs = 0;
    std::uint32_t comp_size_before = 0;
    std::array<std::uint8_t, DBF_IMAGE_SIZE> table_image{};
    std::array<std::uint8_t, COMPANION_IMAGE_SIZE> comp_image{};
    std::vector<std::uint8_t> record;  // deletion flag first
    std::vector<std::uint8_t> texts;
};

bool entry_fits(std::size_t record_length, std::size_t texts) {
    return ENTRY_FIXED + record_length + texts <= ENTRY_CRC_AT;
}

Block entry_block(const Entry& e, std::uint32_t epoch, std::uint32_t seq) {
    Block b{};
    std::memcpy(b.data(), ENTRY_MAGIC, 4);
    put_le_u32(b.data() + 4, epoch);
    put_le_u32(b.data() + 8, seq);
    put_le_u32(b.data() + 12, e.recno);
    put_le_u32(b.data() + 16, e.prev_crc);
    put_le_u32(b.data() + 20, e.comp_ofs);
    put_le_u32(b.data() + 24, e.comp_size_before);
    put_le_u16(b.data() + 28, static_cast<std::uint16_t>(e.texts.size()));
    put_le_u16(b.data() + 30, static_cast<std::uint16_t>(e.record.size()));
    std::memcpy(b.data() + 32, e.table_image.data(), e.table_image.size());
    std::memcpy(b.data() + 44, e.comp_image.data(), e.comp_image.size());
    std::memcpy(b.data() + ENTRY_FIXED, e.record.data(), e.record.size());
    if (!e.texts.empty()) std::memcpy(b.data() + ENTRY_FIXED + e.record.size(), e.texts.data(), e.texts.size());
    put_le_u32(b.data() + ENTRY_CRC_AT, crc_of(b.data(), ENTRY_CRC_AT));
    return b;
}

bool parse_entry(const std::uint8_t* b, std::uint32_t epoch, std::uint32_t seq, Entry& e) {
    if (std::memcmp(b, ENTRY_MAGIC, 4) != 0 || le_u32(b + ENTRY_CRC_AT) != crc_of(b, ENTRY_CRC_AT)) return false;
    if (le_u32(b + 4) != epoch || le_u32(b + 8) != seq) return false;
    const std::size_t c = le_u16(b + 28), L = le_u16(b + 30);
    if (L < 2 || !entry_fits(L, c) || c > COMPANION_ENTRY_MAX) return false;
    e.recno = le_u32(b + 12);
    e.prev_crc = le_u32(b + 16);
    e.comp_ofs = le_u32(b + 20);
    e.comp_size_before = le_u32(b + 24);
    std::memcpy(e.table_image.data(), b + 32, e.table_image.size());
    std::memcpy(e.comp_image.data(), b + 44, e.comp_image.size());
    e.record.assign(b + ENTRY_FIXED, b + ENTRY_FIXED + L);
    e.texts.assign(b + ENTRY_FIXED + L, b + ENTRY_FIXED + L + c);
    const DbfHeader h = DbfHeader::from_image(e.table_image.data());
    return e.recno >= 1 && h.record_length == L && h.record_count == e.recno && (c == 0) == (e.comp_ofs == 0);
}

// The entries of the journal's epoch, in order, up to the first that is not whole.
std::vector<Entry> valid_entries(const std::vector<std::uint8_t>& bytes, std::uint32_t epoch) {
    std::vector<Entry> out;
    for (std::uint32_t k = 0; k < REGISTRATION_JOURNAL_SLOTS; ++k) {
        const std::size_t at = BLOCK * (1 + k);
        if (at + BLOCK > bytes.size()) break;
        Entry e;
        if (!parse_entry(bytes.data() + at, epoch, k + 1, e)) break;
        out.push_back(std::move(e));
    }
    return out;
}

// The whole journal of that table; false when there is none, its header is not whole (nothing
// to replay: the header is written only when the files were synced) or it names another table.
bool load_journal(const std::string& qso_table, std::vector<std::uint8_t>& bytes, std::uint32_t& epoch) {
    const std::string path = registration_journal_path(qso_table);
    if (!platform::vfs().exists(path)) return false;
    if (platform::read_whole_file(path, bytes) != 0) return false;
    return bytes.size() >= BLOCK && read_header(bytes.data(), table_key(qso_table), epoch);
}

// A fresh journal at its full length, synced, put in place under its name.
ErrorCode create_journal(const std::string& path, std::uint32_t epoch, const std::string& key) {
    platform::DurableReplace out;
    if (out.begin(path) != 0) return err::WORK_CREATE;
    std::vector<std::uint8_t> bytes(FILE_SIZE, 0);
    const Block h = header_block(epoch, key);
    std::memcpy(bytes.data(), h.data(), h.size());
    if (!out.file().write_at(0, bytes.data(), bytes.size()).ok()) return err::DB_WRITE;
    return out.commit() == 0 ? err::OK : err::DB_WRITE;
}

ErrorCode mark_empty(platform::File& f, std::uint32_t epoch, const std::string& key) {
    const Block h = header_block(epoch, key);
    if (!f.write_at(0, h.data(), h.size()).ok() || !f.sync_data().ok()) return err::DB_WRITE;
    return err::OK;
}

bool read_exactly(platform::File& f, std::uint64_t at, void* buf, std::size_t len) {
    return f.read_exact(at, buf, len).ok();
}

// Whether the entry belongs to these files, as they stand after the entries before it.
bool entry_matches(platform::File& table, platform::File* comp, const Entry& e) {
    std::uint8_t img[DBF_IMAGE_SIZE];
    if (!read_exactly(table, 0, img, sizeof img)) return false;
    const DbfHeader now = DbfHeader::from_image(img);
    const DbfHeader then = DbfHeader::from_image(e.table_image.data());
    if (now.version != then.version || now.header_length != then.header_length ||
        now.record_length != then.record_length)
        return false;
    std::uint64_t size = 0;
    if (!table.size(size).ok()) return false;
    const std::size_t L = then.record_length;
    const std::uint64_t pos = then.record_offset(e.recno);
    if (size < pos) return false;  // records before it are missing
    std::vector<std::uint8_t> rec(L);
    if (e.recno > 1) {
        if (!read_exactly(table, pos - L, rec.data(), L) || crc_of(rec.data(), L) != e.prev_crc) return false;
    }
    // A whole record already in its place must be this one (written before the crash).
    if (size >= pos + L && (!read_exactly(table, pos, rec.data(), L) || rec != e.record)) return false;
    if (e.texts.empty()) return true;
    std::uint64_t csize = 0;
    std::uint8_t first = 0;
    if (!comp || !comp->size(csize).ok() || csize < e.comp_size_before || !read_exactly(*comp, 0, &first, 1) ||
        first != 0x1A)
        return false;
    if (csize >= e.comp_ofs + e.texts.size()) {
        std::vector<std::uint8_t> t(e.texts.size());
        if (!read_exactly(*comp, e.comp_ofs, t.data(), t.size()) || t != e.texts) return false;
    }
    return true;
}

ErrorCode apply_entry(platform::File& table, platform::File* comp, const Entry& e) {
    const DbfHeader h = DbfHeader::from_image(e.table_image.data());
    if (comp) {
        if (!e.texts.empty() && !comp->write_at(e.comp_ofs, e.texts.data(), e.texts.size()).ok()) return err::DB_WRITE;
        if (!comp->write_at(0, e.comp_image.data(), e.comp_image.size()).ok()) return err::DB_WRITE;
    }
    const std::uint64_t pos = h.record_offset(e.recno);
    std::uint64_t size = 0;
    if (!table.size(size).ok()) return err::DB_READ;
    if (!table.write_at(pos, e.record.data(), e.record.size()).ok()) return err::DB_WRITE;
    // The end-of-file byte, unless a later record already follows (a later entry's).
    const std::uint64_t end = pos + e.record.size();
    const std::uint8_t eof = DBF_EOF;
    if (size <= end + 1 && !table.write_at(end, &eof, 1).ok()) return err::DB_WRITE;
    if (!table.write_at(0, e.table_image.data(), 8).ok()) return err::DB_WRITE;
    return err::OK;
}

}  // namespace

std::string registration_journal_path(const std::string& qso_table) {
    return platform::with_extension(qso_table, ".DBW");
}

RegistrationJournal::~RegistrationJournal() {
    if (qso_ && qso_->barrier == this) qso_->barrier = nullptr;
    if (comp_ && comp_->barrier == this) comp_->barrier = nullptr;
}

ErrorCode RegistrationJournal::open_for(DbfTable& qso, CompanionFile&) {
    if (qso.path.empty()) return err::CANNOT_OPEN;
    path_ = registration_journal_path(qso.path);
    std::vector<std::uint8_t> bytes;
    std::uint32_t epoch = 0;
    key_ = table_key(qso.path);
    if (load_journal(qso.path, bytes, epoch) && bytes.size() == FILE_SIZE) {
        // Entries no start has written to the files: they belong to the files as a crash left
        // them, so nothing is added behind them (the next start replays them).
        if (!valid_entries(bytes, epoch).empty()) return err::WORK_IO;
    } else {
        epoch = 1;
        if (const ErrorCode c = create_journal(path_, epoch, key_); c != err::OK) return c;
    }
    int e = 0;
    file_ = platform::File::open(path_, platform::OpenMode::ReadWrite, e);
    if (!file_.is_open()) return err::CANNOT_OPEN;
    epoch_ = epoch;
    pending_ = 0;
    return err::OK;
}

void RegistrationJournal::bind(DbfTable& qso, CompanionFile& comp) {
    if (qso_ && qso_ != &qso && qso_->barrier == this) qso_->barrier = nullptr;
    if (comp_ && comp_ != &comp && comp_->barrier == this) comp_->barrier = nullptr;
    qso_ = &qso;
    comp_ = &comp;
    qso.barrier = this;
    comp.barrier = this;
    have_last_ = false;
}

ErrorCode RegistrationJournal::append(DbfTable& qso, CompanionFile& comp, QsoRecord& rec, const CompanionEntry& texts,
                                      bool& journaled) {
    journaled = false;
    if (unusable_ || !qso.is_open() || !comp.is_open() || qso.access == DbfAccess::ReadOnly) return err::OK;
    if (!file_.is_open() && open_for(qso, comp) != err::OK) {
        unusable_ = true;
        return err::OK;
    }
    const std::size_t L = qso.header.record_length;
    if (!entry_fits(L, texts.empty() ? 0 : texts.size()) || qso.header.record_count == 0xFFFFFFFFu) return err::OK;
    // Files reopened or replaced since the last entry: what the journal holds is made durable
    // on whatever files are open now (the same files, or new ones already durable).
    if (qso_ != &qso || comp_ != &comp || qso.barrier != this || comp.barrier != this) {
        if (const ErrorCode c = checkpoint(); c != err::OK) return c;
        bind(qso, comp);
    }

    Entry e;
    const std::uint32_t count = qso.header.record_count;
    e.recno = count + 1;
    if (count > 0 && !(have_last_ && last_count_ == count)) {
        std::vector<std::uint8_t> prev(L);
        if (!qso.file.read_exact(qso.header.record_offset(count), prev.data(), L).ok()) return err::DB_READ;
        last_crc_ = crc_of(prev.data(), L);
    }
    e.prev_crc = count > 0 ? last_crc_ : 0;

    std::uint64_t comp_size = 0;
    if (!comp.file.size(comp_size).ok()) return err::CANNOT_OPEN;
    e.comp_size_before = static_cast<std::uint32_t>(std::min<std::uint64_t>(comp_size, 0xFFFFFFFFu));
    if (!texts.empty()) {
        const std::uint64_t end = std::max(comp_size, comp.append_from);
        // What companion_append refuses is refused there, the old way.
        if (comp_size < COMPANION_HEADER_LENGTH || end > 0x7FFFFFFFu - COMPANION_ENTRY_MAX) return err::OK;
        e.comp_ofs = static_cast<std::uint32_t>(end);
        e.texts.resize(texts.size());
        std::memcpy(e.texts.data(), texts.lengths.data(), 3);
        std::memcpy(e.texts.data() + 3, texts.text.data(), texts.size() - 3);
    }
    const std::uint32_t ofs_before = rec.ofs;
    rec.ofs = e.comp_ofs;
    const auto data = qso_pack(rec);
    e.record.resize(L);
    e.record[0] = ' ';
    std::memcpy(e.record.data() + 1, data.data(), L - 1);
    DbfHeader after = qso.header;
    after.record_count = e.recno;
    today_ymd(after.date.data());
    e.table_image = after.image();
    e.comp_image = comp.image;
    e.comp_image[0] = 0x1A;
    today_ymd(e.comp_image.data() + 1);
    put_le_u32(e.comp_image.data() + 4, comp.entry_count() + 1);

    // The one wait: the entry is durable, and with it the registration.
    const std::uint64_t slot = BLOCK * (1 + static_cast<std::uint64_t>(pending_));
    const Block b = entry_block(e, epoch_, pending_ + 1);
    if (!file_.write_at(slot, b.data(), b.size()).ok() || !file_.sync_data().ok()) {
        const Block zero{};
        file_.write_at(slot, zero.data(), zero.size());
        rec.ofs = ofs_before;
        return err::DB_WRITE;
    }

    // The files follow without waiting; a crash from here on is finished by the replay.
    busy_ = true;
    rec.ofs = ofs_before;
    ErrorCode c = qso_append_contact(qso, comp, rec, texts);
    if (c == err::OK && rec.ofs != e.comp_ofs) c = err::DB_WRITE;
    if (c == err::OK) c = dbf_store_header(qso);
    if (c == err::OK) c = companion_store_header(comp);
    busy_ = false;
    if (c != err::OK) {
        // Not registered after all: the entry is taken back, so that no start writes it.
        if (qso.header.record_count < e.recno) {
            const Block zero{};
            if (file_.write_at(slot, zero.data(), zero.size()).ok()) file_.sync_data();
        } else {
            ++pending_;
        }
        return c;
    }
    ++pending_;
    last_crc_ = crc_of(e.record.data(), L);
    last_count_ = e.recno;
    have_last_ = true;
    journaled = true;
    if (pending_ == REGISTRATION_JOURNAL_SLOTS) return checkpoint();
    return err::OK;
}

ErrorCode RegistrationJournal::checkpoint() {
    if (pending_ == 0) return err::OK;
    busy_ = true;
    ErrorCode c = err::OK;
    if (comp_ && comp_->is_open() && !comp_->file.sync().ok()) c = err::DB_WRITE;
    if (c == err::OK && qso_ && qso_->is_open() && !qso_->file.sync().ok()) c = err::DB_WRITE;
    if (c == err::OK) c = mark_empty(file_, epoch_ + 1, key_);
    busy_ = false;
    if (c != err::OK) return c;
    ++epoch_;
    pending_ = 0;
    return err::OK;
}

ErrorCode RegistrationJournal::before_write() {
    if (busy_ || pending_ == 0) return err::OK;
    return checkpoint();
}

void RegistrationJournal::closed() {
    if (pending_ == 0) close();
}

ErrorCode RegistrationJournal::close() {
    // Entries that could not be made durable keep the journal bound to the files: the next
    // write or registration tries again, and a crash leaves them to the replay.
    if (const ErrorCode c = checkpoint(); c != err::OK) return c;
    if (qso_ && qso_->barrier == this) qso_->barrier = nullptr;
    if (comp_ && comp_->barrier == this) comp_->barrier = nullptr;
    qso_ = nullptr;
    comp_ = nullptr;
    file_.close();
    unusable_ = false;
    have_last_ = false;
    return err::OK;
}

std::uint32_t registration_journal_pending(const std::string& qso_table) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t epoch = 0;
    if (!load_journal(qso_table, bytes, epoch)) return 0;
    return static_cast<std::uint32_t>(valid_entries(bytes, epoch).size());
}

ErrorCode registration_journal_recover(const std::string& qso_table, const std::string& companion, JournalReplay* out) {
    JournalReplay r;
    if (out) *out = r;
    const std::string path = registration_journal_path(qso_table);
    std::vector<std::uint8_t> bytes;
    std::uint32_t epoch = 0;
    if (!load_journal(qso_table, bytes, epoch)) return err::OK;
    const std::vector<Entry> entries = valid_entries(bytes, epoch);
    if (entries.empty()) return err::OK;

    // Files that are there but cannot be written keep the journal as it is (nothing is given
    // up for them); a missing companion file takes no texts (start-up makes a new, empty one).
    int e = 0;
    platform::File table = platform::File::open(qso_table, platform::OpenMode::ReadWrite, e);
    if (!table.is_open()) return err::CANNOT_OPEN;
    platform::File comp;
    if (!companion.empty() && platform::vfs().exists(companion)) {
        comp = platform::File::open(companion, platform::OpenMode::ReadWrite, e);
        if (!comp.is_open()) return err::CANNOT_OPEN;
    }
    platform::File* cp = comp.is_open() ? &comp : nullptr;
    for (const Entry& en : entries) {
        if (!entry_matches(table, cp, en)) break;
        if (const ErrorCode c = apply_entry(table, cp, en); c != err::OK) return c;
        ++r.applied;
    }
    r.refused = static_cast<std::uint32_t>(entries.size()) - r.applied;
    // The files first, then the journal marked empty.
    if (r.applied > 0) {
        if (cp && !cp->sync().ok()) return err::DB_WRITE;
        if (!table.sync().ok()) return err::DB_WRITE;
    }
    int je = 0;
    platform::File j = platform::File::open(path, platform::OpenMode::ReadWrite, je);
    if (!j.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = mark_empty(j, epoch + 1, table_key(qso_table)); c != err::OK) return c;
    if (out) *out = r;
    return err::OK;
}

ErrorCode registration_journal_settle(const std::string& qso_table, const std::string& companion) {
    if (registration_journal_pending(qso_table) == 0) return err::OK;
    platform::FileLock lock;
    if (lock.acquire(qso_table) == platform::LockResult::HeldElsewhere) return err::OK;
    return registration_journal_recover(qso_table, companion);
}

}  // namespace tarnik
