/*
 * Reads, changes, creates and packs dBASE table files record by record, with the table's state
 * held in a DbfTable. dbf_open checks the header and descriptors, and sequential reads then fill a
 * read-ahead copy of whole records. Record writes, appends and deletion marks all pass through
 * dbf_write_bytes, which asks the barrier first, writes to the file and then patches that copy.
 * The record count and date change in memory and in the dirty flags first; dbf_commit,
 * dbf_store_header or dbf_close brings them to the file. Packing instead builds a second file and
 * copies it back over the table.
 */
#include "db/dbf_table.h"
#include "db/dbf_read_ahead.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include "db/le_bytes.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>

namespace tarnik {

namespace {

// Sequential reads fill this many bytes of whole records at a time.
constexpr std::size_t READ_AHEAD_BYTES = 256 * 1024;

// A count of 0 marks the copy as empty; the buffer keeps its memory for the next fill.
void drop_read_ahead(DbfTable& t) {
    read_ahead_of(t).first = 0;
    read_ahead_of(t).count = 0;
}

// Brings the read-ahead copy up to date after len bytes were written at file offset pos.
void patch_read_ahead(DbfTable& t, std::uint64_t pos, const void* bytes, std::size_t len) {
    if (read_ahead_of(t).count == 0) return;
    const std::uint64_t a0 = t.header.record_offset(read_ahead_of(t).first);
    const std::uint64_t a1 = a0 + static_cast<std::uint64_t>(read_ahead_of(t).count) * t.header.record_length;
    // The overlap of the copy [a0, a1) and the write [pos, pos + len). With a copy at 1000 to 1580
    // and 100 bytes written at 1550, w0 is 1550 and w1 is 1580, so the first 30 bytes written go
    // to position 550 of the copy. Without an overlap, as for a record appended behind the copy,
    // nothing changes.
    const std::uint64_t w0 = std::max(a0, pos);
    const std::uint64_t w1 = std::min(a1, pos + len);
    if (w0 >= w1) return;
    std::memcpy(read_ahead_of(t).bytes.data() + (w0 - a0), static_cast<const std::uint8_t*>(bytes) + (w0 - pos),
                static_cast<std::size_t>(w1 - w0));
}

// Registrations the log's journal holds are made durable before any other write.
ErrorCode ask_barrier(DbfTable& t) { return t.barrier ? t.barrier->before_write() : err::OK; }

// The number is tested before the open state, so record 0 of a closed table gives RECORD_BELOW_1
// and not CANNOT_OPEN.
ErrorCode range_check(const DbfTable& t, std::uint32_t n) {
    if (n < 1) return err::RECORD_BELOW_1;
    if (n > t.header.record_count) return err::RECORD_PAST_END;
    if (!t.is_open()) return err::CANNOT_OPEN;
    return err::OK;
}

// Stores the header from the image: 8 bytes and the end-of-file byte when the count changed,
// else the first 4 (version and date). The update date becomes today.
ErrorCode store_header(DbfTable& t) {
    // A read-only table reports success with nothing written. The dirty flags are left as they are
    // here; callers clear them once their own work has succeeded, so a failed store can be tried
    // again.
    if (t.dirty == 0 || t.access == DbfAccess::ReadOnly) return err::OK;
    today_ymd(t.header.date.data());
    const auto img = t.header.image();
    if (t.dirty & DBF_DIRTY_COUNT) {
        // The first 8 bytes are the version, the three date bytes and the 4-byte record count; the
        // lengths behind them do not change while a table is open.
        if (!t.file.write_at(0, img.data(), 8).ok()) return err::DB_WRITE;
        const std::uint8_t eof = DBF_EOF;
        // Appends overwrite the old end-of-file byte and a zap cuts it off, so a new one is placed
        // behind the last counted record.
        if (!t.file.write_at(t.header.end_offset(), &eof, 1).ok()) return err::DB_WRITE;
    } else {
        if (!t.file.write_at(0, img.data(), 4).ok()) return err::DB_WRITE;
    }
    return err::OK;
}

// Reads and checks the descriptors; 2 when they do not describe records that fit the header.
ErrorCode read_descriptors(DbfTable& t) {
    // The caller must have checked that the header length is at least DBF_HEADER_SIZE + 1, or the
    // subtraction below would wrap to a huge size.
    const std::size_t hl = t.header.header_length;
    std::vector<std::uint8_t> desc(hl - DBF_HEADER_SIZE);
    const auto st = t.file.read_at(DBF_HEADER_SIZE, desc.data(), desc.size());
    if (!st.ok() || st.count != desc.size()) return err::DB_READ;
    std::size_t p = 0;
    // Field offsets count from the start of the record, where byte 0 is the deletion flag, so the
    // first field starts at 1.
    std::uint32_t offset = 1;
    t.fields.clear();
    while (p < desc.size() && desc[p] != DBF_TERMINATOR) {
        // A whole descriptor must lie before the terminator at header length - 1.
        if (p + DBF_DESCRIPTOR_SIZE > desc.size() - 1) return err::NOT_A_TABLE;
        const std::uint8_t* d = desc.data() + p;
        DbfField f;
        std::size_t name_len = 0;
        while (name_len < 11 && d[name_len] != 0) ++name_len;
        f.name.assign(reinterpret_cast<const char*>(d), name_len);
        f.type = static_cast<char>(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        f.offset = offset;
        if (f.width == 0) return err::NOT_A_TABLE;
        offset += f.width;
        t.fields.push_back(std::move(f));
        p += DBF_DESCRIPTOR_SIZE;
    }
    // After the loop, offset is the length the fields need, with the flag. Widths 7 and 50 give
    // 58, which fits a record length of 58 but not 57. A record longer than its fields is
    // accepted.
    if (t.fields.empty() || offset > t.header.record_length) return err::NOT_A_TABLE;
    return err::OK;
}

// Builds the complete file of an empty table: header, descriptors, terminator and end-of-file
// byte. The fields must have passed fields_valid, since the lengths are narrowed to 16 bits and
// the names copied without a check. In dBASE III sizes, two fields give a header length of 32 + 2
// * 32 + 1 = 97 and 98 bytes in all, with the terminator at 96 and the end-of-file byte at 97.
std::vector<std::uint8_t> make_header(std::uint8_t version, const std::vector<DbfFieldSpec>& fields, DbfHeader& h) {
    h = DbfHeader{};
    h.version = version;
    today_ymd(h.date.data());
    h.header_length = static_cast<std::uint16_t>(DBF_HEADER_SIZE + DBF_DESCRIPTOR_SIZE * fields.size() + 1);
    std::uint32_t rl = 1;
    for (const auto& f : fields) rl += f.width;
    h.record_length = static_cast<std::uint16_t>(rl);

    std::vector<std::uint8_t> bytes(h.header_length + 1u, 0);
    const auto img = h.image();
    std::memcpy(bytes.data(), img.data(), img.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint8_t* d = bytes.data() + DBF_HEADER_SIZE + i * DBF_DESCRIPTOR_SIZE;
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = 'C';
        d[16] = fields[i].width;
    }
    bytes[h.header_length - 1u] = DBF_TERMINATOR;
    bytes[h.header_length] = DBF_EOF;
    return bytes;
}

// Names stop at 10 characters so that the 11-byte name area of a descriptor keeps a closing zero.
// Record and header length must each fit the 16-bit fields of the header; the record length starts
// at 1 for the deletion flag.
bool fields_valid(const std::vector<DbfFieldSpec>& fields) {
    if (fields.empty()) return false;
    std::size_t rl = 1;
    for (const auto& f : fields) {
        if (f.width == 0 || f.name.empty() || f.name.size() > 10) return false;
        rl += f.width;
    }
    return rl <= 0xFFFF && DBF_HEADER_SIZE + DBF_DESCRIPTOR_SIZE * fields.size() + 1 <= 0xFFFF;
}

}  // namespace

// Defaulted here because destroying or replacing the owned read-ahead needs its complete type, and
// dbf_read_ahead.h, which defines it, itself includes dbf_table.h.
DbfTable::DbfTable() = default;
DbfTable::DbfTable(DbfTable&&) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&&) noexcept = default;
DbfTable::~DbfTable() = default;

// Numbers are stored low byte first: a record count of 300 (0x012C) becomes 2C 01 00 00 at bytes 4
// to 7. Bytes after the record length stay zero.
std::array<std::uint8_t, DBF_IMAGE_SIZE> DbfHeader::image() const {
    std::array<std::uint8_t, DBF_IMAGE_SIZE> b{};
    b[0] = version;
    b[1] = date[0];
    b[2] = date[1];
    b[3] = date[2];
    put_le_u32(&b[4], record_count);
    put_le_u16(&b[8], header_length);
    put_le_u16(&b[10], record_length);
    return b;
}

// Takes the values as they stand, from at least 12 readable bytes; dbf_open does the checking.
DbfHeader DbfHeader::from_image(const std::uint8_t* b) {
    DbfHeader h;
    h.version = b[0];
    h.date = {b[1], b[2], b[3]};
    h.record_count = le_u32(&b[4]);
    h.header_length = le_u16(&b[8]);
    h.record_length = le_u16(&b[10]);
    return h;
}

// The name must match exactly, including case, and the first match wins. The pointer leads into
// the fields vector, so it ends when the table is closed or reopened.
const DbfField* DbfTable::find_field(const std::string& name) const {
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

// The date is that of Japan, whatever the machine's time zone; the year keeps its last two digits,
// so 2031 is stored as 31.
void today_ymd(std::uint8_t out[3]) {
    const platform::DateTime d = platform::jst_now();
    out[0] = static_cast<std::uint8_t>(d.year % 100);
    out[1] = static_cast<std::uint8_t>(d.month);
    out[2] = static_cast<std::uint8_t>(d.day);
}

// A table already open in t is closed first, which stores its pending header. On failure t is left
// empty, with one exception: TABLE_SIZE_MISMATCH leaves it open.
ErrorCode dbf_open(const std::string& path, DbfTable& t, DbfAccess access) {
    if (t.is_open()) dbf_close(t);
    t = DbfTable{};
    int e = 0;
    platform::File f = platform::File::open(
        path, access == DbfAccess::ReadOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite, e);
    if (!f.is_open()) return err::CANNOT_OPEN;
    t.file = std::move(f);
    t.access = access;
    t.path = path;

    auto fail = [&t](ErrorCode code) {
        t.file.close();
        t = DbfTable{};
        return code;
    };
    std::uint8_t img[DBF_IMAGE_SIZE];
    const auto st = t.file.read_at(0, img, sizeof img);
    if (!st.ok() || st.count < sizeof img) return fail(err::DB_READ);
    t.header = DbfHeader::from_image(img);
    if (t.header.version != DBF_VERSION_DBASE3 && t.header.version != DBF_VERSION_OWN) return fail(err::NOT_A_TABLE);

    std::uint64_t size = 0;
    if (!t.file.size(size).ok()) return fail(err::DB_READ);
    // The terminator needs one byte after the fixed header, and a record length of 0 would later
    // be a divisor.
    if (t.header.header_length < DBF_HEADER_SIZE + 1 || t.header.header_length > size || t.header.record_length == 0)
        return fail(err::NOT_A_TABLE);
    if (const ErrorCode c = read_descriptors(t); c != err::OK) return fail(c);

    // The records on file must be the ones the header counts (the end-of-file byte may follow,
    // or be missing after appends that were not yet committed).
    const std::uint64_t end = t.header.end_offset();
    // Returned without fail(), so the table stays open and can be handed to dbf_repair_count. With
    // a header of 97, records of 58 and a count of 3, the end is 97 + 174 = 271: sizes 271 and 272
    // pass, while 330, one uncounted record more, is a mismatch.
    if (size != end && size != end + 1) return err::TABLE_SIZE_MISMATCH;
    return err::OK;
}

// Makes the header's count agree with the file's length. lost receives how many counted records
// the file no longer holds; records found beyond the old count are taken in without being reported
// there.
ErrorCode dbf_repair_count(DbfTable& t, std::uint32_t* lost) {
    if (lost) *lost = 0;
    if (!t.is_open()) return err::CANNOT_OPEN;
    if (t.access == DbfAccess::ReadOnly) return err::DB_WRITE;
    if (const ErrorCode c = ask_barrier(t); c != err::OK) return c;
    std::uint64_t size = 0;
    if (!t.file.size(size).ok()) return err::DB_READ;
    const std::uint64_t hl = t.header.header_length;
    const std::uint64_t L = t.header.record_length;
    std::uint64_t body = size > hl ? size - hl : 0;
    // One byte left over can be the end-of-file byte or the first byte of a cut-off record, so its
    // value is read before it is discounted.
    if (body % L == 1) {
        std::uint8_t last = 0;
        const auto st = t.file.read_at(size - 1, &last, 1);
        if (st.ok() && st.count == 1 && last == DBF_EOF) body -= 1;  // the end-of-file byte
    }
    // Only whole records are kept. A part of a record at the end is cut off: an append that a
    // crash cut short, or what is left of a record of a file that lost its tail (the records
    // before it are still good, so the log stays usable).
    const std::uint64_t whole = body / L;
    if (whole > 0xFFFFFFFFu) return err::NOT_A_TABLE;
    // With a header of 97, records of 58 and a size of 300, the body is 203: 3 whole records and
    // 29 stray bytes, so the file is cut to 271.
    if (body % L != 0) {
        if (!t.file.truncate(hl + whole * L).ok()) return err::DB_WRITE;
        body = whole * L;
    }
    // The copy may hold records numbered beyond the new count.
    drop_read_ahead(t);
    if (lost && whole < t.header.record_count) *lost = t.header.record_count - static_cast<std::uint32_t>(whole);
    t.header.record_count = static_cast<std::uint32_t>(whole);
    t.dirty |= DBF_DIRTY_WRITTEN | DBF_DIRTY_COUNT;
    return dbf_commit(t);
}

// Creates the file and leaves it open in t. The file is moved into t after the header was written,
// so t stays closed when a step fails. Nothing is synced here.
ErrorCode dbf_create_open(const std::string& path, std::uint8_t version, const std::vector<DbfFieldSpec>& fields,
                          DbfTable& t) {
    if (t.is_open()) dbf_close(t);
    t = DbfTable{};
    if (!fields_valid(fields)) return err::NOT_A_TABLE;
    DbfHeader h;
    const auto bytes = make_header(version, fields, h);
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::Create, e);
    if (!f.is_open()) return err::CANNOT_OPEN;
    if (!f.write_at(0, bytes.data(), bytes.size()).ok()) return err::DB_WRITE;
    t.file = std::move(f);
    t.header = h;
    t.path = path;
    std::uint32_t offset = 1;
    for (const auto& wanted : fields) {
        DbfField fd;
        fd.name = wanted.name;
        fd.width = wanted.width;
        fd.offset = offset;
        offset += wanted.width;
        t.fields.push_back(std::move(fd));
    }
    return err::OK;
}

// Builds the bytes of a whole table in memory, without touching a file. Each record gets a blank
// deletion flag; text shorter than the data length is padded with blanks and longer text is cut.
// Field specs that are not valid give an empty result.
std::vector<std::uint8_t> dbf_table_image(std::uint8_t version, const std::array<std::uint8_t, 3>& date,
                                          const std::vector<DbfFieldSpec>& fields,
                                          const std::vector<std::string>& records) {
    if (!fields_valid(fields)) return {};
    DbfHeader h;
    std::vector<std::uint8_t> bytes = make_header(version, fields, h);
    // make_header has put in today's date and a count of 0, so the header image is made again with
    // the caller's date and the real count.
    h.date = date;
    h.record_count = static_cast<std::uint32_t>(records.size());
    const auto img = h.image();
    std::memcpy(bytes.data(), img.data(), img.size());
    bytes.resize(h.header_length);  // without the end-of-file byte of an empty table
    const std::size_t data_length = h.record_length - 1u;
    bytes.reserve(bytes.size() + records.size() * h.record_length + 1);
    for (const std::string& r : records) {
        bytes.push_back(' ');
        const std::size_t n = std::min(r.size(), data_length);
        bytes.insert(bytes.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
        bytes.insert(bytes.end(), data_length - n, static_cast<std::uint8_t>(' '));
    }
    bytes.push_back(DBF_EOF);
    return bytes;
}

// Reads from the file itself, past the read-ahead, and leaves current_record alone, so it does not
// disturb a sequential walk. The range may run on into later records but not past the last counted
// one.
bool dbf_read_bytes(DbfTable& t, std::uint32_t n, void* buf, std::size_t offset, std::size_t len) {
    if (!t.is_open() || n < 1) return false;
    const std::uint64_t at = t.header.record_offset(n) + offset;
    if (at + len > t.header.end_offset()) return false;
    // Read into a buffer of its own first, so buf is unchanged when the read fails.
    std::vector<std::uint8_t> bytes(len);
    if (!t.file.read_exact(at, bytes.data(), len).ok()) return false;
    std::memcpy(buf, bytes.data(), len);
    return true;
}

// The file is closed directly: its header is already complete, so there is nothing for dbf_close
// to store.
ErrorCode dbf_create(const std::string& path, std::uint8_t version, const std::vector<DbfFieldSpec>& fields) {
    DbfTable t;
    const ErrorCode c = dbf_create_open(path, version, fields, t);
    if (c != err::OK) return c;
    return t.file.close().ok() ? err::OK : err::DB_WRITE;
}

// Gives the whole record, with its deletion flag at byte 0; buf must hold the record length. A
// read of the record after current_record counts as sequential and fills the read-ahead, while a
// jump elsewhere reads one record and keeps the copy as it was.
ErrorCode dbf_read_record(DbfTable& t, std::uint32_t n, void* buf) {
    if (const ErrorCode c = range_check(t, n); c != err::OK) return c;
    const std::size_t L = t.header.record_length;
    const bool sequential = n == t.current_record + 1;
    t.current_record = n;
    if (n >= read_ahead_of(t).first && n - read_ahead_of(t).first < read_ahead_of(t).count &&
        read_ahead_of(t).count > 0) {
        std::memcpy(buf, read_ahead_of(t).bytes.data() + static_cast<std::size_t>(n - read_ahead_of(t).first) * L, L);
        return err::OK;
    }
    if (sequential) {
        // At 58 bytes a record, one fill takes 262144 / 58 = 4519 records. In a table of 5000, the
        // second fill starts at record 4520 and takes the remaining 481. A record longer than the
        // whole buffer size still counts as one.
        const std::uint32_t per_fill = static_cast<std::uint32_t>(std::max<std::size_t>(1, READ_AHEAD_BYTES / L));
        const std::uint32_t count = std::min(per_fill, t.header.record_count - n + 1);
        if (count > 1) {
            read_ahead_of(t).bytes.resize(static_cast<std::size_t>(count) * L);
            const auto st =
                t.file.read_at(t.header.record_offset(n), read_ahead_of(t).bytes.data(), read_ahead_of(t).bytes.size());
            // A short read still serves the whole records it brought; a part of a record at its
            // end is left out.
            const std::uint32_t got = st.ok() ? static_cast<std::uint32_t>(st.count / L) : 0;
            if (got >= 1) {
                read_ahead_of(t).first = n;
                read_ahead_of(t).count = got;
                std::memcpy(buf, read_ahead_of(t).bytes.data(), L);
                return err::OK;
            }
            // The failed fill may have overwritten the buffer, so the old range no longer
            // describes it. The record is then tried alone below.
            drop_read_ahead(t);
        }
    }
    const auto st = t.file.read_at(t.header.record_offset(n), buf, L);
    if (!st.ok() || st.count != L) return err::DB_READ;
    return err::OK;
}

// Gives the data without the deletion flag, so a deleted record looks like any other here; use
// dbf_read_record to tell them apart. buf must hold the record length less 1.
ErrorCode dbf_read(DbfTable& t, std::uint32_t n, void* buf) {
    if (const ErrorCode c = range_check(t, n); c != err::OK) return c;
    const std::size_t L = t.header.record_length;
    // A record already in the read-ahead is copied from there directly (walks read every record).
    if (read_ahead_of(t).count > 0 && n >= read_ahead_of(t).first &&
        n - read_ahead_of(t).first < read_ahead_of(t).count) {
        t.current_record = n;
        std::memcpy(buf, read_ahead_of(t).bytes.data() + static_cast<std::size_t>(n - read_ahead_of(t).first) * L + 1,
                    L - 1);
        return err::OK;
    }
    // Whole record through the read-ahead, then the data without the flag.
    std::uint8_t local[512];
    std::vector<std::uint8_t> big;
    std::uint8_t* rec = local;
    if (L > sizeof local) {
        big.resize(L);
        rec = big.data();
    }
    const ErrorCode c = dbf_read_record(t, n, rec);
    if (c != err::OK) return c;
    std::memcpy(buf, rec + 1, L - 1);
    return err::OK;
}

// Offset 0 is the deletion flag and the data starts at 1. A write may run on into the following
// records, as long as it ends within the counted ones.
ErrorCode dbf_write_bytes(DbfTable& t, std::uint32_t n, const void* bytes, std::size_t offset, std::size_t len) {
    if (const ErrorCode c = range_check(t, n); c != err::OK) return c;
    const std::uint64_t pos = t.header.record_offset(n) + offset;
    // Writes stay inside the records the table holds.
    if (pos + len > t.header.end_offset()) return err::RECORD_PAST_END;
    if (const ErrorCode c = ask_barrier(t); c != err::OK) return c;
    t.current_record = n;
    const auto st = t.file.write_at(pos, bytes, len);
    // A write that failed midway has changed the file too, so it also sets the flag.
    if (st.count > 0) t.dirty |= DBF_DIRTY_WRITTEN;
    if (!st.ok()) {
        // How much of the range reached the file is uncertain, so the copy is given up and later
        // reads go back to the file.
        drop_read_ahead(t);
        return err::DB_WRITE;
    }
    patch_read_ahead(t, pos, bytes, len);
    return err::OK;
}

// data must hold the full data length. The flag byte is not written, so a deleted record stays
// deleted.
ErrorCode dbf_write(DbfTable& t, std::uint32_t n, const void* data) {
    return dbf_write_bytes(t, n, data, 1, t.header.data_length());
}

// The record keeps its number and stays in the count until dbf_pack removes it.
ErrorCode dbf_mark_deleted(DbfTable& t, std::uint32_t n) {
    const char star = '*';
    return dbf_write_bytes(t, n, &star, 0, 1);
}

// Adds a record behind the last one, from a full data length of bytes. The count in the file
// follows at the next header store; if the program dies before that, dbf_open finds the size
// mismatch that dbf_repair_count settles.
ErrorCode dbf_append(DbfTable& t, const void* data) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    // One more record would wrap the 32-bit count to 0.
    if (t.header.record_count == 0xFFFFFFFFu) return err::DB_WRITE;
    if (const ErrorCode c = ask_barrier(t); c != err::OK) return c;
    const std::size_t L = t.header.record_length;
    const std::uint64_t pos = t.header.end_offset();
    // What the new record covers (the end-of-file byte at least), to put it back on failure.
    std::uint64_t old_size = 0;
    if (!t.file.size(old_size).ok()) return err::DB_WRITE;
    std::vector<std::uint8_t> old_tail;
    if (old_size > pos) {
        old_tail.resize(static_cast<std::size_t>(std::min<std::uint64_t>(old_size - pos, L)));
        const auto st = t.file.read_at(pos, old_tail.data(), old_tail.size());
        if (!st.ok() || st.count != old_tail.size()) return err::DB_READ;
    }
    std::vector<std::uint8_t> rec(L);
    rec[0] = ' ';
    std::memcpy(rec.data() + 1, data, L - 1);

    const std::uint8_t dirty_before = t.dirty;
    const std::uint32_t current_before = t.current_record;
    // The count goes up before the write because dbf_write_bytes refuses a record or range beyond
    // it; a failure takes it back below.
    t.header.record_count += 1;
    t.dirty |= DBF_DIRTY_WRITTEN | DBF_DIRTY_COUNT;
    const ErrorCode c = dbf_write_bytes(t, t.header.record_count, rec.data(), 0, L);
    if (c != err::OK) {
        t.header.record_count -= 1;
        t.dirty = dirty_before;
        t.current_record = current_before;
        // Best effort: the bytes the record covered and the old length of the file.
        if (!old_tail.empty()) t.file.write_at(pos, old_tail.data(), old_tail.size());
        // With the old end at 271 and a size of 272, the one saved byte is put back at 271 and the
        // file cut to 272 again.
        t.file.truncate(old_size);
    }
    return c;
}

// Reads len bytes from record n on, straight from the file. The count is not consulted, so the
// caller keeps the range within the table; a short read is an error.
ErrorCode dbf_read_block(DbfTable& t, std::uint32_t n, void* buf, std::size_t len) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    if (n < 1) return err::RECORD_BELOW_1;
    const auto st = t.file.read_at(t.header.record_offset(n), buf, len);
    if (!st.ok() || st.count != len) return err::DB_READ;
    return err::OK;
}

