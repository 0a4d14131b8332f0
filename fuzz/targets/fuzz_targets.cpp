/*
 * Runs arbitrary input bytes through the readers and writers of the table, index, companion, text
 * and definition formats. Where a format lives in a file, the body puts the bytes into an
 * in-memory file system, made current by ScopedVfs, and opens the path from there. Results are not
 * compared with expected ones: each body here returns 0, and loops over records, keys and file
 * lines stop at a fixed cap. all_targets pairs these bodies, and those of the other target
 * sources, with their names.
 */
#include "targets/fuzz_targets.h"

#include "app/definition_file.h"
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/integrity_check.h"
#include "db/ndx_file.h"
#include "db/qso_text_line.h"
#include "db/text_file.h"
#include "platform/fault_vfs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tarnik::fuzz {

namespace {

using platform::FaultVfs;

std::vector<std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) {
    // A copy, so the repairs, inserts and packs below never write to the caller's input.
    return std::vector<std::uint8_t>(data, data + size);
}

// Splits the input at the first two occurrences of a marker into up to three parts.
std::vector<std::vector<std::uint8_t>> parts(const std::uint8_t* data, std::size_t size) {
    // The array also holds a terminating NUL, hence marker + 4 in the search.
    static const char marker[] = "@@@@";
    std::vector<std::vector<std::uint8_t>> out;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    while (out.size() < 2) {
        const std::uint8_t* m = std::search(p, end, marker, marker + 4);
        if (m == end) break;
        out.emplace_back(p, m);
        p = m + 4;
    }
    // Runs even without a marker, so there is at least one part, possibly empty; a third part
    // keeps any further markers as data.
    out.emplace_back(p, end);
    return out;
}

}  // namespace

int table(const std::uint8_t* data, std::size_t size) {
    FaultVfs v;
    platform::ScopedVfs scoped(v);
    v.put("/f/T.DBS", bytes_of(data, size));
    DbfTable t;
    ErrorCode c = dbf_open("/f/T.DBS", t);
    // c now holds the repair's result, which decides below whether the table may be changed.
    if (c == err::TABLE_SIZE_MISMATCH) c = dbf_repair_count(t);
    if (t.is_open()) {
        std::vector<std::uint8_t> rec(t.header.record_length + 1u);
        // The cap bounds the run time whatever record count the table reports.
        const std::uint32_t n = std::min<std::uint32_t>(t.record_count(), 2000);
        for (std::uint32_t i = 1; i <= n; ++i) dbf_read(t, i, rec.data());
        // Records count from 1, so 0 and count + 1 are the nearest numbers outside the range.
        dbf_read(t, 0, rec.data());
        dbf_read(t, t.record_count() + 1, rec.data());
        if (c == err::OK && n > 0) {
            dbf_mark_deleted(t, 1);
            dbf_append(t, rec.data());
            std::uint8_t work[512];
            dbf_pack(t, work, sizeof work);
        }
        dbf_close(t);
    }
    return 0;
}

int index(const std::uint8_t* data, std::size_t size) {
    FaultVfs v;
    platform::ScopedVfs scoped(v);
    v.put("/f/T.DX0", bytes_of(data, size));
    IndexFile x;
    if (ndx_open("/f/T.DX0", x) != err::OK) return 0;
    // Search keys from the input's tail (the header page is the head).
    std::string key(size >= 8 ? reinterpret_cast<const char*>(data + size - 8) : "JA1ABC", size >= 8 ? 8 : 6);
    try {
        // The cap ends the walk even if damaged links form a loop.
        for (int i = 0; i < 3000 && ndx_next(x) != 0; ++i) {}
        ndx_last(x);
        for (int i = 0; i < 3000 && ndx_prev(x) != 0; ++i) {}
        ndx_seek(x, key, 0);
        ndx_seek(x, key, 3);
        ndx_seek(x, key, -1);
        ndx_seek(x, std::string_view(), 0);
        if (ndx_seek(x, key, 2) != 0) ndx_delete_current(x);
        std::vector<std::uint8_t> k(x.key_length(), 'A');
        std::memcpy(k.data(), key.data(), std::min(k.size(), key.size()));
        for (std::uint32_t r = 1; r <= 40; ++r) {
            // Adding 7 modulo 256 gives 40 different first bytes, not in ascending order: from 'J'
            // (74) they run 81, 88 and so on, and wrap to 0 at r = 26.
            k[0] = static_cast<std::uint8_t>(k[0] + 7);
            ndx_insert(x, k.data(), r);
        }
        ndx_first(x);
        ndx_delete_current(x);
        for (int i = 0; i < 3000 && ndx_next(x) != 0; ++i) {}
        ndx_commit(x);
    } catch (const FatalError&) {
        // A damaged tree is reported as an error: what matters is that nothing breaks.
    }
    // Outside the try, so the index is closed after a FatalError too.
    ndx_close(x);
    return 0;
}

