#include "db/integrity_check.h"

#include "db/dbf_le.h"
#include "db/ndx_page.h"
#include "platform/file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tarnik {

namespace {

// Files above this size are not loaded (no table of this system comes near it).
constexpr std::uint64_t MAX_FILE = std::uint64_t{1} << 31;
constexpr std::size_t MAX_DEPTH = 40;

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    return out;
}

std::string fmt(const char* f, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

enum class Load { Ok, Missing, Unreadable, TooLarge };

Load load_file(const std::string& path, std::vector<std::uint8_t>& out) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return e == ENOENT ? Load::Missing : Load::Unreadable;
    std::uint64_t n = 0;
    if (!f.size(n).ok()) return Load::Unreadable;
    if (n > MAX_FILE) return Load::TooLarge;
    out.resize(static_cast<std::size_t>(n));
    if (!f.read_exact(0, out.data(), out.size()).ok()) return Load::Unreadable;
    return Load::Ok;
}

bool report_load(CheckReport& r, const std::string& path, Load l, const char* missing_note) {
    switch (l) {
        case Load::Ok: return true;
        case Load::Missing: r.add(CheckSeverity::Error, path, std::string("missing") + missing_note); break;
        case Load::Unreadable: r.add(CheckSeverity::Error, path, "cannot be read"); break;
        case Load::TooLarge: r.add(CheckSeverity::Error, path, "larger than any data file can be"); break;
    }
    return false;
}

struct Field {
    std::string name;
    char type = 0;
    std::size_t offset = 0;  // within the record data (flag not counted)
    std::size_t width = 0;
};

// A table as far as its header could be trusted.
struct Table {
    bool usable = false;  // header and descriptors sound: records can be looked at
    std::vector<std::uint8_t> bytes;
    std::uint8_t version = 0;
    std::uint32_t count = 0;     // as the header says
    std::uint32_t records = 0;   // whole records that are both counted and on file
    std::size_t header_length = 0;
    std::size_t record_length = 0;
    std::vector<Field> fields;

    const std::uint8_t* record(std::uint32_t n) const {  // whole record, flag first
        return bytes.data() + header_length + static_cast<std::size_t>(n - 1) * record_length;
    }
    const Field* field(const std::string& name) const {
        for (const Field& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }
};

// The settings file keeps the shell's command history in 828 bytes from record 20's deletion
// flag on (records 20-25): those flag bytes are text, not deletion flags.
constexpr std::uint32_t SETTINGS_HISTORY_FIRST = 20, SETTINGS_HISTORY_LAST = 25;

// Returns whether the count disagrees with the file (so that a count repair is needed). The
// deletion flags of records `text_first` to `text_last` hold other data and are not checked.
bool check_table(CheckReport& r, const std::string& path, std::size_t want_length, Table& t,
                 const char* missing_note, std::uint32_t text_first = 0, std::uint32_t text_last = 0) {
    if (!report_load(r, path, load_file(path, t.bytes), missing_note)) return false;
    const auto& b = t.bytes;
    if (b.size() < 12) {
        r.add(CheckSeverity::Error, path, fmt("only %zu bytes: shorter than a table header", b.size()));
        return false;
    }
    t.version = b[0];
    t.count = le_u32(&b[4]);
    t.header_length = le_u16(&b[8]);
    t.record_length = le_u16(&b[10]);
    if (t.version != 0x03 && t.version != 0x1A) {
        r.add(CheckSeverity::Error, path, fmt("version byte 0x%02X is neither 0x03 nor 0x1A", t.version));
        return false;
    }
    if (t.header_length < 33 || t.header_length > b.size()) {
        r.add(CheckSeverity::Error, path, fmt("header length %zu does not fit a file of %zu bytes",
                                              t.header_length, b.size()));
        return false;
    }
    if (b[t.header_length - 1] != 0x0D)
        r.add(CheckSeverity::Warning, path, "no 0x0D terminator at the end of the header");
    std::size_t p = 32, offset = 0;
    while (p + 32 <= t.header_length - 1 && b[p] != 0x0D) {
        Field f;
        std::size_t n = 0;
        while (n < 11 && b[p + n] != 0) ++n;
        f.name.assign(reinterpret_cast<const char*>(&b[p]), n);
        f.type = static_cast<char>(b[p + 11]);
        f.width = b[p + 16];
        f.offset = offset;
        if (f.width == 0) {
            r.add(CheckSeverity::Error, path, fmt("field %zu has width 0", t.fields.size() + 1));
            return false;
        }
        offset += f.width;
        t.fields.push_back(std::move(f));
        p += 32;
    }
    if (t.fields.empty()) {
        r.add(CheckSeverity::Error, path, "no field descriptors");
        return false;
    }
    if (offset + 1 != t.record_length) {
        r.add(CheckSeverity::Error, path, fmt("record length %zu is not 1 + the field widths (%zu)",
                                              t.record_length, offset + 1));
        return false;
    }
    if (want_length != 0 && t.record_length != want_length) {
        r.add(CheckSeverity::Error, path, fmt("record length %zu, expected %zu", t.record_length, want_length));
        return false;
    }
    t.usable = true;
    const std::uint64_t body = b.size() - t.header_length;
    const std::uint64_t whole = body / t.record_length;
    const std::uint64_t end = t.header_length + static_cast<std::uint64_t>(t.count) * t.record_length;
    bool mismatch = false;
    if (b.size() == end + 1) {
        if (b.back() != 0x1A) r.add(CheckSeverity::Warning, path, "the byte after the last record is not 0x1A");
    } else if (b.size() == end) {
        r.add(CheckSeverity::Warning, path, "no end-of-file byte after the last record (appends not committed)");
    } else {
        mismatch = true;
        const std::uint64_t rest = body % t.record_length;
        r.add(CheckSeverity::Error, path,
              fmt("header counts %u records, the file holds %llu whole records and %llu bytes more", t.count,
                  static_cast<unsigned long long>(whole), static_cast<unsigned long long>(rest)));
    }
    t.records = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.count, whole));
    std::uint32_t odd_flags = 0, first_odd = 0;
    for (std::uint32_t n = 1; n <= t.records; ++n) {
        if (n >= text_first && n <= text_last) continue;
        const std::uint8_t flag = t.record(n)[0];
        if (flag != ' ' && flag != '*' && odd_flags++ == 0) first_odd = n;
    }
    if (odd_flags > 0)
        r.add(CheckSeverity::Warning, path, fmt("%u records have a deletion flag other than blank or '*' (first: %u)",
                                                odd_flags, first_odd));
    return mismatch;
}