namespace {

std::string pack_partial_path(const std::string& path) { return path + ".pk~"; }
std::string pack_copy_path(const std::string& path) { return path + ".pk$"; }

// Copies the packed copy over the table in place (the table keeps its file and its lock),
// cuts it to the copy's length and makes it durable. buf: at least one byte.
ErrorCode pack_copy_back(platform::File& table, const std::string& copy_path, std::uint8_t* buf, std::size_t buf_size) {
    // Starts from byte 0 each time and leaves the copy in place, so an interrupted run can simply
    // be repeated.
    int e = 0;
    platform::File copy = platform::File::open(copy_path, platform::OpenMode::ReadOnly, e);
    if (!copy.is_open()) return err::CANNOT_OPEN;
    std::uint64_t n = 0;
    if (!copy.size(n).ok()) return err::DB_READ;
    for (std::uint64_t at = 0; at < n;) {
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(buf_size, n - at));
        if (!copy.read_exact(at, buf, len).ok()) return err::DB_READ;
        if (!table.write_at(at, buf, len).ok()) return err::DB_WRITE;
        at += len;
    }
    // The cut comes after the copying, since the packed table is shorter, and the sync comes
    // before the callers remove the copy, which until then is the one complete version.
    if (!table.truncate(n).ok() || !table.sync().ok()) return err::DB_WRITE;
    return err::OK;
}

}  // namespace

