// Table files in the dBASE III layout: the QSO table, the master file, the settings file, the
// work tables and the tables written for other programs. The engine knows nothing about the
// meaning of the fields: a record is a run of bytes that its owner interprets.
//
// File layout (all numbers little-endian):
//   OFFSET                          SIZE              DESCRIPTION
//   0                               32                table header
//   32                              32 x fields       field descriptors, in record order
//   header length - 1               1                 terminator 0x0D
//   header length                   record length x n the records, record 1 first
//   header length + rec len x n     1                 end-of-file byte 0x1A
//
// Table header:
//   0   1   version: 3 = plain dBASE III, 0x1A = this system's own form; nothing else opens
//   1   3   date of the last update: year modulo 100, month, day
//   4   4   record count, unsigned
//   8   2   header length: 32 + 32 x fields + 1
//   10  2   record length: 1 + the sum of the field widths
//   12  20  zero
//
// Field descriptor:
//   0   11  field name, upper-case ASCII, NUL-padded
//   11  1   type "C"
//   12  4   zero in the file
//   16  1   width in bytes
//   17  1   decimal count 0
//   18  14  zero
//
// Record n starts at header length + (n - 1) x record length; its first byte is the deletion
// flag (" " live, "*" deleted; anything but a blank counts as deleted when packing).
#pragma once

#include "db/error_code.h"
#include "db/write_barrier.h"
#include "platform/file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnik {

constexpr std::uint8_t DBF_VERSION_DBASE3 = 0x03;
constexpr std::uint8_t DBF_VERSION_OWN = 0x1A;
constexpr std::uint8_t DBF_TERMINATOR = 0x0D;
constexpr std::uint8_t DBF_EOF = 0x1A;
constexpr std::size_t DBF_HEADER_SIZE = 32;
constexpr std::size_t DBF_DESCRIPTOR_SIZE = 32;
constexpr std::size_t DBF_IMAGE_SIZE = 12;

// Dirty flags of an open table.
constexpr std::uint8_t DBF_DIRTY_WRITTEN = 0x01;  // the file was written since the header was stored
constexpr std::uint8_t DBF_DIRTY_COUNT = 0x02;    // the record count changed since then

// A field to create: name (at most 10 characters, upper case) and width in bytes (1-255).
struct DbfFieldSpec {
    std::string name;
    std::uint8_t width = 0;
};

// A field descriptor as read at open.
struct DbfField {
    std::string name;  // without the NUL padding
    char type = 'C';
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
    std::uint32_t offset = 0;  // position of the first byte within the record (the flag is 0)
};

// Header bytes 0-11 as read at open and kept up to date while the table is open.
struct DbfHeader {
    std::uint8_t version = 0;
    std::array<std::uint8_t, 3> date{};  // year % 100, month, day
    std::uint32_t record_count = 0;      // authoritative while the table is open
    std::uint16_t header_length = 0;
    std::uint16_t record_length = 0;

    // Record data: the record without its deletion flag.
    std::size_t data_length() const { return record_length > 0 ? record_length - 1u : 0u; }
    std::uint64_t record_offset(std::uint32_t n) const {
        return header_length + static_cast<std::uint64_t>(n - 1) * record_length;
    }
    std::uint64_t end_offset() const {
        return header_length + static_cast<std::uint64_t>(record_count) * record_length;
    }
    std::array<std::uint8_t, DBF_IMAGE_SIZE> image() const;
    static DbfHeader from_image(const std::uint8_t* bytes);
};

enum class DbfAccess {
    ReadWrite,
    ReadOnly,  // opened read-only, so a table that is only read works on read-only media
};

namespace dbf_detail {
struct ReadAhead;  // the engine's copy of the records after a sequential read (db/dbf_read_ahead.h)
}

// An open table. Not open is its own state (no file), never a magic handle value.
struct DbfTable {
    DbfHeader header;
    std::vector<DbfField> fields;      // the descriptors, in record order
    std::uint32_t current_record = 0;  // the record last read or written; 0 after open
    std::uint8_t dirty = 0;
    DbfAccess access = DbfAccess::ReadWrite;
    platform::File file;
    std::string path;

    // The engine's read-ahead of sequential reads, made when first needed.
    std::unique_ptr<dbf_detail::ReadAhead> read_ahead;
    // Asked before every write, commit, pack and close (the registration journal of the log
    // sets it on the QSO table); null for every other table.
    WriteBarrier* barrier = nullptr;

    DbfTable();
    DbfTable(DbfTable&&) noexcept;
    DbfTable& operator=(DbfTable&&) noexcept;
    ~DbfTable();

    bool is_open() const { return file.is_open(); }
    std::uint32_t record_count() const { return header.record_count; }
    std::size_t data_length() const { return header.data_length(); }
    // The descriptor of that name (exact, case-sensitive), or null.
    const DbfField* find_field(const std::string& name) const;
};

// Opens an existing table, reads and checks its header and descriptors.
//  5  the file cannot be opened
//  21 fewer than 12 header bytes (or the descriptors) can be read
//  2  version byte not 3 or 0x1A, or the header does not describe a table that fits the file:
//     header length below 33 or past the end of the file, descriptors running past the header,
//     a field width of 0, record length not 1 + the sum of the widths
//  TABLE_SIZE_MISMATCH  the file holds a different number of records than the header says (a
//     crash before the header was stored). The table is left OPEN, so the caller can offer
//     dbf_repair_count or close it; no record has been touched.
// On 2, 5 and 21 the table is not open. On success the dirty flags and current record are 0.
ErrorCode dbf_open(const std::string& path, DbfTable& t, DbfAccess access = DbfAccess::ReadWrite);

