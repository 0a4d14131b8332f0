#include "awards/wkd_cfm_marks.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/master_lookup.h"
#include "db/master_record.h"

namespace tarnik {

namespace {

// The record of exactly these six code characters, or 0.
std::uint32_t find_code(IndexFile& by_code, const char code[6]) {
    const std::uint32_t r = ndx_seek(by_code, std::string_view(code, 6), 6);
    if (r == 0) return 0;
    const std::string_view key = ndx_current_key(by_code);
    return key.substr(0, 6) == std::string_view(code, 6) ? r : 0;
}

MasterRecord read_master(DbfTable& t, std::uint32_t n) {
    std::uint8_t data[MASTER_DATA_LENGTH];
    const ErrorCode rc = dbf_read(t, n, data);
    if (rc != err::OK) raise_fatal(rc, 0, t.path);
    MasterRecord r;
    master_unpack(data, r);
    return r;
}

// The marks with band b raised to level, or nullopt-like false when nothing would change.
bool raised(const BandMarks& marks, int b, char level, BandMarks& out) {
    std::string text = decode_band_marks(marks);
    if (text[0] == '-') return false;
    const char now = text[static_cast<std::size_t>(b)];
    if (now == 'C' || (now == 'W' && level == 'W')) return false;
    text[static_cast<std::size_t>(b)] = level;
    out = encode_band_marks(text);
    return true;
}

void write_marks(DbfTable& t, std::uint32_t n, const BandMarks& marks) {
    const ErrorCode rc = master_write_marks(t, n, marks);
    if (rc != err::OK) raise_fatal(rc, 0, t.path);
}

}  // namespace

int apply_qso_to_marks(MarksFiles& m, const char freq[7], const char code[6], char route, char rcv) {
    if ((code[0] == ' ' && code[1] == ' ') || route == 'P') return 0;
    const char level = rcv != ' ' ? 'C' : 'W';
    const BandIndex b = band_of_frequency(std::string_view(freq, 7));
    if (b == NO_BAND) return 0;
    const int kind = code_kind(code);
    const std::uint32_t own = find_code(m.by_code, code);
    if (own == 0) return 0;
    BandMarks own_new;
    if (!raised(read_master(m.master, own).marks, b, level, own_new)) return 0;

    int written = 0;
    if (kind == 6 || kind == 7) {
        char parent[6];
        std::memcpy(parent, code, 6);
        if (kind == 6) parent[4] = ' ';
        parent[5] = ' ';
        // The parent first: see the header on why the own mark is written last.
        if (const std::uint32_t p = find_code(m.by_code, parent); p != 0) {
            BandMarks parent_new;
            if (raised(read_master(m.master, p).marks, b, level, parent_new)) {
                write_marks(m.master, p, parent_new);
                ++written;
            }
        }
    }
    write_marks(m.master, own, own_new);
    return written + 1;
}

int apply_qso_to_marks(MarksFiles& m, const QsoRecord& q) {
    const std::string freq = freq_text(q.freq.data(), 7);
    return apply_qso_to_marks(m, freq.c_str(), q.code.data(), q.qsl[0], q.qsl[2]);
}

std::uint32_t check_log_for_marks(MarksFiles& m, DbfTable& qso, std::uint32_t n, const MarksPass& pass) {
    std::uint8_t data[QSO_DATA_LENGTH];
    QsoRecord q;
    for (;; ++n) {
        if (pass.stop_requested && pass.stop_requested()) break;
        if (dbf_read(qso, n, data) != err::OK) break;
        if (pass.progress) pass.progress(n);
        qso_unpack(data, q);
        apply_qso_to_marks(m, q);
    }
    return n;
}

std::uint32_t marks_start_number(const std::string& typed, std::uint32_t record_count) {
    const long v = std::strtol(typed.c_str(), nullptr, 10);
    if (v > static_cast<long>(record_count)) return record_count < 1 ? 1 : record_count;
    return v < 1 ? 1 : static_cast<std::uint32_t>(v);
}

std::string last_counted_text(std::uint32_t first_not_taken) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-6lu", static_cast<unsigned long>(first_not_taken > 0 ? first_not_taken - 1 : 0));
    return std::string(buf).substr(0, 6);
}

bool count_kind_marks(DbfTable& master, IndexFile& by_flg_code, char flg, KindCounts& out, bool& found,
                      const std::function<bool()>& stop_requested) {
    out = {};
    std::uint32_t r = ndx_seek(by_flg_code, std::string_view(&flg, 1), 1);
    found = r != 0;
    for (; r != 0; r = ndx_next(by_flg_code)) {
        if (ndx_current_key(by_flg_code)[0] != flg) break;
        if (stop_requested && stop_requested()) return false;
        const MasterRecord e = read_master(master, r);
        const std::string text = decode_band_marks(e.marks);
        for (int b = 0; b < BAND_COUNT; ++b) {
            if (text[static_cast<std::size_t>(b)] == 'W') ++out.wkd[static_cast<std::size_t>(b)];
            else if (text[static_cast<std::size_t>(b)] == 'C') ++out.cfm[static_cast<std::size_t>(b)];
        }
    }
    for (int b = 0; b < BAND_COUNT; ++b) out.wkd[static_cast<std::size_t>(b)] += out.cfm[static_cast<std::size_t>(b)];
    return true;
}

}  // namespace tarnik
