#include "db/convert.h"

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/le_bytes.h"
#include "db/ndx_file.h"
#include "db/output_target.h"
#include "db/page_cache.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "db/registration_journal.h"
#include "db/text_file.h"
#include "platform/durable_file.h"
#include "platform/file.h"

#include <optional>
#include "platform/file_lock.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace tarnik {

namespace {

// The missing companion file, named as the log's own (MYLOG.DBR beside MYLOG.DBS); control
// bytes of the name are left out.
std::string companion_missing(const std::string& companion_path) {
    const std::size_t slash = companion_path.find_last_of('/');
    std::string name;
    for (char ch : companion_path.substr(slash == std::string::npos ? 0 : slash + 1))
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) name += ch;
    return "\r\n\t" + name + "がオープンできません！\a";
}
// The work area a text line is read into (a longer line is cut).
constexpr std::size_t LINE_AREA = 512;

// A QSO table: this system's own kind with the QSO record length (what the system has always
// taken), or any table of that length whose fields are the QSO record's (a log that a dBASE
// tool wrote with version byte 3; start-up uses it as a log, so the conversions do too).
bool is_qso_layout(const DbfTable& t) {
    if (t.header.record_length != QSO_RECORD_LENGTH) return false;
    if (t.header.version == DBF_VERSION_OWN) return true;
    const std::vector<DbfFieldSpec>& want = qso_fields();
    if (t.fields.size() != want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (t.fields[i].name != want[i].name || t.fields[i].width != want[i].width) return false;
    return true;
}

// A text line carries any byte but the line ends (CR, LF), the end marker 0x1A and NUL.
bool text_can_carry(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (data[i] == 0x00 || data[i] == 0x0D || data[i] == 0x0A || data[i] == 0x1A) return false;
    return true;
}

constexpr const char* NOT_TEXT = "文字以外のデータ（バンドのマーク等）を含むファイルはテキストと変換できません";

// The first record of a table that is not a QSO table whose bytes a text line cannot carry
// (the master file's band marks, the settings): 0 when every record can go to a line and back.
std::uint32_t first_binary_record(DbfTable& t, std::vector<std::uint8_t>& data) {
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        if (dbf_read(t, n, data.data()) != err::OK) return 0;  // the copy itself reports it
        if (!text_can_carry(data.data(), data.size())) return n;
    }
    return 0;
}

using platform::same_file;

constexpr const char* SAME_FILE = "入力と出力が同じファイルです";
constexpr const char* IN_USE = OUTPUT_IN_USE_REFUSAL;
constexpr const char* EXISTS = "既にあるファイルです（置き換えるには -y を付けてください）";

// A table is written only while this process holds the lock the running system takes on its
// QSO table; it is released when the conversion ends.
bool locked_elsewhere(platform::FileLock& lock, const std::string& table) {
    return lock.acquire(table) == platform::LockResult::HeldElsewhere;
}

// Registrations a crash left in the log's journal reach the table before this run writes it.
ErrorCode replay_registrations(const std::string& table) {
    return registration_journal_recover(table, platform::with_extension(table, ".DBR"));
}

ConvertOutcome failure(ErrorCode code, const std::string& path, std::string what = {}) {
    ConvertOutcome o;
    o.end = ConvertEnd::Failed;
    o.code = code;
    o.exit_code = code != err::OK ? code : 1;
    o.path = path;
    o.what = std::move(what);
    return o;
}

// Keeps the first failure: a later one (while closing) counts only when nothing failed before.
void keep_first(ConvertOutcome& o, const ConvertOutcome& later) {
    if (later.end == ConvertEnd::Failed && o.end != ConvertEnd::Failed) {
        const std::uint32_t n = o.converted;
        o = later;
        o.converted = n;
    }
}

ConvertOutcome stopped() {
    ConvertOutcome o;
    o.end = ConvertEnd::Stopped;
    o.exit_code = 1;
    o.what = "中断しました";
    return o;
}

std::string record_text(const char* label, std::uint32_t n) {
    char buf[160];
    std::snprintf(buf, sizeof buf, label, static_cast<unsigned long>(n));
    return buf;
}

// After a QSO table changed: rebuilds whichever of its two indexes exist. An index that
// cannot be rebuilt is removed (the next start builds it), so no stale one stays behind.
ConvertOutcome refresh_qso_indexes(const std::string& table) {
    static constexpr const char* EXT[2] = {".DX0", ".DX1"};
    platform::Vfs& vfs = platform::vfs();
    for (int k = 0; k < 2; ++k) {
        const std::string index = vfs.resolve(platform::with_extension(table, EXT[k]));
        if (!vfs.exists(index)) continue;
        const ErrorCode c = build_index(table, STANDARD_INDEXES[static_cast<std::size_t>(k)].expression, index);
        if (c == err::OK) continue;
        if (vfs.remove(index) == 0)
            return failure(c, index, "インデックスを作り直せないので削除しました（次の起動で再構築されます）");
        return failure(c, index, "インデックスが作り直せません（使う前に再構築してください）");
    }
    return {};
}