void check_companion(CheckReport& r, const std::string& path, const Table& qso) {
    std::vector<std::uint8_t> b;
    if (!report_load(r, path, load_file(path, b), " (start-up can recreate it empty)")) return;
    if (b.size() < 256) {
        r.add(CheckSeverity::Error, path, fmt("only %zu bytes: shorter than the 256-byte header", b.size()));
        return;
    }
    if (b[0] != 0x1A) r.add(CheckSeverity::Error, path, fmt("first byte 0x%02X, not 0x1A", b[0]));
    if (le_u16(&b[8]) != 256 || le_u16(&b[10]) != 28)
        r.add(CheckSeverity::Warning, path, "header bytes 8-11 are not 256 and 28");
    if (b[255] != 0x1A) r.add(CheckSeverity::Warning, path, "header byte 255 is not 0x1A");
    const std::uint32_t count = le_u32(&b[4]);
    if (qso.usable && count != qso.count) {
        r.add(CheckSeverity::Error, path, fmt("entry count %u, the QSO table counts %u", count, qso.count));
        r.companion_count_repair = true;
    }
    if (!qso.usable || qso.record_length != 58) return;

    std::unordered_map<std::uint32_t, std::uint32_t> owner;  // offset -> first record
    std::uint32_t bad = 0;
    auto bad_record = [&](std::uint32_t n, const std::string& what) {
        if (++bad <= 20) r.add(CheckSeverity::Error, path, fmt("record %u: ", n) + what);
    };
    for (std::uint32_t n = 1; n <= qso.records; ++n) {
        const std::uint32_t ofs = le_u32(qso.record(n) + 1 + 53);
        if (ofs == 0) continue;
        if (ofs < 256 || (ofs & 0x80000000u)) {
            bad_record(n, fmt("OFS %u lies inside the header", ofs));
            continue;
        }
        if (static_cast<std::uint64_t>(ofs) + 3 > b.size()) {
            bad_record(n, fmt("OFS %u lies past the end of the file (%zu bytes)", ofs, b.size()));
            continue;
        }
        const std::uint8_t* l = &b[ofs];
        if (l[0] > 28 || l[1] > 54 || l[2] > 54) {
            bad_record(n, fmt("entry at %u has lengths %u/%u/%u, beyond 28/54/54", ofs, l[0], l[1], l[2]));
            continue;
        }
        if (static_cast<std::uint64_t>(ofs) + 3 + l[0] + l[1] + l[2] > b.size()) {
            bad_record(n, fmt("entry at %u runs past the end of the file", ofs));
            continue;
        }
        if (l[0] + l[1] + l[2] == 0) bad_record(n, fmt("entry at %u is empty (its OFS should be 0)", ofs));
        auto [it, fresh] = owner.emplace(ofs, n);
        if (!fresh) bad_record(n, fmt("shares the entry at %u with record %u", ofs, it->second));
    }
    if (bad > 20) r.add(CheckSeverity::Error, path, fmt("%u records with a bad OFS in all", bad));
}

