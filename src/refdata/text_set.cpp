// Sets V and W: a CR LF text file of station lines, converted into a table with two indexes.
//
// Source lines (at most 120 bytes are read; a 0x1A byte ends the file):
//   line 1      the title: colour digit "1"-"7", then the 22-character tag
//   "'" lines   stations, columns from 1:
//     1 "'", 2-7 call sign, 8-19 name, 20-25 code, 26-53 QTH, 54-107 remark
//     from the first control character on, the rest of the line counts as blanks
//   other lines are ignored
//
// The converted table ".IDB" (version 0x1A), record data:
//   OFFSET  SIZE  FIELD  DESCRIPTION
//   0       4     MOU1   CallKey of the call sign, little-endian
//   4       4     MOU2   CallKey of the code
//   8       95    DATA   one byte not interpreted, the 12-character name, 82 of QTH and remark
// Record 1 is a marker: both keys zero, the source's DOS date-and-time stamp at data byte 50,
// pseudo-random bytes elsewhere. ".ID0" indexes "MOU1", ".ID1" "MOU2" (numeric order).
#include <cstring>
#include <string>

#include "console/file_names.h"
#include "db/index_build.h"
#include "db/text_file.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "refdata/reference_internal.h"

namespace tarnik::refdata_detail {

namespace {

constexpr std::size_t DATA_LENGTH = 103;
constexpr std::size_t STAMP_AT = 50;
constexpr std::size_t LINE_BUFFER = 122;  // 120 bytes of a line and the end
constexpr std::size_t LINE_COLUMNS = 107;

const std::vector<DbfFieldSpec>& table_fields() {
    static const std::vector<DbfFieldSpec> f{{"MOU1", 4}, {"MOU2", 4}, {"DATA", 95}};
    return f;
}

bool table_has_our_layout(const DbfTable& t) {
    if (t.fields.size() != 3 || t.data_length() != DATA_LENGTH || t.record_count() < 1) return false;
    const auto& f = table_fields();
    for (std::size_t i = 0; i < 3; ++i)
        if (t.fields[i].name != f[i].name || t.fields[i].width != f[i].width) return false;
    return true;
}

bool index_has_key(const IndexFile& x, const char* expression) {
    return x.header.key_length == 4 && x.header.expression == expression;
}

// The marker record: zero keys, the stamp, pseudo-random bytes (from the stamp, so that a
// conversion of the same source writes the same table).
void marker_record(std::uint8_t* data, std::uint32_t stamp) {
    std::uint32_t state = stamp ^ 0x5EED1A2Bu;
    for (std::size_t i = 0; i < DATA_LENGTH; ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<std::uint8_t>(state >> 16);
    }
    std::memset(data, 0, 8);
    put_u32(data + STAMP_AT, stamp);
}

}  // namespace

void hit_from_table_record(const std::uint8_t* data, ReferenceHit& hit) {
    hit.put(0, unpack_call_key(get_u32(data)));
    hit.put(6, std::string_view(reinterpret_cast<const char*>(data + 9), 12));
    hit.put(18, unpack_call_key(get_u32(data + 4)));
    hit.put(24, std::string_view(reinterpret_cast<const char*>(data + 21), 82));
    hit.blank_from_control();
}

namespace {

// Reuse: the table, ".ID1" and ".ID0" open and the table was made from this very source.
bool up_to_date(ReferenceSet& set, std::uint32_t stamp) {
    DbfTable t;
    const ErrorCode c = dbf_open(set.table_path, t, DbfAccess::ReadOnly);
    bool table_ok = false;
    std::uint8_t marker[DATA_LENGTH];
    if (c == err::OK && table_has_our_layout(t) && dbf_read(t, 1, marker) == err::OK) {
        table_ok = get_u32(marker + STAMP_AT) == stamp && get_u32(marker) == 0;
        set.table_image = t.header;
    }
    if (t.is_open()) dbf_close(t);
    if (!table_ok) return false;
    IndexFile id1;
    if (ndx_open(set.id1_path, id1) != err::OK || !index_has_key(id1, "MOU2")) return false;
    ndx_close(id1);
    if (ndx_open(set.id0_path, set.id0) != err::OK) return false;
    if (!index_has_key(set.id0, "MOU1")) {
        ndx_close(set.id0);
        return false;
    }
    return true;
}

// Conversion: the table and both indexes made anew. The marker's stamp is written last, so a
// conversion cut short is done again at the next load.
// The table is built under a fresh name of its own beside its place (created exclusively, so
// a link or file planted there never receives it) and renamed in once complete; the indexes
// are written beside and renamed in by their builder.
ErrorCode convert(ReferenceSet& set, const ReferenceData& refs, TextFile& source, std::uint32_t stamp) {
    tell(refs, shown_name(set.table_path) + "構築中..\r\n");
    platform::PrivateWorkFile fresh;
    const std::string folder = platform::folder_of(platform::vfs().resolve(set.table_path));
    if (fresh.create(folder, platform::base_name(set.table_path)) != 0) return err::CANNOT_OPEN;
    fresh.file().close();
    const std::string table = fresh.path();
    DbfTable t;
    if (ErrorCode c = dbf_create_open(table, DBF_VERSION_OWN, table_fields(), t); c != err::OK) return c;
    std::uint8_t data[DATA_LENGTH];
    marker_record(data, 0);
    if (ErrorCode c = dbf_append(t, data); c != err::OK) return c;

    long stations = 0, skipped = 0;
    char line[LINE_BUFFER];
    while (stations < TEXT_SET_MAX_STATIONS && text_read_line(line, sizeof line, source) == 0) {
        if (line[0] != '\'') continue;
        char cols[LINE_COLUMNS];
        std::memset(cols, ' ', sizeof cols);
        std::memcpy(cols, line, std::min(std::strlen(line), sizeof cols));
        bool ended = false;
        for (char& ch : cols) {
            if (static_cast<unsigned char>(ch) < 0x20) ended = true;
            if (ended) ch = ' ';
        }
        const std::optional<CallKey> call = pack_call_key(std::string_view(cols + 1, 6));
        if (!call || *call == 0) {
            ++skipped;
            continue;
        }
        bool odd_code = false;
        const CallKey code = pack_call_key_lenient(std::string_view(cols + 19, 6), odd_code);
        put_u32(data, *call);
        put_u32(data + 4, code);
        data[8] = ' ';
        std::memcpy(data + 9, cols + 7, 12);
        std::memcpy(data + 21, cols + 25, 82);
        if (ErrorCode c = dbf_append(t, data); c != err::OK) {
            dbf_close(t);
            return c;
        }
        ++stations;
    }
    text_close(source);
    if (ErrorCode c = dbf_close(t); c != err::OK) return c;

    IndexBuildOptions o;
    o.numeric = true;
    if (ErrorCode c = build_index(table, "MOU1", set.id0_path, o); c != err::OK) return c;
    if (ErrorCode c = build_index(table, "MOU2", set.id1_path, o); c != err::OK) return c;

    if (ErrorCode c = dbf_open(table, t); c != err::OK) return c;
    std::uint8_t st[4];
    put_u32(st, stamp);
    ErrorCode c = dbf_write_bytes(t, 1, st, 1 + STAMP_AT, 4);
    if (c == err::OK) c = dbf_commit(t);
    set.table_image = t.header;
    if (ErrorCode closed = dbf_close(t); c == err::OK) c = closed;
    if (c != err::OK) return c;
    // The table goes in last: a load cut short before finds the old table's stamp and converts
    // again.
    // Once renamed in the table stands whole under its name, even when the folder cannot be
    // synced after it.
    const std::string target = platform::vfs().resolve(set.table_path);
    if (platform::vfs().rename(table, target) != 0) return err::DB_WRITE;
    (void)platform::vfs().sync_dir(platform::folder_of(target));
    if (ErrorCode o0 = ndx_open(set.id0_path, set.id0); o0 != err::OK) return o0;
    set.count = stations;
    set.odd_calls = skipped;
    if (skipped > 0) {
        char note[96];
        std::snprintf(note, sizeof note, "使えない文字を含むコールサイン %ld 件を読み飛ばしました\r\n", skipped);
        tell(refs, note);
    }
    return err::OK;
}

}  // namespace

ErrorCode load_text_set(ReferenceSet& set, const ReferenceData& data) {
    set.table_path = set_extension(set.source_path, ".IDB");
    set.id0_path = set_extension(set.source_path, ".ID0");
    set.id1_path = set_extension(set.source_path, ".ID1");
    set.odd_calls = 0;
    // A source named like its own table or indexes (or a data file named as one) would be
    // written over by the conversion.
    for (const std::string* out : {&set.table_path, &set.id0_path, &set.id1_path})
        if (overwrites_guarded(*out, set, data)) return err::CANNOT_OPEN;
    if (!place_caches(set, data, {&set.table_path, &set.id0_path, &set.id1_path})) return err::CANNOT_OPEN;

    TextFile source;
    if (text_open(source, set.source_path, "r") != 0) return err::CANNOT_OPEN;
    const std::optional<std::uint32_t> stamp = file_dos_stamp(set.source_path);
    if (!stamp) {
        text_close(source);
        return err::CANNOT_OPEN;
    }
    char title[LINE_BUFFER];
    if (text_read_line(title, sizeof title, source) != 0) title[0] = '\0';
    take_title(set, title, std::strlen(title));

    if (up_to_date(set, *stamp)) {
        set.count = static_cast<long>(set.table_image.record_count) - 1;
        text_close(source);
        return err::OK;
    }
    const ErrorCode c = convert(set, data, source, *stamp);
    text_close(source);
    if (c != err::OK) release_text_set(set);
    return c;
}

bool lookup_text_set(ReferenceSet& set, CallKey key, ReferenceHit& hit) {
    std::string k(4, '\0');
    put_u32(reinterpret_cast<std::uint8_t*>(k.data()), key);
    std::uint32_t recno = 0;
    try {
        recno = ndx_seek(set.id0, k, -1);
    } catch (const FatalError&) {
        return false;  // a damaged index finds nothing; the next conversion mends it
    }
    if (recno <= 1 || recno > set.table_image.record_count) return false;
    std::uint8_t data[DATA_LENGTH];
    if (!dbf_read_bytes_at_path(set.table_path, set.table_image, recno, data, 1, DATA_LENGTH)) return false;
    if (get_u32(data) != key) return false;  // an index that does not belong to the table
    hit_from_table_record(data, hit);
    return true;
}

ErrorCode fetch_text_set(ReferenceSet& set, std::uint32_t recno, ReferenceHit& hit) {
    if (set.table_image.record_length == 0) return err::CANNOT_OPEN;
    if (recno < 1) return err::RECORD_BELOW_1;
    if (recno > set.table_image.record_count) return err::RECORD_PAST_END;
    std::uint8_t data[DATA_LENGTH];
    if (!dbf_read_bytes_at_path(set.table_path, set.table_image, recno, data, 1, DATA_LENGTH)) return err::DB_READ;
    hit_from_table_record(data, hit);
    return err::OK;
}

void release_text_set(ReferenceSet& set) {
    ndx_close(set.id0);
    set.count = -1;
}

}  // namespace tarnik::refdata_detail
