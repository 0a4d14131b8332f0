/*
 * Turns QSOs into worked/confirmed marks: the code is looked up, its band mark raised if the QSO
 * adds something, and the mark of the city or county above it raised first. The same code serves a
 * single QSO and a whole pass; the cache pointer in MarksFiles decides which. Without a cache,
 * lookups and writes go to the files directly. With one, repeated codes cost no further index or
 * master reads, and changed marks wait in memory until the pass ends. The counting function works
 * apart from this and reads the master file itself.
 */
#include "awards/wkd_cfm_marks.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/master_lookup.h"
#include "db/master_record.h"

namespace tarnik {

// Lives for one pass. The vectors marks and state are indexed directly by record number and grow
// together. State 2 also means that the record is already in one of the two lists, so it is queued
// once however often its mark rises.
struct MarksCache {
    std::unordered_map<std::uint64_t, std::uint32_t> record_of;  // packed code -> record, 0 none
    std::vector<BandMarks> marks;                                // by record number
    std::vector<std::uint8_t> state;                             // 0 unread, 1 read, 2 changed
    std::vector<std::uint32_t> changed_parents, changed_others;  // records to write, in order
};

namespace {

// The record of exactly these six code characters, or 0.
std::uint32_t find_code(MarksFiles& m, const char code[6]) {
    // Six of the eight bytes are filled from the code. The other two must stay zero, or equal
    // codes would get different keys.
    std::uint64_t key = 0;
    if (m.cache) {
        std::memcpy(&key, code, 6);
        if (const auto it = m.cache->record_of.find(key); it != m.cache->record_of.end()) return it->second;
    }
    std::uint32_t r = ndx_seek(m.by_code, std::string_view(code, 6), 6);
    // The entry found counts only if the first six characters of its key are exactly the code. A
    // miss is cached as 0 as well, so an unknown code is sought once per pass.
    if (r != 0 && ndx_current_key(m.by_code).substr(0, 6) != std::string_view(code, 6)) r = 0;
    if (m.cache) m.cache->record_of.emplace(key, r);
    return r;
}

MasterRecord read_master(DbfTable& t, std::uint32_t n) {
    std::uint8_t data[MASTER_DATA_LENGTH];
    const ErrorCode rc = dbf_read(t, n, data);
    if (rc != err::OK) raise_fatal(rc, 0, t.path);
    MasterRecord r;
    master_unpack(data, r);
    return r;
}

BandMarks marks_of(MarksFiles& m, std::uint32_t n) {
    if (!m.cache) return read_master(m.master, n).marks;
    MarksCache& c = *m.cache;
    // New entries start with state 0, unread. Record 0 is never used, but its slot keeps the index
    // equal to the record number.
    if (c.marks.size() <= n) {
        c.marks.resize(n + 1u);
        c.state.resize(n + 1u, 0);
    }
    if (c.state[n] == 0) {
        c.marks[n] = read_master(m.master, n).marks;
        c.state[n] = 1;
    }
    return c.marks[n];
}

// The marks with band b raised to level; false when they would not change. The same as
// decoding the mark text, setting character b and encoding it again: a confirmed band keeps
// only its Cfm bit, and bits beyond the fifteen bands are dropped.
bool raised(const BandMarks& marks, int b, char level, BandMarks& out) {
    // A struck-out entry is not raised by any QSO.
    if (marks.cfm & MARKS_STRUCK_OUT) return false;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << b), bands = 0x7FFF;
    // Nothing to do when the band is already confirmed, or already worked and the QSO brings no
    // confirmation.
    if ((marks.cfm & bit) || (level == 'W' && (marks.wkd & bit))) return false;
    out.cfm = static_cast<std::uint16_t>(marks.cfm & bands);
    // Example with cfm 0x0001, wkd 0x0009, band 3 and level C: bit is 0x0008, wkd loses the bit
    // that is also confirmed and becomes 0x0008, then cfm becomes 0x0009 and wkd 0.
    out.wkd = static_cast<std::uint16_t>(marks.wkd & bands & ~marks.cfm);
    if (level == 'C') {
        out.cfm |= bit;
        out.wkd &= static_cast<std::uint16_t>(~bit);
    } else {
        out.wkd |= bit;
    }
    return true;
}

void write_now(DbfTable& t, std::uint32_t n, const BandMarks& marks) {
    const ErrorCode rc = master_write_marks(t, n, marks);
    if (rc != err::OK) raise_fatal(rc, 0, t.path);
}

// Outside a pass the mark is written at once; during one it is written when the pass ends,
// the cities and counties first (see the header).
void write_marks(MarksFiles& m, std::uint32_t n, const BandMarks& marks, bool parent) {
    if (!m.cache) return write_now(m.master, n, marks);
    MarksCache& c = *m.cache;
    // Relies on marks_of having been called for n before, which makes the vectors long enough.
    // Later raises only replace the value, so the write at the end stores the final marks once.
    c.marks[n] = marks;
    if (c.state[n] != 2) {
        c.state[n] = 2;
        (parent ? c.changed_parents : c.changed_others).push_back(n);
    }
}

void write_changed(MarksFiles& m) {
    MarksCache& c = *m.cache;
    for (const auto* list : {&c.changed_parents, &c.changed_others})
        for (std::uint32_t n : *list) write_now(m.master, n, c.marks[n]);
}

}  // namespace