// ---- Table to text --------------------------------------------------------------------------

// One table being written out as text lines.
struct TextExport {
    DbfTable table;
    CompanionFile companion;
    platform::DurableReplace replace;  // the output under its fresh name
    TextFile out;
    std::uint32_t without_texts = 0;
    bool qso = false;
    bool k3 = false;
    std::string table_path, companion_path, text_path;
    std::string index_path;  // the index the records are taken in the order of (-n), if any
    std::vector<std::uint8_t> data;
    ConvertConsole* console_ = nullptr;
    char line[std::max<std::size_t>(QSO_TEXT_LINE_LENGTH, 512)];
    CompanionEntry entry;  // the texts of the record being written
    // The companion entries the records name go through a page cache (in index order they lie
    // anywhere in the file; records in index order are read a chunk at a time instead).
    std::unique_ptr<FilePageCache> companion_pages;

    // Opens the table (and the companion file of a QSO table), then creates the text file.
    ConvertOutcome open(const std::string& table_name, const std::string& text_name, bool k3_form,
                        ConvertConsole& console) {
        table_path = table_name;
        text_path = text_name;
        k3 = k3_form;
        console_ = &console;
        // The registrations a crash left in the journal are part of the log.
        if (const ErrorCode r = registration_journal_settle(table_path, platform::with_extension(table_path, ".DBR"));
            r != err::OK)
            return failure(r, registration_journal_path(table_path));
        ErrorCode c = dbf_open(table_path, table, DbfAccess::ReadOnly);
        // A count that disagrees with the file size: the records the header counts are read.
        if (c != err::OK && c != err::TABLE_SIZE_MISMATCH) return failure(c, table_path);
        qso = is_qso_layout(table);
        data.assign(table.data_length(), 0);
        // Another table goes out byte for byte, or not at all.
        if (!qso) {
            if (const std::uint32_t n = first_binary_record(table, data); n != 0) {
                close();
                ConvertOutcome o = failure(err::OK, table_path, NOT_TEXT);
                o.what += record_text("（レコード %lu）", n);
                return o;
            }
        }
        if (qso) {
            companion_path = platform::with_extension(table_path, ".DBR");
            if (companion_open(companion_path, companion, DbfAccess::ReadOnly) != err::OK)
                console.message(companion_missing(companion_path));
        }
        if (ConvertOutcome refused = check_output(console); refused.end == ConvertEnd::Failed) {
            close();
            return refused;
        }
        if (replace.begin(text_path) != 0) {
            close();
            return failure(err::CANNOT_OPEN, text_path);
        }
        out.file = std::move(replace.file());
        return {};
    }

    // The output must be none of the files being read, no data file of a log and no file a
    // running system holds; an existing one is replaced only when the console allows it.
    ConvertOutcome check_output(ConvertConsole& console) {
        for (const std::string* p : {&table_path, &companion_path, &index_path}) {
            if (!p->empty() && same_file(*p, text_path)) return failure(err::OK, text_path, SAME_FILE);
        }
        const OutputTarget t = check_output_target(text_path, ProtectedFiles{});
        if (t == OutputTarget::DataFile || t == OutputTarget::InUse)
            return failure(err::OK, text_path, output_refusal_text(t));
        if (t == OutputTarget::Exists && !console.replace_allowed(text_path))
            return failure(err::OK, text_path, EXISTS);
        return {};
    }

    // index_order: the entries are named in index order (in record order they lie one after
    // the other, and a small cache serves them).
    // Pages of 64 KB, each read once, unless entries named in index order could push each
    // other's pages out (a companion file larger than the cache): then of 4 KB.
    void use_page_caches(bool index_order) {
        if (!companion.is_open()) return;
        const std::size_t capacity = index_order ? COMPANION_READ_CACHE_BYTES : std::size_t{1} << 20;
        std::uint64_t size = 0;
        const bool fits = companion.file.size(size).ok() && size <= COMPANION_READ_CACHE_BYTES;
        companion_pages = std::make_unique<FilePageCache>(companion.file, capacity,
                                                          !index_order || fits ? std::size_t{64} << 10 : 4096);
    }

    // The companion entry at ofs, as companion_read gives it.
    ErrorCode read_entry(std::uint32_t ofs, CompanionEntry& entry) {
        if (!companion_pages || ofs == 0 || ofs < COMPANION_HEADER_LENGTH || (ofs & 0x80000000u))
            return companion_read(companion, ofs, entry);
        std::uint8_t bytes[COMPANION_ENTRY_MAX];
        std::size_t got = 0;
        if (!companion_pages->read(ofs, bytes, sizeof bytes, got)) return err::DB_READ;
        return companion_entry_parse(bytes, got, entry);
    }