// Packing is crash-safe: the kept records are first written to a complete copy beside the
// table (".pk~" while it is written, renamed to ".pk$" once it is whole and durable), which
// is then copied over the table in place. A crash before the rename leaves the table as it
// was; a crash after it leaves the copy, which dbf_pack_recover puts in place at the next
// start. The records are never half moved inside the table itself.
ErrorCode dbf_pack(DbfTable& t, void* work, std::size_t work_size, const std::vector<std::uint32_t>& drop) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = ask_barrier(t); c != err::OK) return c;
    const std::size_t L = t.header.record_length;
    const std::uint32_t count = t.header.record_count;
    std::vector<std::uint8_t> own;
    auto* buf = static_cast<std::uint8_t*>(work);
    // Records handled per block: a work area of 1000 bytes holds 17 records of 58. If it holds
    // none, a buffer for one record is used instead.
    std::size_t k = work_size / L;
    if (k == 0) {
        own.resize(L);
        buf = own.data();
        k = 1;
    }

    // A binary search, so drop must be sorted in ascending order. Numbers outside the table match
    // nothing. A record goes when it is listed here or when its flag is anything but a blank.
    auto dropped = [&drop](std::uint32_t r) { return std::binary_search(drop.begin(), drop.end(), r); };
    // Nothing deleted: the file is not touched at all.
    bool any_deleted = std::any_of(drop.begin(), drop.end(), [count](std::uint32_t r) { return r >= 1 && r <= count; });
    for (std::uint32_t r = 1; r <= count && !any_deleted;) {
        const std::uint32_t m = static_cast<std::uint32_t>(std::min<std::uint64_t>(k, count - r + 1));
        if (const ErrorCode c = dbf_read_block(t, r, buf, m * L); c != err::OK) return c;
        for (std::uint32_t i = 0; i < m; ++i)
            if (buf[i * L] != ' ') any_deleted = true;
        r += m;
    }
    if (!any_deleted) return err::OK;

    platform::Vfs& vfs = platform::vfs();
    const std::string part = pack_partial_path(t.path), done = pack_copy_path(t.path);
    const std::string dir = platform::folder_of(t.path);
    auto failed = [&](ErrorCode c) {
        vfs.remove(part);
        return c;
    };
    // The copy: the header (new count, today's date) and the descriptors, the kept records,
    // the end-of-file byte.
    int e = 0;
    // A fresh file: one left by a crash is removed, and a link under the name is never followed.
    vfs.remove(part);
    platform::File out = platform::File::open(part, platform::OpenMode::CreateNew, e);
    if (!out.is_open()) return err::WORK_CREATE;
    std::vector<std::uint8_t> head(t.header.header_length);
    if (!t.file.read_exact(0, head.data(), head.size()).ok()) return failed(err::DB_READ);
    std::uint64_t at = t.header.header_length;
    std::uint32_t kept = 0;
    for (std::uint32_t r = 1; r <= count;) {
        const std::uint32_t m = static_cast<std::uint32_t>(std::min<std::uint64_t>(k, count - r + 1));
        if (const ErrorCode c = dbf_read_block(t, r, buf, m * L); c != err::OK) return failed(c);
        std::size_t n = 0;  // compacted in place in the block
        for (std::uint32_t i = 0; i < m; ++i) {
            if (buf[i * L] != ' ' || dropped(r + i)) continue;
            // Kept records close up within the block: of four with the second deleted, the third
            // moves to place 1 and the fourth to place 2, leaving n at 3. The target never lies
            // behind the source, so no record is overwritten before it has moved.
            if (n != i) std::memmove(buf + n * L, buf + i * L, L);
            ++n;
        }
        if (n > 0 && !out.write_at(at, buf, n * L).ok()) return failed(err::DB_WRITE);
        at += n * L;
        kept += static_cast<std::uint32_t>(n);
        r += m;
    }
    DbfHeader packed = t.header;
    packed.record_count = kept;
    today_ymd(packed.date.data());
    const auto img = packed.image();
    // Version, date and count are replaced; the lengths and descriptors stay as read from the
    // table.
    std::memcpy(head.data(), img.data(), 8);
    const std::uint8_t eof = DBF_EOF;
    // The sync must come before the rename, because the final name is what tells dbf_pack_recover
    // that the copy is whole.
    if (!out.write_at(0, head.data(), head.size()).ok() || !out.write_at(at, &eof, 1).ok() || !out.sync().ok() ||
        !out.close().ok())
        return failed(err::DB_WRITE);
    if (platform::durable_rename(part, done) != 0) return failed(err::DB_WRITE);

    // From here the copy is the table; a failure is finished by dbf_pack_recover.
    drop_read_ahead(t);
    if (const ErrorCode c = pack_copy_back(t.file, done, buf, k * L); c != err::OK) return c;
    vfs.remove(done);
    vfs.sync_dir(dir);
    t.header.record_count = kept;
    t.header.date = packed.date;
    // With 0 here, a read of record 1 counts as sequential again.
    t.current_record = 0;
    t.dirty |= DBF_DIRTY_WRITTEN | DBF_DIRTY_COUNT;
    return err::OK;
}