// Sets the record count to the whole records after the header (the end-of-file byte may
// follow), stores the header and the end-of-file byte and syncs the file. A torn part of a
// record at the end (a crash during an append, or a file that lost its tail) is cut off
// first. lost (when given) is set to the records the header counted that are no longer whole
// on file (0 when the file holds as many or more).
ErrorCode dbf_repair_count(DbfTable& t, std::uint32_t* lost = nullptr);

// Creates (or truncates) path as a complete empty table with today's date and closes it.
//  5 cannot create; 22 short write; 2 a field list that cannot be a table (no field, a width
//  of 0, a name longer than 10 characters, record length above 65535).
ErrorCode dbf_create(const std::string& path, std::uint8_t version, const std::vector<DbfFieldSpec>& fields);
// The same, leaving the new table open in t (used for exported tables).
ErrorCode dbf_create_open(const std::string& path, std::uint8_t version, const std::vector<DbfFieldSpec>& fields,
                          DbfTable& t);

// Reads the record data (record length - 1 bytes) of record n into buf.
//  11 n < 1, 10 n > record count (current record unchanged); 5 not open; 21 short read.
ErrorCode dbf_read(DbfTable& t, std::uint32_t n, void* buf);
// Reads the whole record, deletion flag included (record length bytes). Codes as dbf_read.
ErrorCode dbf_read_record(DbfTable& t, std::uint32_t n, void* buf);
// Writes len bytes at offset `offset` of record n (0 is the deletion flag). Codes as dbf_read,
// 22 on a short write. Sets the current record and dirty bit 0.
ErrorCode dbf_write_bytes(DbfTable& t, std::uint32_t n, const void* bytes, std::size_t offset, std::size_t len);
ErrorCode dbf_write(DbfTable& t, std::uint32_t n, const void* data);
ErrorCode dbf_mark_deleted(DbfTable& t, std::uint32_t n);
// Appends a live record; a failed write leaves the count, the dirty flags and the file as
// they were.
ErrorCode dbf_append(DbfTable& t, const void* data);
// Reads len bytes from the deletion flag of record n on, with no range test. 21 when short.
ErrorCode dbf_read_block(DbfTable& t, std::uint32_t n, void* buf, std::size_t len);
// Removes every record whose deletion flag is not a blank, keeping the order of the others,
// working in blocks of whole records of the caller's buffer. Nothing is written when no record
// is deleted. The kept records go to a complete, durable copy beside the table first (work
// files "<table>.pk~" and "<table>.pk$"), which is then copied over the table in place, so a
// failure or crash never leaves records half moved: before the copy is complete the table is
// as it was; after, dbf_pack_recover finishes the copy. 25 the copy cannot be created; the
// codes of the reads and writes.
// drop: record numbers (ascending) removed as well, as if they carried the deletion flag, so
// that marks collected in memory are taken all at once or not at all.
ErrorCode dbf_pack(DbfTable& t, void* work, std::size_t work_size, const std::vector<std::uint32_t>& drop = {});
// Start-up, before the table is opened: puts a pack's complete copy in place (a crash or an
// error came after it was made) and removes an incomplete one. 0 when nothing was to do.
ErrorCode dbf_pack_recover(const std::string& path);
// Empties the table: count 0, file cut to the header length. 22 when it cannot be cut.
ErrorCode dbf_zap(DbfTable& t);
// When dirty: stores the header and makes the file durable (fsync). 5 not open; 22.
ErrorCode dbf_commit(DbfTable& t);
// When dirty: stores the header (the count, today's date, the end-of-file byte) without
// waiting for the disk and without asking the barrier. 22.
ErrorCode dbf_store_header(DbfTable& t);
// 5 when not open. Stores the header when dirty, closes and clears the table.
ErrorCode dbf_close(DbfTable& t);

// For a table kept closed between uses: opens path, writes through the header image of `image`
// (read earlier), closes again without storing the header. 5 when it cannot be opened.
ErrorCode dbf_write_bytes_at_path(const std::string& path, const DbfHeader& image, std::uint32_t n, const void* bytes,
                                  std::size_t offset, std::size_t len);
// Reads len bytes at offset of record n through the image's lengths; nothing is read when the
// file cannot be opened (the buffer is left as it was). Returns whether the bytes were read.
bool dbf_read_bytes_at_path(const std::string& path, const DbfHeader& image, std::uint32_t n, void* buf,
                            std::size_t offset, std::size_t len);

// The bytes of a whole table built in memory (a file installed in one write): the header with
// that date and the count of the records, a descriptor per field, the terminator, each record
// (a blank deletion flag, then its data padded with blanks or cut to the record length), and
// the end-of-file byte. Empty when the field list cannot be a table.
std::vector<std::uint8_t> dbf_table_image(std::uint8_t version, const std::array<std::uint8_t, 3>& date,
                                          const std::vector<DbfFieldSpec>& fields,
                                          const std::vector<std::string>& records);

// Reads len bytes at offset of record n (0 is the deletion flag) of an open table, straight
// from the file. False, the buffer untouched, when n is not a record or the bytes do not lie
// within the records or cannot be read.
bool dbf_read_bytes(DbfTable& t, std::uint32_t n, void* buf, std::size_t offset, std::size_t len);

// Today's date (JST) as year % 100, month, day.
void today_ymd(std::uint8_t out[3]);

}  // namespace tarnik