    // The entry at ofs asked for ahead of its read, when its page is at hand.
    void prefetch_entry(std::uint32_t ofs) const {
        if (companion_pages && ofs >= COMPANION_HEADER_LENGTH && !(ofs & 0x80000000u))
            companion_pages->prefetch(ofs, COMPANION_ENTRY_MAX);
    }

    ConvertOutcome read_failure(ErrorCode c, std::uint32_t n) const {
        return failure(c, table_path, record_text("レコード %lu が読めません", n));
    }

    // Writes record n as one line. 10 and 11 come back as they are (the caller decides).
    ConvertOutcome write(std::uint32_t n) {
        const ErrorCode c = dbf_read(table, n, data.data());
        if (c != err::OK) return read_failure(c, n);
        return write_data(n, data.data());
    }

    // Writes record n, whose data (without its flag) is d, as one line.
    ConvertOutcome write_data(std::uint32_t n, const std::uint8_t* d) {
        int written = 0;
        if (qso) {
            const CompanionEntry* texts = nullptr;
            if (companion.is_open()) {
                // An entry that cannot be read gives blank texts: the rest of a damaged log
                // can still be saved as text. Each such record is reported.
                if (read_entry(le_u32(d + qso_ofs::OFS), entry) != err::OK) {
                    entry = CompanionEntry{};
                    ++without_texts;
                    console_->message(record_text("レコード %lu の QTH と備考が読めないので空欄にしました", n));
                }
                texts = &entry;
            }
            if (k3) {
                QsoRecord rec;
                qso_unpack(d, rec);
                const std::string k3_line = qso_k3_line(rec, texts);
                written = text_write_line(out, k3_line.data(), strnlen(k3_line.data(), k3_line.size()));
            } else {
                written = text_write_line(out, line, qso_text_line_from_data(d, texts, line));
            }
        } else {
            // The record data byte for byte (open made sure that a line can carry them),
            // through the raw writer: the line writer would blank a lone Shift-JIS lead byte.
            for (std::size_t i = 0; i < data.size() && written >= 0; ++i)
                written = text_write_char(out, static_cast<char>(d[i]));
            if (written >= 0) written = text_write_char(out, '\n');
        }
        if (written < 0) return failure(err::DB_WRITE, text_path, "テキストファイルに書けません");
        return {};
    }

    // Closes everything. The output takes its name unless it could not be written completely
    // (then the file under the name stays as it was).
    ConvertOutcome close(IndexFile* index = nullptr, bool output_failed = false) {
        ConvertOutcome o;
        if (out.is_open()) {
            const bool flushed = text_flush(out) == 0 && !out.write_failed;
            replace.file() = std::move(out.file);
            out = TextFile{};
            // Once renamed in, the whole new file stands under its name, even when the folder
            // could not be synced after it.
            if (!flushed || output_failed || (replace.commit() != 0 && !replace.renamed())) {
                replace.abandon();
                o = failure(err::DB_WRITE, text_path, "テキストファイルに書けません");
            }
        }
        if (index) ndx_close(*index);
        if (companion.is_open()) companion_close(companion);
        if (table.is_open()) dbf_close(table);
        return o;
    }
};

// Ends an export: the files closed, the count and the records without texts noted. A failure
// to write the text file discards it; an export that is whole but lacks texts says so.
ConvertOutcome finish_export(TextExport& x, ConvertOutcome o, std::uint32_t done, IndexFile* index = nullptr) {
    const bool output_failed = o.end == ConvertEnd::Failed && o.path == x.text_path;
    keep_first(o, x.close(index, output_failed));
    o.converted = done;
    o.without_texts = x.without_texts;
    if (o.end == ConvertEnd::Done && x.without_texts > 0) {
        o.end = ConvertEnd::Incomplete;
        o.exit_code = CONVERT_INCOMPLETE_EXIT;
        o.what = record_text("%lu 件の QTH と備考が読めませんでした（不完全な出力です）", x.without_texts);
    }
    return o;
}

std::uint32_t start_record(const std::string& start) {
    std::size_t i = 0;
    while (i < start.size() && (start[i] == ' ' || start[i] == '\t')) ++i;
    bool negative = false;
    if (i < start.size() && (start[i] == '-' || start[i] == '+')) negative = start[i++] == '-';
    std::uint64_t n = 0;
    for (; i < start.size() && start[i] >= '0' && start[i] <= '9'; ++i) {
        n = n * 10 + static_cast<std::uint64_t>(start[i] - '0');
        if (n > std::numeric_limits<std::uint32_t>::max()) n = std::numeric_limits<std::uint32_t>::max();
    }
    if (negative || n < 1) return 1;
    return static_cast<std::uint32_t>(n);
}

// The progress texts are built in one buffer each, without printf: a conversion reports after
// every record.
std::string_view number_progress(std::string& out, std::uint64_t n) {
    char digits[24];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.assign(" ﾅﾝﾊﾞｰ ");
    while (len > 0) out.push_back(digits[--len]);
    out.push_back(' ');
    return out;
}