// ---- Index files ----

struct IndexCheck {
    IndexCheck(CheckReport& rep, const std::string& p, const std::vector<std::uint8_t>& bytes)
        : r(rep), path(p), b(bytes) {}
    CheckReport& r;
    const std::string& path;
    const std::vector<std::uint8_t>& b;
    std::size_t K = 0, E = 0, M = 0;
    std::uint32_t pages = 0;
    std::vector<bool> seen;
    int leaf_depth = -1;
    bool failed = false;
    // In key order (the leaf walk): the key bytes (inside the file image) and the record.
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> entries;
    const std::uint8_t* last_key = nullptr;

    void fail(const std::string& what) {
        if (!failed) r.add(CheckSeverity::Error, path, what);
        failed = true;
    }
    const std::uint8_t* page(std::uint32_t p) const { return b.data() + static_cast<std::size_t>(p) * ndx::PAGE_SIZE; }

    // Walks the subtree of page p; max_key receives its largest key (empty subtree: false).
    bool walk(std::uint32_t p, int depth, const std::uint8_t*& max_key) {
        if (failed) return false;
        if (p == 0 || p >= pages) {
            fail(fmt("child page %u past the page count %u", p, pages));
            return false;
        }
        if (depth >= static_cast<int>(MAX_DEPTH)) {
            fail("tree deeper than any index can be");
            return false;
        }
        if (seen[p]) {
            fail(fmt("page %u is reached twice", p));
            return false;
        }
        seen[p] = true;
        const std::uint8_t* pg = page(p);
        const std::size_t n = ndx::count(pg);
        if (n > M) {
            fail(fmt("page %u holds %zu entries, more than %zu", p, n, M));
            return false;
        }
        const bool leaf = ndx::child(pg, 0, E) == 0;
        bool any = false;
        if (leaf) {
            if (leaf_depth < 0) leaf_depth = depth;
            else if (leaf_depth != depth && n > 0)
                fail(fmt("leaf page %u at depth %d, other leaves at %d", p, depth, leaf_depth));
            for (std::size_t i = 0; i < n; ++i) {
                if (ndx::child(pg, i, E) != 0) {
                    fail(fmt("leaf page %u: entry %zu has a child page", p, i));
                    return false;
                }
                const std::uint32_t rec = ndx::recno(pg, i, E);
                if (rec == 0) {
                    fail(fmt("leaf page %u: entry %zu has record number 0", p, i));
                    return false;
                }
                const std::uint8_t* k = ndx::key(pg, i, E);
                if (last_key && std::memcmp(k, last_key, K) < 0) {
                    fail(fmt("leaf page %u: entry %zu is out of key order", p, i));
                    return false;
                }
                last_key = k;
                entries.emplace_back(k, rec);
                max_key = k;
                any = true;
            }
            if (n == 0 && depth > 0) fail(fmt("empty leaf page %u is still linked", p));
            return any;
        }
        for (std::size_t i = 0; i <= n; ++i) {
            const std::uint32_t c = ndx::child(pg, i, E);
            if (c == 0) {
                fail(fmt("interior page %u: child %zu is 0", p, i));
                return false;
            }
            if (i < n && ndx::recno(pg, i, E) != 0) {
                fail(fmt("interior page %u: entry %zu has a record number", p, i));
                return false;
            }
            const std::uint8_t* sub_max = nullptr;
            const bool sub_any = walk(c, depth + 1, sub_max);
            if (failed) return false;
            if (!sub_any) {
                fail(fmt("interior page %u: child page %u holds no entry", p, c));
                return false;
            }
            if (i < n) {
                if (std::memcmp(ndx::key(pg, i, E), sub_max, K) != 0) {
                    fail(fmt("interior page %u: separator %zu is not the largest key of its child page %u", p, i, c));
                    return false;
                }
            }
            max_key = sub_max;
            any = true;
        }
        return any;
    }
};