int apply_qso_to_marks(MarksFiles& m, const char freq[7], const char code[6], char route, char rcv) {
    // A code starting with two blanks or route "P" does not count towards the marks.
    if ((code[0] == ' ' && code[1] == ' ') || route == 'P') return 0;
    const char level = rcv != ' ' ? 'C' : 'W';
    const BandIndex b = band_of_frequency(std::string_view(freq, 7));
    if (b == NO_BAND) return 0;
    const int kind = code_kind(code);
    const std::uint32_t own = find_code(m, code);
    if (own == 0) return 0;
    BandMarks own_new;
    // When the own mark does not change, the parent is not looked at either.
    if (!raised(marks_of(m, own), b, level, own_new)) return 0;

    int written = 0;
    if (kind == 6 || kind == 7) {
        char parent[6];
        std::memcpy(parent, code, 6);
        // Kind 6 keeps four characters of the code and kind 7 keeps five: "100103" becomes "1001
        // ", and "01001A" becomes "01001 ".
        if (kind == 6) parent[4] = ' ';
        parent[5] = ' ';
        // The parent first: see the header on why the own mark is written last.
        if (const std::uint32_t p = find_code(m, parent); p != 0) {
            BandMarks parent_new;
            if (raised(marks_of(m, p), b, level, parent_new)) {
                write_marks(m, p, parent_new, true);
                ++written;
            }
        }
    }
    // Kinds 4 and 5 are the parents themselves. Queued as such, they reach the same list whether
    // raised by their own QSO or by one below them.
    write_marks(m, own, own_new, kind == 4 || kind == 5);
    return written + 1;
}

int apply_qso_to_marks(MarksFiles& m, const QsoRecord& q) {
    const std::string freq = freq_text(q.freq.data(), 7);
    return apply_qso_to_marks(m, freq.c_str(), q.code.data(), q.qsl[0], q.qsl[2]);
}

std::uint32_t check_log_for_marks(MarksFiles& files, DbfTable& qso, std::uint32_t n, const MarksPass& pass) {
    MarksCache cache;
    cache.record_of.reserve(1u << 16);
    MarksFiles m{files.master, files.by_code, &cache};
    std::uint8_t data[QSO_DATA_LENGTH];
    QsoRecord q;
    for (;; ++n) {
        // Stop and read failure both leave the loop before n is taken in, so n is the first record
        // still to do.
        if (pass.stop_requested && pass.stop_requested()) break;
        if (dbf_read(qso, n, data) != err::OK) break;
        if (pass.progress) pass.progress(n);
        qso_unpack(data, q);
        apply_qso_to_marks(m, q);
    }
    // Runs after ESC as well as at the end of the table. A fatal error during the loop skips it,
    // and then no mark of this pass has been written.
    write_changed(m);
    return n;
}

// With 500 records "900" gives 500 and blanks give 1. With an empty table the result is 1 for
// every input.
std::uint32_t marks_start_number(const std::string& typed, std::uint32_t record_count) {
    const long v = std::strtol(typed.c_str(), nullptr, 10);
    if (v > static_cast<long>(record_count)) return record_count < 1 ? 1 : record_count;
    return v < 1 ? 1 : static_cast<std::uint32_t>(v);
}

std::string last_counted_text(std::uint32_t first_not_taken) {
    char buf[16];
    // A result of 121 is shown as "120   ". The test for zero keeps the unsigned subtraction from
    // wrapping.
    std::snprintf(buf, sizeof buf, "%-6lu", static_cast<unsigned long>(first_not_taken > 0 ? first_not_taken - 1 : 0));
    return std::string(buf).substr(0, 6);
}

bool count_kind_marks(DbfTable& master, IndexFile& by_flg_code, char flg, KindCounts& out, bool& found,
                      const std::function<bool()>& stop_requested) {
    out = {};
    std::uint32_t r = ndx_seek(by_flg_code, std::string_view(&flg, 1), 1);
    found = r != 0;
    for (; r != 0; r = ndx_next(by_flg_code)) {
        // The index order keeps a kind together, so the first key of another kind ends the count.
        if (ndx_current_key(by_flg_code)[0] != flg) break;
        if (stop_requested && stop_requested()) return false;
        const MasterRecord e = read_master(master, r);
        const std::string text = decode_band_marks(e.marks);
        for (int b = 0; b < BAND_COUNT; ++b) {
            if (text[static_cast<std::size_t>(b)] == 'W') ++out.wkd[static_cast<std::size_t>(b)];
            else if (text[static_cast<std::size_t>(b)] == 'C') ++out.cfm[static_cast<std::size_t>(b)];
        }
    }
    // Up to here wkd holds only the unconfirmed codes. With 40 "W" and 25 "C" on a band, the
    // result is 65 worked and 25 confirmed.
    for (int b = 0; b < BAND_COUNT; ++b) out.wkd[static_cast<std::size_t>(b)] += out.cfm[static_cast<std::size_t>(b)];
    return true;
}

}  // namespace tarnik