std::string_view key_progress(std::string& out, std::string_view key) {
    out.assign(" キー表現式 [");
    for (const char c : key) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back((b < 0x20 || b == 0x7F) ? '?' : c);
    }
    out.append("] ");
    return out;
}

// ---- Text to table --------------------------------------------------------------------------

// Whether a text file whose reading gave no further line ended as a text ends (at the end of
// the file or at a 0x1A byte), and not by a read error.
bool text_ended_normally(TextFile& f) {
    std::uint64_t size = 0;
    if (!f.file.size(size).ok()) return false;
    std::uint64_t pos = f.pos;
    while (pos < size) {
        std::uint8_t buf[LINE_AREA];
        const auto st = f.file.read_at(pos, buf, sizeof buf);
        if (!st.ok() || st.count == 0) return false;
        for (std::size_t i = 0; i < st.count; ++i) {
            if (buf[i] == 0x1A) return true;
            if (buf[i] == 0x0D || buf[i] == 0x0A) return false;
        }
        pos += st.count;
    }
    return true;
}

// The text ended at an end marker 0x1A that stands after some bytes of a line: those bytes
// would be lost without a word.
bool end_marker_inside_line(TextFile& f) {
    std::uint8_t b = 0;
    const auto st = f.file.read_at(f.pos, &b, 1);
    return st.ok() && st.count == 1 && b != 0x1A;
}

// The lines of a text file being imported, each padded with blanks to the work area.
struct LineReader {
    TextFile& f;
    std::vector<char> buf;   // the line area and the two bytes the reader may use after it
    long line_no = 0;        // every line of the file counts, empty ones too
    bool too_long = false;   // the line did not fit the area (its rest is not read as a line)
    std::size_t length = 0;  // the line's own bytes, before the blank fill

    LineReader(TextFile& file, std::size_t area) : f(file), buf(area + 2) {}
    std::size_t area() const { return buf.size() - 2; }
    const char* data() const { return buf.data(); }

    // The next line that is not empty. False at the end of the text (or on a read error).
    bool next() {
        for (;;) {
            // The reader puts a NUL after the line; everything after it is still the blank
            // fill, so the last NUL is the line's end.
            std::fill(buf.begin(), buf.end(), ' ');
            const std::uint64_t start = f.pos;
            if (text_read_line(buf.data(), buf.size(), f) != 0) return false;
            ++line_no;
            std::size_t end = buf.size();
            while (end > 0 && buf[end - 1] != '\0') --end;
            const std::size_t len = end > 0 ? end - 1 : 0;
            if (end > 0) buf[end - 1] = ' ';
            too_long = len == area() && !line_end_at(start + len);
            length = len;
            if (len == 0) continue;
            return true;
        }
    }

    // A line that filled the area is whole only when its line end (CR or LF) follows it, or
    // the file ends there.
    bool line_end_at(std::uint64_t offset) {
        std::uint64_t size = 0;
        if (f.file.size(size).ok() && offset >= size) return true;  // the last line, without its end
        std::uint8_t b = 0;
        const auto st = f.file.read_at(offset, &b, 1);
        return st.ok() && st.count == 1 && (b == 0x0D || b == 0x0A || b == 0x1A);
    }
};

}  // namespace

std::string convert_outcome_text(const ConvertOutcome& o) {
    if (o.end == ConvertEnd::Done) return {};
    std::string s;
    char buf[96];
    if (o.line > 0) {
        std::snprintf(buf, sizeof buf, "%ld行目: ", o.line);
        s += buf;
    }
    s += o.what;
    if (o.code != err::OK) {
        std::snprintf(buf, sizeof buf, "%sNo %d %s", o.what.empty() ? "" : " / ", static_cast<int>(o.code),
                      error_message(o.code));
        s += buf;
    }
    if (o.converted > 0) {
        std::snprintf(buf, sizeof buf, "（%lu件は変換済み）", static_cast<unsigned long>(o.converted));
        s += buf;
    }
    return s;
}

ConvertOutcome convert_create_table(const std::string& table) {
    platform::Vfs& vfs = platform::vfs();
    const std::string companion = platform::with_extension(table, ".DBR");
    // An existing log is never overwritten: emptying one is -x. A link counts as there even
    // when it leads nowhere: creating through it would make a file elsewhere.
    for (const std::string* p : {&table, &companion}) {
        struct stat st {};
        if (vfs.exists(*p) || ::lstat(vfs.resolve(*p).c_str(), &st) == 0)
            return failure(err::OK, *p, "既にあるファイルには作りません");
    }
    if (const ErrorCode c = qso_create_table(table); c != err::OK) {
        vfs.remove(table);
        return failure(c, table);
    }
    if (const ErrorCode c = companion_create(companion); c != err::OK) {
        vfs.remove(companion);
        vfs.remove(table);
        return failure(c, companion);
    }
    // Indexes left beside the name by an earlier log would point at records that are gone.
    return refresh_qso_indexes(table);
}

