/*
 * Moves by record number or by index entry and reads the record reached into the caller's buffer.
 * On an index, index_of finds the open slot, an ndx call moves the position, and read_checked
 * reads the record and compares it with the entry's key. The position stays in the IndexFile, so a
 * skip starts where the last move on that slot ended. Skip, first and last pass their read results
 * through reported, which raises codes outside the ordinary ones; seek returns them.
 */
#include "db/table_nav.h"

#include <cstring>

namespace tarnik {

namespace {

bool ordinary(ErrorCode rc) {
    return rc == err::OK || rc == err::RECORD_PAST_END || rc == err::RECORD_BELOW_1 || rc == err::INDEX_END ||
           rc == err::INDEX_BEGINNING;
}

// table_skip, table_first and table_last hand everything else to the fatal error reporter.
ErrorCode reported(ErrorCode rc, const DbfTable& t) {
    if (!ordinary(rc)) raise_fatal(rc, 0, t.path);
    return rc;
}

// Null stands for both an order outside the slots and a slot with no open file. The range test
// must precede the cast, which would turn a negative order into a huge index.
IndexFile* index_of(IndexSlots& s, int order) {
    if (order < 0 || order >= INDEX_SLOT_COUNT) return nullptr;
    IndexFile& x = s.slot[static_cast<std::size_t>(order)];
    return x.is_open() ? &x : nullptr;
}

// The key fields of the slot's expression in this table, found once per table.
const IndexKey* layout_of(IndexSlots& s, int order, const DbfTable& t) {
    IndexSlots::KeyLayout& l = s.layouts[static_cast<std::size_t>(order)];
    const IndexFile& x = s.slot[static_cast<std::size_t>(order)];
    // The field offsets depend on the table object, its header length and the expression, so a
    // change in one of them parses again. The three are stored only after the parsed length
    // matches the index's key length, which read_checked relies on when it walks the key.
    if (l.table != &t || l.header_length != t.header.header_length || l.expression != x.header.expression) {
        l = {};
        if (index_key_parse(t, x.header.expression, l.key) != err::OK || l.key.length != x.key_length()) return nullptr;
        l.table = &t;
        l.header_length = t.header.header_length;
        l.expression = x.header.expression;
    }
    return &l.key;
}

// Reads the record the index entry names and checks it against the entry's key.
ErrorCode read_checked(DbfTable& t, void* record, IndexSlots& s, int order) {
    IndexFile& x = s.slot[static_cast<std::size_t>(order)];
    ErrorCode rc = dbf_read(t, ndx_current_recno(x), record);
    // An entry naming a record outside the table means that index and table disagree. Passing the
    // code on unchanged would look like an ordinary move past an end.
    if (rc == err::RECORD_PAST_END || rc == err::RECORD_BELOW_1) return err::NEEDS_REBUILD;
    if (rc != err::OK) return rc;
    const IndexKey* key = layout_of(s, order, t);
    if (!key) return err::BAD_KEY_EXPR;
    const auto* data = static_cast<const std::uint8_t*>(record);
    std::string_view cur = ndx_current_key(x);
    std::size_t at = 0;
    for (const KeyPart& p : key->parts) {
        // The key holds its parts without gaps: with widths 4 and 6, the second part is compared
        // from key byte 4.
        if (std::memcmp(data + p.offset, cur.data() + at, p.width) != 0) return err::NEEDS_REBUILD;
        at += p.width;
    }
    return err::OK;
}

}  // namespace

bool table_entry_hidden(int order, std::string_view key) {
    // The npos of the other orders makes the size test fail. In order 2 the key "012B" is hidden
    // and "012A" is not.
    std::size_t at = order == 2 ? 3 : order == 3 ? 4 : std::string_view::npos;
    return at < key.size() && static_cast<unsigned char>(key[at]) > static_cast<unsigned char>('A');
}

ErrorCode table_skip(DbfTable& t, void* record, std::int32_t n, int order, IndexSlots& s) {
    if (order == ORDER_NATURAL) {
        // The 64-bit sum cannot wrap, and a negative target stays comparable with 1.
        std::int64_t target = static_cast<std::int64_t>(t.current_record) + n;
        if (target < 1) return err::RECORD_BELOW_1;
        if (target > t.record_count()) return err::RECORD_PAST_END;
        return reported(dbf_read(t, static_cast<std::uint32_t>(target), record), t);
    }
    IndexFile* x = index_of(s, order);
    if (!x) return reported(err::CANNOT_OPEN, t);
    const bool hide = s.hide_master_entries && (order == 2 || order == 3);
    const std::int64_t steps = n < 0 ? -static_cast<std::int64_t>(n) : n;
    do {
        for (std::int64_t i = 0; i < steps; ++i) {
            if ((n < 0 ? ndx_prev(*x) : ndx_next(*x)) == 0) return n < 0 ? err::INDEX_BEGINNING : err::INDEX_END;
        }
        // With n = 1, a hidden entry costs one more step, until a visible entry or the end. With n
        // = 0 the loop must not repeat, because nothing would move.
        if (ndx_current_recno(*x) == 0) return err::INDEX_END;  // a skip of 0 off any entry
    } while (hide && steps > 0 && table_entry_hidden(order, ndx_current_key(*x)));
    return reported(read_checked(t, record, s, order), t);
}

ErrorCode table_seek(DbfTable& t, void* record, std::string_view key_text, int order, IndexSlots& s) {
    if (order == ORDER_NATURAL) return err::INDEX_END;  // nothing to seek by
    IndexFile* x = index_of(s, order);
    if (!x) return err::CANNOT_OPEN;
    // Without a NUL, find gives npos and the whole text counts; "AB", NUL, "C" is sought as "AB".
    std::size_t len = std::min(key_text.size(), key_text.find('\0'));
    if (len == 0) return err::INDEX_END;
    if (ndx_seek(*x, key_text.substr(0, len), static_cast<int>(len)) == 0) return err::INDEX_END;
    return read_checked(t, record, s, order);
}

ErrorCode table_first(DbfTable& t, void* record, int order, IndexSlots& s) {
    if (order == ORDER_NATURAL) return reported(dbf_read(t, 1, record), t);
    IndexFile* x = index_of(s, order);
    if (!x) return reported(err::CANNOT_OPEN, t);
    if (ndx_first(*x) == 0) return err::INDEX_END;
    return reported(read_checked(t, record, s, order), t);
}

ErrorCode table_last(DbfTable& t, void* record, int order, IndexSlots& s) {
    if (order == ORDER_NATURAL) return reported(dbf_read(t, t.record_count(), record), t);
    IndexFile* x = index_of(s, order);
    if (!x) return reported(err::CANNOT_OPEN, t);
    if (ndx_last(*x) == 0) return err::INDEX_END;
    return reported(read_checked(t, record, s, order), t);
}

}  // namespace tarnik