// The key expression's fields in the table, or false.
bool key_parts(const Table& t, const std::string& expression, std::vector<const Field*>& parts) {
    std::size_t i = 0;
    while (i < expression.size()) {
        if (expression[i] == '+' || expression[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < expression.size() && expression[j] != '+' && expression[j] != ' ') ++j;
        const Field* f = t.field(expression.substr(i, j - i));
        if (!f || f->type != 'C') return false;
        parts.push_back(f);
        i = j;
    }
    return !parts.empty();
}

void check_index(CheckReport& r, int slot, const std::string& path, const Table& table,
                 const char* expression, std::size_t key_length) {
    std::vector<std::uint8_t> b;
    if (!report_load(r, path, load_file(path, b), " (start-up rebuilds it)")) {
        r.rebuild_mask |= 1u << slot;
        return;
    }
    const std::size_t errors_before = r.errors();
    auto fail = [&](const std::string& what) { r.add(CheckSeverity::Error, path, what); };
    [&] {
        if (b.size() < ndx::PAGE_SIZE) return fail(fmt("only %zu bytes: shorter than the header page", b.size()));
        const std::uint32_t root = ndx::get_u32(&b[0]);
        const std::uint32_t next_free = ndx::get_u32(&b[4]);
        const std::size_t K = ndx::get_u16(&b[12]);
        const std::size_t M = ndx::get_u16(&b[14]);
        const std::size_t E = ndx::get_u16(&b[18]);
        if (ndx::get_u16(&b[16]) != 0 || b[23] != 0) return fail("not an index of this kind (key type or byte 23)");
        // The expression followed by a blank, NUL-terminated.
        std::string expr;
        for (std::size_t i = ndx::EXPR_OFFSET; i < ndx::PAGE_SIZE && b[i] != 0; ++i) expr += static_cast<char>(b[i]);
        while (!expr.empty() && expr.back() == ' ') expr.pop_back();
        if (expr != expression) return fail("key expression \"" + printable(expr) + "\", expected \"" + expression + "\"");
        if (K != key_length) return fail(fmt("key length %zu, expected %zu", K, key_length));
        if (E != ndx::entry_size(K) || M != ndx::max_entries(K))
            return fail(fmt("entry size %zu / maximum %zu do not belong to key length %zu", E, M, K));
        if (next_free < 2 || root == 0 || root >= next_free)
            return fail(fmt("root page %u and page count %u cannot be", root, next_free));
        const std::uint64_t want = static_cast<std::uint64_t>(next_free) * ndx::PAGE_SIZE;
        if (b.size() < want)
            return fail(fmt("the header counts %u pages, the file holds %zu", next_free, b.size() / ndx::PAGE_SIZE));
        if (b.size() > want)
            fail(fmt("the file holds pages beyond the header's count of %u (a change that was not committed)", next_free));

        IndexCheck ic(r, path, b);
        ic.K = K;
        ic.E = E;
        ic.M = M;
        ic.pages = next_free;
        ic.seen.assign(next_free, false);
        const std::uint8_t* max_key = nullptr;
        ic.walk(root, 0, max_key);
        if (ic.failed || !table.usable) return;

        std::vector<const Field*> parts;
        if (!key_parts(table, expression, parts)) return fail("the table lacks the fields of the key expression");
        std::size_t width = 0;
        for (const Field* f : parts) width += f->width;
        if (width != K) return fail(fmt("the table's key fields are %zu bytes, the index's key %zu", width, K));
        if (ic.entries.size() != table.count)
            fail(fmt("%zu entries, the table counts %u records", ic.entries.size(), table.count));
        std::vector<std::uint8_t> seen(table.records + std::size_t{1}, 0);  // records on file, not what a header claims
        std::size_t bad = 0;
        auto bad_entry = [&](const std::string& what) {
            if (++bad <= 10) fail(what);
        };
        for (const auto& [k, rec] : ic.entries) {
            if (rec > table.records) {
                bad_entry(fmt("an entry names record %u, the table has %u", rec, table.records));
                continue;
            }
            if (seen[rec]++) {
                bad_entry(fmt("record %u has more than one entry", rec));
                continue;
            }
            const std::uint8_t* data = table.record(rec) + 1;
            bool same = true;
            std::size_t at = 0;
            for (const Field* f : parts) {
                same = same && std::memcmp(k + at, data + f->offset, f->width) == 0;
                at += f->width;
            }
            if (!same) bad_entry(fmt("the key of record %u differs from its entry", rec));
        }
        for (std::uint32_t n = 1; n <= table.records; ++n)
            if (!seen[n]) bad_entry(fmt("record %u has no entry", n));
        if (bad > 10) fail(fmt("%zu entries disagree with the table in all", bad));
    }();
    if (r.errors() != errors_before) r.rebuild_mask |= 1u << slot;
}

struct Slot {
    const char* expression;
    std::size_t key_length;
    bool on_master;
};
constexpr Slot SLOTS[5] = {{"CALLS", 6, false}, {"CODE", 6, false}, {"CODE", 6, true},
                           {"FLG+CODE", 7, true}, {"FLG+HED+ERIA", 4, true}};

std::string with_extension(const std::string& stem, const char* ext) { return stem + ext; }

std::string beside(const std::string& path, const char* name) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(name) : path.substr(0, slash + 1) + name;
}

}  // namespace