// Must run before the table is opened for use, since it may replace the contents of the file. On
// an error the finished copy stays, so a later call can try again.
ErrorCode dbf_pack_recover(const std::string& path) {
    platform::Vfs& vfs = platform::vfs();
    const std::string part = pack_partial_path(path), done = pack_copy_path(path);
    if (vfs.exists(part)) vfs.remove(part);  // a copy that was never completed
    if (!vfs.exists(done)) return err::OK;
    int e = 0;
    platform::File table = platform::File::open(path, platform::OpenMode::ReadWrite, e);
    if (!table.is_open()) return err::CANNOT_OPEN;
    std::vector<std::uint8_t> buf(64 * 1024);
    if (const ErrorCode c = pack_copy_back(table, done, buf.data(), buf.size()); c != err::OK) return c;
    if (!table.close().ok()) return err::DB_WRITE;
    vfs.remove(done);
    vfs.sync_dir(platform::folder_of(path));
    return err::OK;
}

// Empties the table but keeps its header and field descriptors. The cut also takes the end-of-file
// byte, which returns with the count at the next header store.
ErrorCode dbf_zap(DbfTable& t) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = ask_barrier(t); c != err::OK) return c;
    drop_read_ahead(t);
    if (!t.file.truncate(t.header.header_length).ok()) return err::DB_WRITE;
    t.header.record_count = 0;
    t.current_record = 0;
    t.dirty |= DBF_DIRTY_WRITTEN | DBF_DIRTY_COUNT;
    return err::OK;
}