ConvertOutcome convert_empty_table(const std::string& table) {
    platform::FileLock lock;
    if (locked_elsewhere(lock, table)) return failure(err::OK, table, IN_USE);
    if (const ErrorCode r = replay_registrations(table); r != err::OK)
        return failure(r, registration_journal_path(table));
    DbfTable t;
    const ErrorCode c = dbf_open(table, t);
    if (c != err::OK && c != err::TABLE_SIZE_MISMATCH) return failure(c, table);
    const bool qso = is_qso_layout(t);
    ErrorCode z = dbf_zap(t);
    if (z == err::OK) z = dbf_commit(t);
    const ErrorCode closed = dbf_close(t);
    if (z == err::OK) z = closed;
    if (z != err::OK) return failure(z, table);
    // The companion file is left as it is; the indexes must not point at records that are gone.
    return qso ? refresh_qso_indexes(table) : ConvertOutcome{};
}

ConvertOutcome convert_table_to_text(const std::string& table, const std::string& text, bool k3,
                                     const std::string& start, ConvertConsole& console) {
    TextExport x;
    ConvertOutcome o = x.open(table, text, k3, console);
    if (o.end == ConvertEnd::Failed) return o;
    x.use_page_caches(false);
    std::uint32_t done = 0;
    std::string progress_text;
    const bool show = console.shows_progress();
    for (std::uint32_t n = start_record(start);; ++n) {
        if (console.stop_requested()) {
            o = stopped();
            break;
        }
        if (n > x.table.record_count()) break;  // the end of the table
        ConvertOutcome w = x.write(n);
        if (w.end == ConvertEnd::Failed) {
            o = w;
            break;
        }
        ++done;
        if (show) console.progress(number_progress(progress_text, n));
        if (n == std::numeric_limits<std::uint32_t>::max()) break;
    }
    return finish_export(x, o, done);
}

namespace {

// The records named by a stretch of the index, read in record order (one read per block of
// the table instead of one per record) and written out in index order.
struct IndexChunk {
    std::size_t capacity = 0;
    std::size_t record_length = 0, key_length = 0;
    std::vector<std::uint32_t> records;  // record numbers in index order
    std::vector<char> keys;              // their keys, key_length bytes each
    std::vector<std::uint16_t> key_sizes;
    std::vector<std::uint8_t> rows;    // the records, record_length bytes each, in index order
    std::vector<ErrorCode> status;     // err::OK or why a record could not be read
    std::vector<std::uint64_t> order;  // record number << 32 | position, sorted
    std::vector<std::uint64_t> spare;  // the radix sort's other half
    std::vector<std::uint8_t> block;

    IndexChunk(std::size_t chunk_bytes, std::size_t record_len, std::size_t key_len)
        : record_length(record_len), key_length(key_len) {
        const std::size_t per_entry = record_len + key_len + sizeof(std::uint32_t) + sizeof(std::uint16_t) +
                                      sizeof(ErrorCode) + sizeof(std::uint64_t);
        capacity = std::max<std::size_t>(1, chunk_bytes / per_entry);
        block.resize(std::max<std::size_t>(record_len, std::size_t{256} << 10));
    }

    bool full() const { return records.size() >= capacity; }
    void clear() {
        records.clear();
        keys.clear();
        key_sizes.clear();
    }
    void add(std::uint32_t r, std::string_view key) {
        records.push_back(r);
        key = key.substr(0, key_length);
        key_sizes.push_back(static_cast<std::uint16_t>(key.size()));
        keys.insert(keys.end(), key.begin(), key.end());
        keys.resize(records.size() * key_length, ' ');
    }
    std::string_view key(std::size_t i) const { return {keys.data() + i * key_length, key_sizes[i]}; }
    const std::uint8_t* data(std::size_t i) const { return rows.data() + i * record_length + 1; }

    // Sorts order by record number, equal ones in their order in the chunk (which is the
    // order of the whole values): a radix sort, 11 bits of the record number per pass.
    void sort_by_record(std::size_t n) {
        std::uint32_t top = 0;
        for (std::size_t i = 0; i < n; ++i) top = std::max(top, records[i]);
        spare.resize(n);
        for (unsigned shift = 32; shift < 64 && (top >> (shift - 32)) != 0; shift += 11) {
            std::size_t counts[2049] = {};
            for (std::size_t i = 0; i < n; ++i) ++counts[((order[i] >> shift) & 2047) + 1];
            for (std::size_t b = 1; b <= 2048; ++b) counts[b] += counts[b - 1];
            for (std::size_t i = 0; i < n; ++i) spare[counts[(order[i] >> shift) & 2047]++] = order[i];
            order.swap(spare);
        }
    }