std::size_t CheckReport::errors() const {
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const CheckFinding& f) {
        return f.severity == CheckSeverity::Error;
    }));
}

void CheckReport::add(CheckSeverity s, const std::string& file, const std::string& what) {
    findings.push_back({s, printable(file), what});
}

CheckPaths check_paths_of(const std::string& folder_or_stem) {
    std::string stem = folder_or_stem;
    while (stem.size() > 1 && stem.back() == '/') stem.pop_back();
    if (platform::vfs().exists(stem + "/")) {
        stem += "/TARNIK";  // a folder: its files of the default stem
    } else {
        const auto slash = stem.find_last_of('/');
        const auto dot = stem.find_last_of('.');
        const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
        if (dot != std::string::npos && dot > base) stem.erase(dot);
    }
    CheckPaths p;
    p.qso_table = with_extension(stem, ".DBS");
    p.companion = with_extension(stem, ".DBR");
    p.master = with_extension(stem, ".MST");
    p.settings = with_extension(stem, ".SET");
    for (int i = 0; i < 5; ++i) p.index[i] = stem + ".DX" + static_cast<char>('0' + i);
    return p;
}

CheckReport check_data_folder(const CheckPaths& paths) {
    CheckReport r;
    Table qso, master;
    if (!paths.qso_table.empty()) {
        r.qso_count_repair = check_table(r, paths.qso_table, 58, qso, " (start-up can create it empty)");
        if (qso.usable && qso.version != 0x1A)
            r.add(CheckSeverity::Warning, paths.qso_table, "version byte 0x03: not created by this system");
        r.qso_records = qso.records;
    }
    if (!paths.companion.empty()) {
        check_companion(r, paths.companion, qso);
        if (platform::vfs().exists(beside(paths.companion, "LOGTMP.DBJ"))) {
            r.optimise_pending = true;
            r.add(CheckSeverity::Error, beside(paths.companion, "LOGTMP.DBJ"),
                  "an optimisation of the companion file was interrupted (start-up completes it)");
        }
    }
    if (!paths.master.empty()) {
        r.master_count_repair = check_table(r, paths.master, 55, master, " (start-up can create it)");
        if (master.usable)
            for (const char* name : {"CODE", "FLG", "HED", "ERIA"})
                if (!master.field(name))
                    r.add(CheckSeverity::Error, paths.master, std::string("no field ") + name + " (indexes cannot be built)");
        r.master_records = master.records;
    }
    if (!paths.settings.empty()) {
        Table settings;
        check_table(r, paths.settings, 0, settings, " (start-up can create it)", SETTINGS_HISTORY_FIRST,
                    SETTINGS_HISTORY_LAST);
    }
    for (int i = 0; i < 5; ++i) {
        if (paths.index[i].empty()) continue;
        const Slot& s = SLOTS[i];
        const std::string& table_path = s.on_master ? paths.master : paths.qso_table;
        if (table_path.empty()) continue;
        check_index(r, i, paths.index[i], s.on_master ? master : qso, s.expression, s.key_length);
    }
    return r;
}

std::string check_report_text(const CheckReport& r) {
    std::string out;
    for (const CheckFinding& f : r.findings) {
        out += f.severity == CheckSeverity::Error ? "error: " : "warning: ";
        out += f.file + ": " + f.what + "\n";
    }
    return out;
}

}  // namespace tarnik