int companion(const std::uint8_t* data, std::size_t size) {
    FaultVfs v;
    platform::ScopedVfs scoped(v);
    // The first 16 bytes choose offsets, the rest is the file.
    std::uint32_t offsets[4] = {};
    // Input shorter than 16 bytes leaves the remaining offsets at 0 and the file empty.
    const std::size_t head = std::min<std::size_t>(size, sizeof offsets);
    std::memcpy(offsets, data, head);
    v.put("/f/T.DBR", bytes_of(data + head, size - head));
    CompanionFile f;
    if (companion_open("/f/T.DBR", f) != err::OK) return 0;
    CompanionEntry e;
    for (std::uint32_t o : offsets) {
        companion_read(f, o, e);
        // The raw offset may lie far past the end; the remainder stays below 4096, where small
        // inputs have their data.
        companion_read(f, o % 4096, e);
        (void)companion_text(e, CompanionText::RMKS2, 54);
        std::uint32_t ofs = o % 4096;
        companion_rewrite(f, companion_build("QTH", "A LONGER REMARK THAN BEFORE", ""), ofs);
        companion_append(f, e, ofs);
    }
    companion_commit(f);
    companion_close(f);
    return 0;
}

int text_lines(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    // With <= an empty last line is tried too: "A\n" gives "A" and "", as start goes 0, 2, 3.
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        (void)qso_from_text_line(line);
        std::string text;
        // A converted line must also go through the QSO line reader, so the two are run in
        // sequence.
        if (k3_to_text_line(line, text)) (void)qso_from_text_line(text);
        start = end + 1;
    }
    FaultVfs v;
    platform::ScopedVfs scoped(v);
    v.put("/f/IN.TXT", bytes_of(data, size));
    for (bool fixed : {false, true}) {
        TextFile f;
        // Opened afresh for each width mode, so both read from the first line.
        if (text_open(f, "/f/IN.TXT", "r") != 0) return 0;
        f.fixed_width = fixed;
        char buf[512];
        for (int i = 0; i < 10000 && text_read_line(buf, sizeof buf, f) == 0; ++i) {}
        text_close(f);
    }
    return 0;
}

int definition(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const DefinitionLine& l : parse_definition_text(text))
        if (!l.value.empty()) (void)definition_value(std::string(1, l.key) + l.value);
    // A useful line on its own (the reader hands it only lines with a key byte).
    const std::string_view first = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
    // Without a line break find_first_of gives npos, and the min above takes the whole text.
    if (!first.empty()) (void)definition_value(first);
    return 0;
}

int checker(const std::uint8_t* data, std::size_t size) {
    FaultVfs v;
    platform::ScopedVfs scoped(v);
    const auto p = parts(data, size);
    v.put("/f/TARNIK.DBS", p[0]);
    // A missing part leaves its file absent, while an empty part makes an empty file, so the
    // checker meets both cases.
    if (p.size() > 1) v.put("/f/TARNIK.DBR", p[1]);
    if (p.size() > 2) v.put("/f/TARNIK.DX0", p[2]);
    CheckPaths paths = check_paths_of("/f/TARNIK");
    (void)check_report_text(check_data_folder(paths));
    return 0;
}

const std::vector<Target>& all_targets() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<Target> t = {{"table", table},
                                          {"index", index},
                                          {"companion", companion},
                                          {"text_lines", text_lines},
                                          {"definition", definition},
                                          {"checker", checker},
                                          {"adif", adif},
                                          {"definitions", definitions},
                                          {"wsjtx", wsjtx}};
    return t;
}

}  // namespace tarnik::fuzz