    // Reads every record of the chunk (all numbered within the table), in ascending order.
    void read(DbfTable& table) {
        const std::size_t n = records.size();
        order.resize(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = std::uint64_t{records[i]} << 32 | i;
        sort_by_record(n);
        rows.resize(n * record_length);
        status.assign(n, err::OK);
        std::uint64_t start = 0, length = 0;  // the part of the table in block
        for (const std::uint64_t e : order) {
            const auto r = static_cast<std::uint32_t>(e >> 32);
            const auto i = static_cast<std::size_t>(e & 0xFFFFFFFFu);
            const std::uint64_t at = table.header.record_offset(r);
            if (at < start || at + record_length > start + length) {
                const platform::IoStatus st = table.file.read_at(at, block.data(), block.size());
                start = at;
                length = st.ok() ? st.count : 0;
                if (length < record_length) {
                    status[i] = err::DB_READ;
                    length = 0;
                    continue;
                }
            }
            std::memcpy(rows.data() + i * record_length, block.data() + (at - start), record_length);
        }
    }
};

}  // namespace

// The whole table in memory when it fits in chunk_bytes (read front to back in large reads),
// the records then taken from it in index order without a stretch to sort. False when the
// table is larger or a read fails (nothing is written then: the stretches take over).
bool read_whole_table(DbfTable& t, std::size_t chunk_bytes, std::unique_ptr<std::uint8_t[]>& rows) {
    const std::size_t rl = t.header.record_length;
    const std::uint64_t bytes = std::uint64_t{t.record_count()} * rl;
    if (bytes > chunk_bytes) return false;
    rows.reset(new std::uint8_t[static_cast<std::size_t>(bytes) + 1]);  // not cleared: every byte is read
    constexpr std::size_t READ = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes; at += READ) {
        const std::size_t len = std::min<std::size_t>(READ, static_cast<std::size_t>(bytes) - at);
        const platform::IoStatus st = t.file.read_at(t.header.record_offset(1) + at, rows.get() + at, len);
        if (!st.ok() || st.count != len) {
            rows.reset();
            return false;
        }
    }
    return true;
}

ConvertOutcome convert_index_to_text(const std::string& table, const std::string& index, const std::string& text,
                                     bool k3, ConvertConsole& console, std::size_t chunk_bytes) {
    TextExport x;
    x.index_path = index;
    ConvertOutcome o = x.open(table, text, k3, console);
    if (o.end == ConvertEnd::Failed) return o;
    // A walk in key order reads each leaf once, mostly one after the next: a cache of one
    // read-ahead's pages is all it uses.
    struct CacheLimit {
        std::size_t was = ndx_cache_pages();
        CacheLimit() { set_ndx_cache_pages(std::min<std::size_t>(was, 128)); }
        ~CacheLimit() { set_ndx_cache_pages(was); }
    } limit;
    IndexFile ndx;
    if (const ErrorCode c = ndx_open(index, ndx, /*read_only=*/true); c != err::OK) {
        x.close();
        return failure(c, index);
    }
    x.use_page_caches(true);
    std::uint32_t done = 0;
    std::string progress_text;
    const bool show = console.shows_progress();
    std::uint32_t r = 0;
    if (std::unique_ptr<std::uint8_t[]> rows; read_whole_table(x.table, chunk_bytes, rows)) {
        // The index is taken a batch of entries at a time, so that the records the batch names
        // (anywhere in the table) are on their way to the processor before they are formed.
        const std::size_t rl = x.table.header.record_length, kl = ndx.key_length();
        constexpr std::size_t BATCH = 64;
        std::uint32_t batch[BATCH];
        std::vector<char> keys(BATCH * kl);
        std::optional<ConvertOutcome> ended;
        bool started = false;
        while (!ended) {
            std::size_t n = 0;
            try {
                for (r = started ? ndx_next(ndx) : ndx_first(ndx); r != 0; r = ndx_next(ndx)) {
                    started = true;
                    batch[n] = r;
                    const std::string_view key = ndx_current_key(ndx);
                    std::memcpy(keys.data() + n * kl, key.data(), std::min(key.size(), kl));
                    if (r <= x.table.record_count()) {  // the record's first and last bytes
                        __builtin_prefetch(rows.get() + (r - 1) * rl);
                        __builtin_prefetch(rows.get() + r * rl - 1);
                    }
                    if (++n == BATCH) break;
                }
            } catch (const FatalError& e) {
                ended = failure(e.code(), index);
            }
            started = true;
            if (r == 0 && !ended) ended = ConvertOutcome{};
            for (std::size_t i = 0; i < n; ++i)  // the records are on their way: their texts next
                if (batch[i] <= x.table.record_count())
                    x.prefetch_entry(le_u32(rows.get() + (batch[i] - 1) * rl + 1 + qso_ofs::OFS));
            for (std::size_t i = 0; i < n; ++i) {
                if (console.stop_requested()) {
                    ended = stopped();
                    break;
                }
                if (batch[i] > x.table.record_count()) {
                    ended = failure(err::NEEDS_REBUILD, index,
                                    record_text("レコード %lu はテーブルにありません", batch[i]));
                    break;
                }
                if (ConvertOutcome w = x.write_data(batch[i], rows.get() + (batch[i] - 1) * rl + 1);
                    w.end == ConvertEnd::Failed) {
                    ended = w;
                    break;
                }
                ++done;
                if (show) console.progress(key_progress(progress_text, std::string_view(keys.data() + i * kl, kl)));
            }
        }
        return finish_export(x, *ended, done, &ndx);
    }
    IndexChunk chunk(chunk_bytes, x.table.header.record_length, ndx.key_length());
    bool started = false;
    for (;;) {
        // The next stretch of the index; what ends it early (an entry for a record the table
        // does not have: the index is not this table's or out of date; an index that cannot
        // be read) is reported after the records before it are written.
        std::optional<ConvertOutcome> ended;
        chunk.clear();
        try {
            if (!started) {
                started = true;
                r = ndx_first(ndx);
            }
            while (r != 0 && !chunk.full()) {
                if (r > x.table.record_count()) {
                    ended = failure(err::NEEDS_REBUILD, index, record_text("レコード %lu はテーブルにありません", r));
                    break;
                }
                chunk.add(r, ndx_current_key(ndx));
                r = ndx_next(ndx);
            }
        } catch (const FatalError& e) {
            ended = failure(e.code(), index);
        }
        chunk.read(x.table);
        bool failed = false;
        for (std::size_t i = 0; i < chunk.records.size(); ++i) {
            if (console.stop_requested()) {
                o = stopped();
                failed = true;
                break;
            }
            if (const std::size_t ahead = i + 16; ahead < chunk.records.size() && chunk.status[ahead] == err::OK)
                x.prefetch_entry(le_u32(chunk.data(ahead) + qso_ofs::OFS));
            const std::uint32_t n = chunk.records[i];
            ConvertOutcome w =
                chunk.status[i] == err::OK ? x.write_data(n, chunk.data(i)) : x.read_failure(chunk.status[i], n);
            if (w.end == ConvertEnd::Failed) {
                o = w;
                failed = true;
                break;
            }
            ++done;
            if (show) console.progress(key_progress(progress_text, chunk.key(i)));
        }
        if (failed) break;
        if (ended) {
            o = *ended;
            break;
        }
        if (r == 0) break;
    }
    return finish_export(x, o, done, &ndx);
}

