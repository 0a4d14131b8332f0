/*
 * Keeps extra data for QSOs in a dBASE table of its own, tied to the log by a 29-byte key computed
 * from the stored QSO bytes. row_of and entry_of turn entries into record bytes and back, and the
 * rest of the code goes through them. There are two ways to write: ExtensionTable holds the file
 * open and rewrites or appends single rows, to be followed by commit or close, while the free
 * functions read the live rows into memory, change them and replace the file as a whole. Those
 * functions stop at a read error before writing, so a partly read table does not replace a full
 * one.
 */
#include "db/extension_table.h"

#include "db/band_marks.h"
#include "platform/clock.h"
#include "platform/file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tarnik {

namespace {

// In the order of the enum Service: the same index picks the prefix here, the entry's array
// element and the place in the row.
const char* const SERVICE_PREFIX[SERVICE_COUNT] = {"LOTW", "EQSL", "CLOG", "QRZ"};

// Built once, at the first call. The order and widths must agree with the offsets below, and since
// fits_layout compares names and widths, a change here makes existing files be refused as
// NOT_A_TABLE.
const std::vector<DbfFieldSpec>& extension_fields() {
    static const std::vector<DbfFieldSpec> fields = [] {
        std::vector<DbfFieldSpec> f = {{"KCALL", 10}, {"KDATE", 8}, {"KTIME", 5}, {"KBAND", 6}, {"CALL", 20}};
        for (const char* p : SERVICE_PREFIX) {
            const std::string s = p;
            f.push_back({s + "SENT", 1});
            f.push_back({s + "SDATE", 8});
            f.push_back({s + "RCVD", 1});
            f.push_back({s + "RDATE", 8});
        }
        f.push_back({"FIELDS", static_cast<std::uint8_t>(EXTENSION_FIELDS_MAX)});
        return f;
    }();
    return fields;
}

// The offsets come to 29, 49 and 49 + 4 * 18 = 121; the fields text then ends at 121 + 200 = 321,
// which the assertion holds equal to the row length.
constexpr std::size_t CALL_AT = EXTENSION_KEY_LENGTH, SERVICE_AT = CALL_AT + EXTENSION_CALL_MAX, SERVICE_WIDTH = 18,
                      FIELDS_AT = SERVICE_AT + SERVICE_WIDTH * SERVICE_COUNT;
static_assert(FIELDS_AT + EXTENSION_FIELDS_MAX == EXTENSION_DATA_LENGTH);

// Strips blanks and zero bytes from the end alone, so leading blanks stay and a blank field reads
// as empty.
std::string trimmed(const std::uint8_t* p, std::size_t n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The blanks go in first, so a short text leaves no old bytes behind it; a text longer than the
// field is cut at n bytes. No terminating zero is written.
void put_text(std::uint8_t* p, std::size_t n, const std::string& s) {
    std::memset(p, ' ', n);
    std::memcpy(p, s.data(), s.size() < n ? s.size() : n);
}

// Gives the record data without the deletion flag. The third service (i = 2), for example, starts
// at 49 + 36 = 85: sent flag at 85, its date at 86-93, confirmed flag at 94, its date at 95-102.
std::vector<std::uint8_t> row_of(const std::string& key, const ExtensionEntry& e) {
    std::vector<std::uint8_t> d(EXTENSION_DATA_LENGTH, ' ');
    put_text(d.data(), EXTENSION_KEY_LENGTH, key);
    put_text(d.data() + CALL_AT, EXTENSION_CALL_MAX, e.call);
    for (int i = 0; i < SERVICE_COUNT; ++i) {
        std::uint8_t* p = d.data() + SERVICE_AT + SERVICE_WIDTH * static_cast<std::size_t>(i);
        const ServiceState& s = e.service[static_cast<std::size_t>(i)];
        p[0] = s.sent ? 'Y' : ' ';
        put_text(p + 1, 8, s.sent_date);
        p[9] = s.confirmed ? 'Y' : ' ';
        put_text(p + 10, 8, s.confirmed_date);
    }
    put_text(d.data() + FIELDS_AT, EXTENSION_FIELDS_MAX, e.fields);
    return d;
}

// Expects d just past the deletion flag. The key is taken with its blanks, because lookups compare
// all 29 bytes with what extension_key_of_data builds; the other texts are trimmed.
void entry_of(const std::uint8_t* d, std::string& key, ExtensionEntry& e) {
    key.assign(reinterpret_cast<const char*>(d), EXTENSION_KEY_LENGTH);
    e.call = trimmed(d + CALL_AT, EXTENSION_CALL_MAX);
    for (int i = 0; i < SERVICE_COUNT; ++i) {
        const std::uint8_t* p = d + SERVICE_AT + SERVICE_WIDTH * static_cast<std::size_t>(i);
        ServiceState& s = e.service[static_cast<std::size_t>(i)];
        s.sent = p[0] == 'Y';
        s.sent_date = trimmed(p + 1, 8);
        s.confirmed = p[9] == 'Y';
        s.confirmed_date = trimmed(p + 10, 8);
    }
    e.fields = trimmed(d + FIELDS_AT, EXTENSION_FIELDS_MAX);
}

// The field counts are compared first, which keeps the loop's index inside both lists.
bool fits_layout(const DbfTable& t) {
    if (t.data_length() != EXTENSION_DATA_LENGTH || t.fields.size() != extension_fields().size()) return false;
    for (std::size_t i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].name != extension_fields()[i].name || t.fields[i].width != extension_fields()[i].width)
            return false;
    return true;
}

// The rows of a table in file order, deleted ones left out.
ErrorCode read_rows(const std::string& path, std::vector<std::pair<std::string, ExtensionEntry>>& out) {
    DbfTable t;
    ErrorCode rc = dbf_open(path, t, DbfAccess::ReadOnly);
    // A wrong row count in the header is no reason to refuse the file here: the count is worked
    // out from the file size below.
    if (rc != err::OK && rc != err::TABLE_SIZE_MISMATCH) return rc;
    if (!fits_layout(t)) {
        dbf_close(t);
        return err::NOT_A_TABLE;
    }
    std::vector<std::uint8_t> rec(t.header.record_length);
    // Whole rows past the header's count (appended before a crash) count, as the repair of
    // the count at the next open would count them; a torn one at the end does not.
    std::uint32_t n_rows = t.record_count();
    // The division drops a torn row: with 322-byte records, 1000 bytes after the header give 3
    // rows and the last 34 bytes are ignored.
    if (std::uint64_t size = 0;
        rc == err::TABLE_SIZE_MISMATCH && t.file.size(size).ok() && size > t.header.header_length)
        n_rows = static_cast<std::uint32_t>((size - t.header.header_length) / t.header.record_length);
    // Changed in memory alone, so that record numbers up to n_rows lie within the table's count;
    // the file is open read-only.
    t.header.record_count = n_rows;
    for (std::uint32_t n = 1; n <= n_rows; ++n) {
        // Rows already added to out stay there on an error; extension_load passes them on, the
        // functions that rewrite a table give up.
        if (ErrorCode r = dbf_read_record(t, n, rec.data()); r != err::OK) {
            dbf_close(t);
            return r;
        }
        if (rec[0] != ' ') continue;
        std::string key;
        ExtensionEntry e;
        entry_of(rec.data() + 1, key, e);
        out.emplace_back(std::move(key), std::move(e));
    }
    dbf_close(t);
    return err::OK;
}

// Builds the complete file in memory and swaps it in with one atomic write. No rows is valid input
// and gives a table with a header alone, which is how ExtensionTable::open creates one.
ErrorCode write_rows(const std::string& path, const std::vector<std::pair<std::string, ExtensionEntry>>& rows) {
    std::vector<std::string> records;
    records.reserve(rows.size());
    for (const auto& [key, e] : rows) {
        const std::vector<std::uint8_t> d = row_of(key, e);
        records.emplace_back(reinterpret_cast<const char*>(d.data()), d.size());
    }
    std::array<std::uint8_t, 3> date{};
    today_ymd(date.data());
    const std::vector<std::uint8_t> image = dbf_table_image(DBF_VERSION_DBASE3, date, extension_fields(), records);
    return platform::write_whole_file_atomic(path, image.data(), image.size()) == 0 ? err::OK : err::DB_WRITE;
}

}  // namespace