// Makes the changes durable. The barrier is asked even when nothing is dirty, and the flags are
// cleared after the sync, so a commit that failed can be repeated.
ErrorCode dbf_commit(DbfTable& t) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = ask_barrier(t); c != err::OK) return c;
    if (t.dirty == 0) return err::OK;
    if (const ErrorCode c = store_header(t); c != err::OK) return c;
    if (!t.file.sync().ok()) return err::DB_WRITE;
    t.dirty = 0;
    return err::OK;
}

// Brings the header to the file without a sync; when it reaches the disk is left to the system.
ErrorCode dbf_store_header(DbfTable& t) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    if (const ErrorCode c = store_header(t); c != err::OK) return c;
    t.dirty = 0;
    return err::OK;
}

// The file is closed and t emptied even when an earlier step fails, and the first error is the one
// returned. If the barrier fails, the header is not stored.
ErrorCode dbf_close(DbfTable& t) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    ErrorCode c = ask_barrier(t);
    if (c == err::OK) c = store_header(t);
    if (!t.file.close().ok() && c == err::OK) c = err::DB_WRITE;
    // Told before t is reset, because the reset also drops the pointer to the barrier.
    if (t.barrier) t.barrier->closed();
    t = DbfTable{};
    return c;
}

// Writes through a file handle of its own, with the caller's header giving the positions and the
// limits. A DbfTable open on the same file does not see the change in its read-ahead.
ErrorCode dbf_write_bytes_at_path(const std::string& path, const DbfHeader& image, std::uint32_t n, const void* bytes,
                                  std::size_t offset, std::size_t len) {
    DbfTable t;
    int e = 0;
    t.file = platform::File::open(path, platform::OpenMode::ReadWrite, e);
    if (!t.file.is_open()) return err::CANNOT_OPEN;
    t.header = image;
    const ErrorCode c = dbf_write_bytes(t, n, bytes, offset, len);
    t.file.close();  // the header is not stored: the image belongs to the caller
    return c;
}

// The count in the image is not consulted: a range beyond the file shows as a short read and gives
// false. The contents of buf count only when the result is true.
bool dbf_read_bytes_at_path(const std::string& path, const DbfHeader& image, std::uint32_t n, void* buf,
                            std::size_t offset, std::size_t len) {
    if (n < 1) return false;
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return false;
    const auto st = f.read_at(image.record_offset(n) + offset, buf, len);
    return st.ok() && st.count == len;
}

}  // namespace tarnik