namespace {

// One line of the text file appended to the table: for a QSO table the line (a K3 line turned
// into a text line first) gives the record and its companion entry, for any other table the
// line is the record data. The record goes into the batch; the outcome that ends the import
// when the line cannot be taken (a refused line, or a batch that could not be written: *c).
std::optional<ConvertOutcome> append_text_line(LineReader& lines, bool qso, bool k3, AppendBuffer& batch,
                                               bool with_texts, const std::string& text, std::string& text_line,
                                               ErrorCode& c) {
    c = err::OK;
    if (qso) {
        std::string_view line(lines.data(), lines.area());
        if (k3) {
            if (!k3_to_text_line(line, text_line)) return failure(err::OK, text, "フォーマットが違います！");
            line = text_line;
        }
        TextLineQso q = qso_from_text_line(line);
        if (!q.date_valid || !q.time_valid)
            return failure(err::OK, text, q.date_valid ? "時刻が範囲外です" : "日付が範囲外です");
        if (with_texts) {
            c = batch.append_contact(q.record, q.entry);
        } else {
            const auto data = qso_pack(q.record);
            c = batch.append(data.data());
        }
    } else {
        c = batch.append(lines.data());
    }
    return std::nullopt;
}

}  // namespace

ConvertOutcome convert_text_to_table(const std::string& text, const std::string& table, bool k3,
                                     ConvertConsole& console, std::size_t batch_bytes) {
    // Reading the table while appending to it would never end.
    if (same_file(text, table) || same_file(text, platform::with_extension(table, ".DBR")))
        return failure(err::OK, text, SAME_FILE);
    platform::FileLock lock;
    if (locked_elsewhere(lock, table)) return failure(err::OK, table, IN_USE);
    if (const ErrorCode r = replay_registrations(table); r != err::OK)
        return failure(r, registration_journal_path(table));
    TextFile in;
    if (text_open(in, text, "r") != 0) return failure(err::CANNOT_OPEN, text);
    DbfTable t;
    if (const ErrorCode c = dbf_open(table, t); c != err::OK) {
        text_close(in);
        if (c == err::TABLE_SIZE_MISMATCH) {
            dbf_close(t);
            return failure(c, table, "件数がファイルの大きさと合いません（システムを起動して直してください）");
        }
        return failure(c, table);
    }
    const bool qso = is_qso_layout(t);
    if (k3 && !qso) {
        text_close(in);
        dbf_close(t);
        return failure(err::NOT_A_TABLE, table, "K3形式はQSOデータにだけ追加できます");
    }
    if (!qso) {
        // Lines would give blanks where such a table keeps other bytes.
        std::vector<std::uint8_t> probe(t.data_length());
        if (const std::uint32_t n = first_binary_record(t, probe); n != 0) {
            text_close(in);
            dbf_close(t);
            ConvertOutcome o = failure(err::OK, table, NOT_TEXT);
            o.what += record_text("（レコード %lu）", n);
            return o;
        }
    }
    CompanionFile comp;
    const std::string companion_path = platform::with_extension(table, ".DBR");
    if (qso) {
        const ErrorCode cc = companion_open(companion_path, comp);
        // Only a missing companion file lets the import go on without texts; one that is
        // there but cannot be read would lose the texts of every line imported.
        if (cc != err::OK && platform::vfs().exists(companion_path)) {
            text_close(in);
            dbf_close(t);
            return failure(cc, companion_path);
        }
        if (cc != err::OK) console.message(companion_missing(companion_path));
    }

    ConvertOutcome o;
    std::uint32_t done = 0;
    std::string progress_text;
    const bool show = console.shows_progress();
    AppendBuffer batch(t, comp.is_open() ? &comp : nullptr, batch_bytes);
    long first_pending_line = 0;  // the line of the first record still in memory
    // A batch that cannot be written: the records before it stay, the report names its first line.
    auto write_failed = [&](ErrorCode c) {
        ConvertOutcome f = failure(c, table);
        f.line = first_pending_line;
        return f;
    };
    LineReader lines(in, std::max<std::size_t>(LINE_AREA - 2, t.data_length()));
    std::string text_line;
    for (;;) {
        if (!lines.next()) {
            if (!text_ended_normally(in)) {
                o = failure(err::DB_READ, text, "テキストファイルが読めません");
            } else if (end_marker_inside_line(in)) {
                o = failure(err::OK, text, "行末の前にファイルの終わり（1AH）があります");
                o.line = lines.line_no + 1;
            }
            break;
        }
        if (console.stop_requested()) {
            o = stopped();
            break;
        }
        if (lines.too_long) {
            o = failure(err::OK, text, "行が長すぎます");
            o.line = lines.line_no;
            break;
        }
        if (batch.pending() == 0) first_pending_line = lines.line_no;
        ErrorCode c = err::OK;
        if (!qso && lines.length > t.data_length()) {
            o = failure(err::OK, text, "行がレコードより長すぎます");
            o.line = lines.line_no;
            break;
        }
        if (std::optional<ConvertOutcome> refused =
                append_text_line(lines, qso, k3, batch, comp.is_open(), text, text_line, c)) {
            o = *refused;
            o.line = lines.line_no;
            break;
        }
        if (c != err::OK) {
            o = write_failed(c);
            break;
        }
        if (batch.pending() == 1) first_pending_line = lines.line_no;  // a new batch began
        ++done;
        if (show) console.progress(number_progress(progress_text, done));
    }
    // What was taken before a stop or a refused line is kept.
    if (const ErrorCode c = batch.flush(); c != err::OK) keep_first(o, write_failed(c));
    done = batch.written();

    // The companion file before the table, each made durable, so the counts agree on disk.
    text_close(in);
    if (comp.is_open()) {
        ErrorCode c = companion_commit(comp);
        const ErrorCode closed = companion_close(comp);
        if (c == err::OK) c = closed;
        if (c != err::OK) keep_first(o, failure(c, companion_path));
    }
    ErrorCode c = dbf_commit(t);
    const ErrorCode closed = dbf_close(t);
    if (c == err::OK) c = closed;
    if (c != err::OK) keep_first(o, failure(c, table));
    if (qso && done > 0) {
        ConvertOutcome r = refresh_qso_indexes(table);
        if (r.end == ConvertEnd::Failed) {
            // The import's own failure is the report; what became of the indexes is told too.
            if (o.end == ConvertEnd::Failed) console.message(convert_outcome_text(r) + " (" + r.path + ")");
            keep_first(o, r);
        }
    }
    o.converted = done;
    return o;
}

ConvertOutcome convert_run(const ConvertRequest& req, ConvertConsole& console) {
    const auto& f = req.files;
    switch (req.mode) {
        case ConvertMode::CreateTable:
            if (f.size() == 1) return convert_create_table(f[0]);
            break;
        case ConvertMode::EmptyTable:
            if (f.size() == 1) return convert_empty_table(f[0]);
            break;
        case ConvertMode::TableToText:
            if (f.size() == 2) return convert_table_to_text(f[0], f[1], req.k3, req.start, console);
            break;
        case ConvertMode::IndexToText:
            if (f.size() == 3) return convert_index_to_text(f[0], f[1], f[2], req.k3, console);
            break;
        case ConvertMode::TextToTable:
            if (f.size() == 2) return convert_text_to_table(f[0], f[1], req.k3, console);
            break;
    }
    return failure(err::OK, {}, "ファイル名の数が違います");
}

}  // namespace tarnik