// Compares with a default state, so a date without its flag also makes the entry count as filled.
bool ExtensionEntry::empty() const {
    if (!call.empty() || !fields.empty()) return false;
    for (const ServiceState& s : service)
        if (!(s == ServiceState{})) return false;
    return true;
}

std::string extension_path_of(const std::string& qso_table_path) {
    std::string stem = qso_table_path;
    // A dot counts as the start of an extension only behind the last slash: "logs.d/MAIN" becomes
    // "logs.d/MAIN.DBX", not "logs.DBX".
    const std::size_t slash = stem.find_last_of('/'), dot = stem.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    return platform::vfs().resolve(stem + ".DBX");
}

// Joins 10 call bytes, 8 of date, 5 of time and 6 of band. Date bytes 0x98, 5, 7 give "20240507"
// (high bit set: 2000 + 24), and time bytes 9, 0x9E give "0930U" (high bit set: UTC, minute 30).
// Stored rows are found by these exact bytes, so any change to the format cuts them off from their
// QSOs.
std::string extension_key_of_data(const std::uint8_t* data) {
    std::string key(reinterpret_cast<const char*>(data + qso_ofs::CALLS), 10);
    const std::uint8_t* date = data + qso_ofs::DATE;
    const std::uint8_t* time = data + qso_ofs::TIME;
    const unsigned year = (date[0] & 0x80) ? 2000u + (date[0] & 0x7Fu) : 1900u + date[0];
    // Digits put in place (a key is made for every QSO an import or an export keys).
    char buf[16];
    // Needs v below 100, hence the remainders in the calls: a damaged date or time byte still
    // yields two digits and the key keeps its length.
    auto two = [&](std::size_t at, unsigned v) {
        buf[at] = static_cast<char>('0' + v / 10);
        buf[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    two(4, date[1] % 100u);
    two(6, date[2] % 100u);
    two(8, time[0] % 100u);
    two(10, (time[1] & 0x7Fu) % 100u);
    buf[12] = (time[1] & 0x80) ? 'U' : 'J';
    key.append(buf, 13);
    const std::string freq = freq_text(data + qso_ofs::FREQ, 7);
    // Frequencies within one band give the same key, so correcting a frequency inside the band
    // keeps the row attached. Band 5 becomes "B05" and three blanks.
    const BandIndex b = band_of_frequency(freq);
    if (b >= 0 && b < BAND_COUNT) {
        buf[0] = 'B';
        two(1, static_cast<unsigned>(b) % 100u);
        buf[3] = buf[4] = buf[5] = ' ';
        key.append(buf, 6);
    } else {
        std::string f = freq;
        std::size_t lead = 0;
        while (lead < f.size() && f[lead] == ' ') ++lead;
        // Without a band the text itself serves, moved left and then padded or cut to 6
        // characters: "  475.5" becomes "475.5 ".
        f = f.substr(lead);
        f.resize(6, ' ');
        key += f;
    }
    return key;
}

// Packs the record first, so that a key from a QsoRecord and one from stored bytes are made by the
// same code.
std::string extension_key(const QsoRecord& rec) {
    const auto data = qso_pack(rec);
    return extension_key_of_data(data.data());
}

std::string utc_date_today() {
    const platform::DateTime t = platform::utc_from_epoch_micros(platform::clock().now_utc_micros());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
    return buf;
}

// Adds to what out already holds, replacing entries of the same key. The rows are copied over
// before rc is returned, even when it is an error.
ErrorCode extension_load(const std::string& path, ExtensionRows& out) {
    if (!platform::vfs().exists(path)) return err::OK;
    std::vector<std::pair<std::string, ExtensionEntry>> rows;
    const ErrorCode rc = read_rows(path, rows);
    for (auto& [key, e] : rows) out[key] = std::move(e);
    return rc;
}

// The result of this close is lost; a caller that must know whether it succeeded calls close
// itself.
ExtensionTable::~ExtensionTable() {
    if (t_.is_open()) dbf_close(t_);
}

ErrorCode ExtensionTable::open(const std::string& path) {
    // A new table is put in place whole, never seen half made.
    if (!platform::vfs().exists(path))
        if (ErrorCode rc = write_rows(path, {}); rc != err::OK) return rc;
    ErrorCode rc = dbf_open(path, t_);
    // Unlike read_rows, this repairs the count in the file, before any row is read or appended.
    if (rc == err::TABLE_SIZE_MISMATCH) rc = dbf_repair_count(t_);
    if (rc != err::OK) {
        if (t_.is_open()) dbf_close(t_);
        return rc;
    }
    if (!fits_layout(t_)) {
        dbf_close(t_);
        return err::NOT_A_TABLE;
    }
    std::vector<std::uint8_t> rec(t_.header.record_length);
    for (std::uint32_t n = 1; n <= t_.record_count(); ++n) {
        if (ErrorCode r = dbf_read_record(t_, n, rec.data()); r != err::OK) {
            dbf_close(t_);
            return r;
        }
        if (rec[0] != ' ') continue;
        std::string key;
        ExtensionEntry e;
        entry_of(rec.data() + 1, key, e);
        // Of two rows with one key, say 3 and 7, the later number stays. put then rewrites row 7,
        // the same one extension_load lets win.
        rows_[key] = {n, std::move(e)};
    }
    return err::OK;
}

// The pointer leads into rows_: a put of the same key changes what it shows, and close makes it
// invalid.
const ExtensionEntry* ExtensionTable::find(const std::string& key) const {
    auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->second.second;
}

// For a known key this writes 321 - 29 = 292 bytes at offset 30 of the record, past the deletion
// flag and the key. An unchanged entry causes no write.
ErrorCode ExtensionTable::put(const std::string& key, const ExtensionEntry& e) {
    const std::vector<std::uint8_t> d = row_of(key, e);
    auto it = rows_.find(key);
    if (it != rows_.end()) {
        if (it->second.second == e) return err::OK;
        // Only the bytes after the key change.
        if (ErrorCode rc = dbf_write_bytes(t_, it->second.first, d.data() + EXTENSION_KEY_LENGTH,
                                           1 + EXTENSION_KEY_LENGTH, d.size() - EXTENSION_KEY_LENGTH);
            rc != err::OK)
            return rc;
        // Updated after the write has succeeded, so that after a failure the same put is not taken
        // for unchanged and tries again.
        it->second.second = e;
        return err::OK;
    }
    if (ErrorCode rc = dbf_append(t_, d.data()); rc != err::OK) return rc;
    // The appended row is the last one, so the new count is its number.
    rows_[key] = {t_.record_count(), e};
    return err::OK;
}

ErrorCode ExtensionTable::commit() { return t_.is_open() ? dbf_commit(t_) : err::OK; }

ErrorCode ExtensionTable::close() {
    // The row numbers belong to the file being closed, and open adds to the map without clearing
    // it.
    rows_.clear();
    return t_.is_open() ? dbf_close(t_) : err::OK;
}

ErrorCode extension_keep_rows(const std::string& path, const std::set<std::string>& keep, std::uint32_t* removed) {
    if (removed) *removed = 0;
    if (!platform::vfs().exists(path)) return err::OK;
    std::vector<std::pair<std::string, ExtensionEntry>> rows, kept;
    // Deleted rows are not read, so a rewrite drops them as well; they are not counted in removed.
    if (ErrorCode rc = read_rows(path, rows); rc != err::OK) return rc;
    for (auto& row : rows)
        if (keep.count(row.first)) kept.push_back(std::move(row));
    // Moving rows out leaves the size of the vector as it was, so the sizes can still be compared.
    if (kept.size() == rows.size()) return err::OK;
    if (removed) *removed = static_cast<std::uint32_t>(rows.size() - kept.size());
    return write_rows(path, kept);
}

namespace {
// Of the keys, those a live QSO of the table has (the table read once, the keys alone held).
ErrorCode keys_with_a_qso(DbfTable& qso, const std::set<std::string>& keys, std::set<std::string>& found) {
    // The key is read at fixed offsets of the QSO data, which hold for this record length alone.
    if (qso.data_length() != QSO_DATA_LENGTH) return err::NOT_A_TABLE;
    std::vector<std::uint8_t> rec(qso.header.record_length);
    // found takes in nothing outside keys, so equal sizes mean all are found and the rest of the
    // log need not be read.
    for (std::uint32_t n = 1; n <= qso.record_count() && found.size() < keys.size(); ++n) {
        if (ErrorCode rc = dbf_read_record(qso, n, rec.data()); rc != err::OK) return rc;
        if (rec[0] != ' ') continue;
        std::string k = extension_key_of_data(rec.data() + 1);
        if (keys.count(k)) found.insert(std::move(k));
    }
    return err::OK;
}
}  // namespace

ErrorCode extension_drop_orphans(const std::string& path, DbfTable& qso) {
    if (!platform::vfs().exists(path)) return err::OK;
    std::vector<std::pair<std::string, ExtensionEntry>> rows;
    if (ErrorCode rc = read_rows(path, rows); rc != err::OK) return rc;
    std::set<std::string> keys, found;
    for (const auto& row : rows) keys.insert(row.first);
    // Must return here on an error: with a half-filled found, the next step would drop rows whose
    // QSOs still exist.
    if (ErrorCode rc = keys_with_a_qso(qso, keys, found); rc != err::OK) return rc;
    return extension_keep_rows(path, found);
}

namespace {
// A null keys means all rows. Nothing is written when no row qualifies, so to is not created for
// nothing.
ErrorCode copy_rows(const std::string& from, const std::string& to, const std::set<std::string>* keys) {
    std::vector<std::pair<std::string, ExtensionEntry>> src;
    if (ErrorCode rc = read_rows(from, src); rc != err::OK) return rc;
    std::vector<std::pair<std::string, ExtensionEntry>> rows;
    if (platform::vfs().exists(to))
        if (ErrorCode rc = read_rows(to, rows); rc != err::OK) return rc;
    bool added = false;
    for (auto& row : src) {
        if (keys && !keys->count(row.first)) continue;
        bool replaced = false;
        // Runs on after a hit, so that all rows of that key in to get the new entry.
        for (auto& r : rows)
            if (r.first == row.first) {
                r.second = row.second;
                replaced = true;
            }
        if (!replaced) rows.push_back(row);
        added = true;
    }
    return added ? write_rows(to, rows) : err::OK;
}
}  // namespace

ErrorCode extension_copy_rows(const std::string& from, const std::string& to, const std::set<std::string>& keys) {
    if (!platform::vfs().exists(from) || keys.empty()) return err::OK;
    return copy_rows(from, to, &keys);
}

ErrorCode extension_update(const std::string& path, const ExtensionRows& changes) {
    if (changes.empty()) return err::OK;
    std::vector<std::pair<std::string, ExtensionEntry>> rows;
    if (platform::vfs().exists(path))
        if (ErrorCode rc = read_rows(path, rows); rc != err::OK) return rc;
    std::unordered_map<std::string, std::size_t> at;
    // A later row overwrites the place of an earlier one, so the change goes to the row that wins
    // on loading. Keys in changes are unique, so rows added below need no place here.
    for (std::size_t i = 0; i < rows.size(); ++i) at[rows[i].first] = i;
    for (const auto& [key, e] : changes) {
        if (auto it = at.find(key); it != at.end()) rows[it->second].second = e;
        else rows.emplace_back(key, e);
    }
    return write_rows(path, rows);
}

ErrorCode extension_merge_file(const std::string& from, const std::string& to) {
    if (!platform::vfs().exists(from)) return err::OK;
    return copy_rows(from, to, nullptr);
}

// Copies bytes without looking at the layout. The source is read completely before to is touched,
// so a failed read leaves the previous copy in place.
ErrorCode extension_copy_file(const std::string& from, const std::string& to) {
    if (!platform::vfs().exists(from)) {
        // An old copy left here would bring back rows on a restore although the log copied had no
        // extensions.
        if (platform::vfs().exists(to) && platform::vfs().remove(to) != 0) return err::DB_WRITE;
        return err::OK;
    }
    std::vector<std::uint8_t> bytes;
    if (platform::read_whole_file(from, bytes) != 0) return err::DB_READ;
    return platform::write_whole_file_atomic(to, bytes.data(), bytes.size()) == 0 ? err::OK : err::DB_WRITE;
}

ExtensionCheck extension_check(const std::string& path, const std::string& qso_table_path) {
    ExtensionCheck c;
    if (!platform::vfs().exists(path)) return c;
    c.present = true;
    std::vector<std::pair<std::string, ExtensionEntry>> rows;
    if (ErrorCode rc = read_rows(path, rows); rc != err::OK) {
        c.problem = rc == err::NOT_A_TABLE ? "not the extension table's layout"
                                           : "cannot be read (code " + std::to_string(static_cast<int>(rc)) + ")";
        return c;
    }
    c.rows = static_cast<std::uint32_t>(rows.size());
    if (rows.empty()) return c;
    DbfTable qso;
    // problem speaks of the extension table alone, so a log that cannot be opened leaves it empty
    // and orphans at 0, meaning not counted.
    if (dbf_open(qso_table_path, qso, DbfAccess::ReadOnly) != err::OK) {
        if (qso.is_open()) dbf_close(qso);
        return c;
    }
    std::set<std::string> keys, found;
    for (const auto& row : rows) keys.insert(row.first);
    const ErrorCode rc = keys_with_a_qso(qso, keys, found);
    dbf_close(qso);
    // After a broken-off search, QSOs not yet reached would pass for missing ones.
    if (rc != err::OK) return c;
    // Counts rows, not keys: two rows of one missing QSO add 2.
    for (const auto& row : rows)
        if (!found.count(row.first)) ++c.orphans;
    return c;
}

}  // namespace tarnik
