/*
 * Checks a log's tables, companion file and indexes against one another and gathers the findings
 * in a CheckReport, with flags for the repairs they call for. check_data_folder is the way in:
 * when registrations wait in the journal it replays them into an in-memory overlay and runs
 * check_files on that view. The tables are checked first, because the companion and index checks
 * rely on the Table that check_table fills in, above all on its usable flag. An index is first
 * compared by digest, and its entries are sorted into windows and matched record by record when
 * that does not settle it.
 */
#include "db/integrity_check.h"

#include "db/extension_table.h"

#include "db/companion_journal.h"
#include "db/journal_view.h"
#include "db/registration_journal.h"
#include "db/index_key_check.h"
#include "db/le_bytes.h"
#include "db/ndx_page.h"
#include "db/page_cache.h"
#include "db/settings_text_areas.h"
#include "platform/file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace tarnik {

namespace {

// Files above this size are not loaded (no table of this system comes near it).
constexpr std::uint64_t MAX_FILE = std::uint64_t{1} << 31;
// Bounds the recursion of IndexCheck::walk. Each level keeps a whole page on the stack, so a long
// chain of damaged pages has to be cut off.
constexpr std::size_t MAX_DEPTH = 40;

// Bytes outside 0x20 to 0x7E become '?', one for one, so a damaged name or key expression keeps
// its length and cannot disturb the lines of the report.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    return out;
}

// The result is cut at 255 characters. Text of unknown length, such as a key expression read from
// a file, is therefore joined on with + by the callers instead of being passed in here.
std::string fmt(const char* f, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Missing is kept apart from Unreadable because its finding carries the caller's note on what
// start-up does about it.
enum class Load { Ok, Missing, Unreadable, TooLarge };

// Memory the checker takes whatever the size of the log: files are read in blocks, pages
// through a cache, and the entries of an index are compared with the table in windows of
// record numbers (more walks of the index for a larger log).
constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 20;
constexpr std::size_t PAGE_CACHE_BYTES = std::size_t{2} << 20;

// ENOENT alone counts as missing; any other failure to open, or to learn the size, is Unreadable.
// The size may be used only after Ok or TooLarge, and a file of exactly MAX_FILE bytes still
// passes.
Load open_file(const std::string& path, platform::File& f, std::uint64_t& size) {
    int e = 0;
    f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return e == ENOENT ? Load::Missing : Load::Unreadable;
    if (!f.size(size).ok()) return Load::Unreadable;
    if (size > MAX_FILE) return Load::TooLarge;
    return Load::Ok;
}

// True only for Ok, so callers use it as a guard. It is also called with a fixed Load::Unreadable
// when a later read fails, which adds the finding and gives the false to return in one step.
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
    // A record begins with its deletion flag, so the field at offset 0 starts at byte 1 of the
    // record; code that reads fields first steps over the flag.
    std::size_t offset = 0;  // within the record data (flag not counted)
    std::size_t width = 0;
};

// A table as far as its header could be trusted; its records are read in blocks.
struct Table {
    // Set once the header has passed its checks and cleared again if the pass over the deletion
    // flags meets a read error. Code that divides by record_length or reads records must see it
    // true first.
    bool usable = false;  // header and descriptors sound: records can be looked at
    platform::File file;
    std::uint64_t size = 0;
    std::uint8_t version = 0;
    std::uint32_t count = 0;    // as the header says
    std::uint32_t records = 0;  // whole records that are both counted and on file
    std::size_t header_length = 0;
    std::size_t record_length = 0;
    std::vector<Field> fields;
    std::vector<std::uint8_t> block;

    // The pointer returned leads into `fields`, so it holds only as long as that vector is left
    // unchanged; the key parts of an index are lists of such pointers.
    const Field* field(const std::string& name) const {
        for (const Field& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }
    // Records first to first + n - 1 (whole records, flag first) into block. False on a read error.
    bool read(std::uint32_t first, std::uint32_t n) {
        block.resize(static_cast<std::size_t>(n) * record_length);
        // Records are numbered from 1, so `first` must not be 0 or the subtraction wraps. With a
        // header of 97 bytes and records of 58, record 3 starts at 97 + 2 * 58 = 213.
        const std::uint64_t at = header_length + static_cast<std::uint64_t>(first - 1) * record_length;
        return file.read_exact(at, block.data(), block.size()).ok();
    }
    // Here i counts from 0 within the block last read, not from the start of the table. The
    // pointer holds until the next read, which may move the buffer.
    const std::uint8_t* in_block(std::uint32_t i) const {
        return block.data() + static_cast<std::size_t>(i) * record_length;
    }
    // Calls fn(n, record) for every record in order. False (after a finding) on a read error.
    template <class Fn>
    bool each_record(CheckReport& r, const std::string& path, Fn fn) {
        // Records of 58 bytes go 18078 to a block of 1 MiB. The file is at most 2 GiB and a record
        // has at least 2 bytes, so first + per cannot wrap round in 32 bits.
        const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::size_t>(1, BLOCK_BYTES / record_length));
        for (std::uint32_t first = 1; first <= records; first += per) {
            const std::uint32_t n = std::min(per, records - first + 1);
            if (!read(first, n)) {
                r.add(CheckSeverity::Error, path, "cannot be read");
                return false;
            }
            for (std::uint32_t i = 0; i < n; ++i) fn(first + i, in_block(i));
        }
        return true;
    }
};

// Returns whether the count disagrees with the file (so that a count repair is needed). The
// deletion flags of the records `flag_holds_text` names hold other data and are not checked.
bool check_table(CheckReport& r, const std::string& path, std::size_t want_length, Table& t, const char* missing_note,
                 bool (*flag_holds_text)(std::uint32_t) = nullptr) {
    // The early returns answer false even after an error finding: the result speaks only of a
    // count that disagrees, and before the header has passed its checks there is no count to go
    // by.
    if (!report_load(r, path, open_file(path, t.file, t.size), missing_note)) return false;
    const std::uint64_t size = t.size;
    // The fixed start of the header first, then the whole header in a buffer of its own length.
    std::uint8_t head[12] = {};
    // A file shorter than 12 bytes is read only as far as it goes, so it gets the finding on its
    // size below and not one on a failed read.
    if (!t.file.read_exact(0, head, static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head))).ok())
        return report_load(r, path, Load::Unreadable, "");
    if (size < 12) {
        r.add(CheckSeverity::Error, path,
              fmt("only %zu bytes: shorter than a table header", static_cast<std::size_t>(size)));
        return false;
    }
    t.version = head[0];
    t.count = le_u32(&head[4]);
    t.header_length = le_u16(&head[8]);
    t.record_length = le_u16(&head[10]);
    if (t.version != 0x03 && t.version != 0x1A) {
        r.add(CheckSeverity::Error, path, fmt("version byte 0x%02X is neither 0x03 nor 0x1A", t.version));
        return false;
    }
    // 33 is the 32 fixed bytes plus the terminator. The lower bound keeps the index header_length
    // - 1 in range, and the upper one keeps size - header_length below from wrapping.
    if (t.header_length < 33 || t.header_length > size) {
        r.add(
            CheckSeverity::Error, path,
            fmt("header length %zu does not fit a file of %zu bytes", t.header_length, static_cast<std::size_t>(size)));
        return false;
    }
    std::vector<std::uint8_t> b(t.header_length);
    if (!t.file.read_exact(0, b.data(), b.size()).ok()) return report_load(r, path, Load::Unreadable, "");
    if (b[t.header_length - 1] != 0x0D)
        r.add(CheckSeverity::Warning, path, "no 0x0D terminator at the end of the header");
    std::size_t p = 32, offset = 0;
    // Descriptors of 32 bytes follow the fixed 32, with the name in the first 11 bytes, the type
    // at 11 and the width at 16. A header of 97 bytes has room for two, at 32 and 64; at 96 the
    // length test ends the loop. As that test also holds without a terminator, a missing one is
    // merely a warning.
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
    // Widths of 6 and 2 call for a record length of 9. Once this holds, each field lies wholly
    // inside its record, which the key copies and comparisons further down rely on without testing
    // it again, and record_length cannot be 0 in the divisions below.
    if (offset + 1 != t.record_length) {
        r.add(CheckSeverity::Error, path,
              fmt("record length %zu is not 1 + the field widths (%zu)", t.record_length, offset + 1));
        return false;
    }
    // A wanted length of 0 accepts whatever length the header gives; the settings file is checked
    // that way.
    if (want_length != 0 && t.record_length != want_length) {
        r.add(CheckSeverity::Error, path, fmt("record length %zu, expected %zu", t.record_length, want_length));
        return false;
    }
    t.usable = true;
    const std::uint64_t body = size - t.header_length;
    const std::uint64_t whole = body / t.record_length;
    const std::uint64_t end = t.header_length + static_cast<std::uint64_t>(t.count) * t.record_length;
    bool mismatch = false;
    // With a header of 97 bytes and 10 records of 58, the records end at 677. A size of 678 is the
    // complete file with its closing byte, and 677 means that byte is absent. Any other size is a
    // mismatch: 736 bytes hold 11 whole records and 1 byte more, against the 10 counted.
    if (size == end + 1) {
        std::uint8_t last = 0;
        if (!t.file.read_exact(size - 1, &last, 1).ok()) return report_load(r, path, Load::Unreadable, "");
        if (last != 0x1A) r.add(CheckSeverity::Warning, path, "the byte after the last record is not 0x1A");
    } else if (size == end) {
        r.add(CheckSeverity::Warning, path, "no end-of-file byte after the last record (appends not committed)");
    } else {
        mismatch = true;
        const std::uint64_t rest = body % t.record_length;
        r.add(CheckSeverity::Error, path,
              fmt("header counts %u records, the file holds %llu whole records and %llu bytes more", t.count,
                  static_cast<unsigned long long>(whole), static_cast<unsigned long long>(rest)));
    }
    // The smaller of the two counts, so later passes neither read past the file nor look at
    // records the header does not count. A header that counts 100 over a file holding 98 gives 98.
    t.records = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.count, whole));
    std::uint32_t odd_flags = 0, first_odd = 0;
    const bool read = t.each_record(r, path, [&](std::uint32_t n, const std::uint8_t* rec) {
        const std::uint8_t flag = rec[0];
        if (flag_holds_text && flag_holds_text(n)) return;
        // The counter moves only for an odd flag, and since its old value is tested, first_odd
        // keeps the first such record.
        if (flag != ' ' && flag != '*' && odd_flags++ == 0) first_odd = n;
    });
    if (!read) {
        // The records cannot be relied on, so the checks that need them are skipped. The mismatch
        // found from the sizes still stands and is returned.
        t.usable = false;
        return mismatch;
    }
    if (odd_flags > 0)
        r.add(CheckSeverity::Warning, path,
              fmt("%u records have a deletion flag other than blank or '*' (first: %u)", odd_flags, first_odd));
    return mismatch;
}

void check_companion(CheckReport& r, const std::string& path, Table& qso, const std::string& qso_path,
                     const CheckLimits& limits) {
    // Rounded down to a multiple of 64, and at least 64, so that a window fills whole bitmap words
    // and the divisions by it cannot meet 0. A limit of 1000 becomes 960, and a limit of 10
    // becomes 64.
    const std::uint64_t OFFSET_WINDOW = std::max<std::uint64_t>(64, limits.offset_window / 64 * 64);
    platform::File file;
    std::uint64_t size = 0;
    if (!report_load(r, path, open_file(path, file, size), " (start-up can recreate it empty)")) return;
    if (size < 256) {
        r.add(CheckSeverity::Error, path,
              fmt("only %zu bytes: shorter than the 256-byte header", static_cast<std::size_t>(size)));
        return;
    }
    std::uint8_t b[256];
    if (!file.read_exact(0, b, sizeof b).ok()) {
        report_load(r, path, Load::Unreadable, "");
        return;
    }
    if (b[0] != 0x1A) r.add(CheckSeverity::Error, path, fmt("first byte 0x%02X, not 0x1A", b[0]));
    if (le_u16(&b[8]) != 256 || le_u16(&b[10]) != 28)
        r.add(CheckSeverity::Warning, path, "header bytes 8-11 are not 256 and 28");
    if (b[255] != 0x1A) r.add(CheckSeverity::Warning, path, "header byte 255 is not 0x1A");
    const std::uint32_t count = le_u32(&b[4]);
    // Compared with the count in the QSO table's header and not with the records on file, so a
    // table that merely lost its tail does not by itself make the companion's count look wrong. An
    // unusable table may not have had its count read at all.
    if (qso.usable && count != qso.count) {
        r.add(CheckSeverity::Error, path, fmt("entry count %u, the QSO table counts %u", count, qso.count));
        r.companion_count_repair = true;
    }
    // OFS is the last 4 of the 58 bytes of a record (the flag, then data bytes 53 to 56). The
    // passes below read it from that fixed place and not through the field list.
    if (!qso.usable || qso.record_length != 58) return;

    FilePageCache pages(file, PAGE_CACHE_BYTES);
    bool unreadable = false;
    // What is wrong with the entry a record names ("" when nothing), and whether it takes part
    // in the check for shared entries.
    auto judge = [&](std::uint32_t ofs, bool& shared_check) -> std::string {
        // Stays false until the three length bytes have been read and the whole entry is known to
        // lie in the file, so an offset that names no real entry cannot be taken for a shared one.
        shared_check = false;
        if (ofs & 0x80000000u) return fmt("OFS %u has bit 31 set (a negative offset): no entry can lie there", ofs);
        if (ofs < 256) return fmt("OFS %u lies inside the header", ofs);
        // The three length bytes must fit before they are read. In a file of 300 bytes OFS 298
        // fails here, since 298 + 3 is 301. OFS 297 passes, but with lengths 1/0/0 its entry runs
        // past the end in the later test.
        if (static_cast<std::uint64_t>(ofs) + 3 > size) {
            r.companion_tail_repair = true;
            return fmt("OFS %u lies past the end of the file (%zu bytes)", ofs, static_cast<std::size_t>(size));
        }
        std::uint8_t l[3];
        std::size_t got = 0;
        if (!pages.read(ofs, l, 3, got) || got != 3) {
            // Only noted here. The passes end on this flag and the finding is added once after
            // them, instead of once for each record.
            unreadable = true;
            return {};
        }
        if (l[0] > 28 || l[1] > 54 || l[2] > 54)
            return fmt("entry at %u has lengths %u/%u/%u, beyond 28/54/54", ofs, l[0], l[1], l[2]);
        if (static_cast<std::uint64_t>(ofs) + 3 + l[0] + l[1] + l[2] > size) {
            r.companion_tail_repair = true;
            return fmt("entry at %u runs past the end of the file", ofs);
        }
        // Set before the test for an empty entry, so an empty entry gets its own finding and still
        // takes part in the check for sharing.
        shared_check = true;
        if (l[0] + l[1] + l[2] == 0) return fmt("entry at %u is empty (its OFS should be 0)", ofs);
        return {};
    };
    // The findings in record order; a shared entry names its first record once that is known.
    struct Bad {
        std::uint32_t n;
        std::string what;
        std::uint32_t shared_ofs = 0;  // non-zero: "shares the entry" (first owner looked up later)
    };
    std::vector<Bad> shown;
    std::uint32_t bad = 0;
    auto bad_record = [&](std::uint32_t n, std::string what, std::uint32_t shared_ofs = 0) {
        // The count runs on past the 20 kept, so that the closing line can give the total. The
        // list fills in the order the passes find things, which is why it is sorted by record
        // before it is reported.
        if (++bad <= 20) shown.push_back({n, std::move(what), shared_ofs});
    };
    // Shared entries: a bitmap of the offsets in use, one window of offsets per pass.
    const std::uint64_t passes = (size + OFFSET_WINDOW - 1) / OFFSET_WINDOW;
    // A file smaller than the window takes a bitmap of its own size.
    const std::uint64_t bits = passes == 1 ? (size + 63) / 64 * 64 : OFFSET_WINDOW;
    // One bit for each byte offset: a file of 1000 bytes that fits one window takes 1024 bits, or
    // 16 words. With a window of 4096, a file of 10000 bytes takes 3 passes over the QSO table,
    // all using the same words.
    std::vector<std::uint64_t> used(static_cast<std::size_t>(bits / 64));
    for (std::uint64_t pass = 0; pass < passes && !unreadable; ++pass) {
        std::fill(used.begin(), used.end(), 0);
        const std::uint64_t lo = pass * OFFSET_WINDOW;
        const bool read = qso.each_record(r, qso_path, [&](std::uint32_t n, const std::uint8_t* rec) {
            const std::uint32_t ofs = le_u32(rec + 1 + 53);
            if (ofs == 0) return;
            bool shared_check = false;
            const std::string what = judge(ofs, shared_check);
            // judge runs again in every pass because shared_check is needed each time, so its
            // findings are taken from the first pass alone or they would be repeated.
            if (pass == 0 && !what.empty()) bad_record(n, what);
            if (!shared_check || ofs < lo || ofs - lo >= OFFSET_WINDOW) return;
            // With a window of 4096, pass 1 starts at 4096, so OFS 5000 is place 904 in the
            // window: word 14, bit 8.
            std::uint64_t& word = used[static_cast<std::size_t>((ofs - lo) / 64)];
            const std::uint64_t bit = std::uint64_t{1} << ((ofs - lo) % 64);
            // The first record to use an offset just sets the bit, and later ones are reported. An
            // offset that gets this far is at least 256, which leaves 0 free to mean "not shared"
            // in Bad.
            if (word & bit) bad_record(n, {}, ofs);
            word |= bit;
        });
        // each_record has already added the finding for the failed read.
        if (!read) return;
    }
    if (unreadable) {
        r.add(CheckSeverity::Error, path, "cannot be read");
        return;
    }
    // The first record of each shared entry shown.
    std::unordered_map<std::uint32_t, std::uint32_t> first_owner;
    // 0 stands for "not met yet", which works because record numbers start at 1. The further pass
    // below runs only when a shared entry is among the findings shown, and it keeps the lowest
    // record number for each offset.
    for (const Bad& x : shown)
        if (x.shared_ofs) first_owner.emplace(x.shared_ofs, 0);
    if (!first_owner.empty()) {
        if (!qso.each_record(r, qso_path, [&](std::uint32_t n, const std::uint8_t* rec) {
                auto it = first_owner.find(le_u32(rec + 1 + 53));
                if (it != first_owner.end() && it->second == 0) it->second = n;
            }))
            return;
    }
    // Stable, so that two findings on one record stay in the order they were made: what is wrong
    // with the entry itself, then the sharing.
    std::stable_sort(shown.begin(), shown.end(), [](const Bad& a, const Bad& b) { return a.n < b.n; });
    for (const Bad& x : shown) {
        const std::string what =
            x.shared_ofs ? fmt("shares the entry at %u with record %u", x.shared_ofs, first_owner[x.shared_ofs])
                         : x.what;
        r.add(CheckSeverity::Error, path, fmt("record %u: ", x.n) + what);
    }
    if (bad > 20) r.add(CheckSeverity::Error, path, fmt("%u records with a bad OFS in all", bad));
}

// ---- Index files ----

struct IndexCheck {
    // A depth-first walk that checks the shape of the tree and hands the leaf entries to sink in
    // key order. K, E, M and pages must be set before walk_all. The report, the path and the cache
    // are held by reference and must outlive this object.
    IndexCheck(CheckReport& rep, const std::string& p, FilePageCache& cache) : r(rep), path(p), pages_(cache) {}
    CheckReport& r;
    const std::string& path;
    FilePageCache& pages_;
    // Key length, entry size and the most entries a page can hold, as given by the index header.
    // check_index compares them with one another before a walk starts.
    std::size_t K = 0, E = 0, M = 0;
    std::uint32_t pages = 0;
    std::vector<bool> seen;
    int leaf_depth = -1;
    bool failed = false;
    bool quiet = false;  // a walk again over a tree found sound: no findings
    // Each leaf entry in key order goes here (its key bytes, its record).
    std::function<void(const std::uint8_t*, std::uint32_t)> sink;
    std::vector<std::uint8_t> last_key;  // empty before the first entry

    // The first failure of a walk is the one reported, since damage at one place tends to show up
    // again further up the tree. `failed` is set even when quiet, because it is what ends the
    // walk.
    void fail(const std::string& what) {
        if (!failed && !quiet) r.add(CheckSeverity::Error, path, what);
        failed = true;
    }
    bool read_page(std::uint32_t p, std::uint8_t* pg) {
        std::size_t got = 0;
        if (!pages_.read(static_cast<std::uint64_t>(p) * ndx::PAGE_SIZE, pg, ndx::PAGE_SIZE, got) ||
            got != ndx::PAGE_SIZE) {
            fail("cannot be read");
            return false;
        }
        return true;
    }

    // Walks the subtree of page p; max_key receives its largest key (empty subtree: false).
    bool walk(std::uint32_t p, int depth, std::vector<std::uint8_t>& max_key) {
        // False means either an empty subtree or a failure, so a caller has to look at `failed`
        // before it takes the subtree to be empty.
        if (failed) return false;
        // Page 0 is the header page and cannot be part of the tree. The upper bound also keeps
        // seen[p] inside its vector.
        if (p == 0 || p >= pages) {
            fail(fmt("child page %u past the page count %u", p, pages));
            return false;
        }
        if (depth >= static_cast<int>(MAX_DEPTH)) {
            fail("tree deeper than any index can be");
            return false;
        }
        // Catches both a loop and a page linked from two parents, and it limits the walk to one
        // visit for each page.
        if (seen[p]) {
            fail(fmt("page %u is reached twice", p));
            return false;
        }
        seen[p] = true;
        std::uint8_t pg[ndx::PAGE_SIZE];
        if (!read_page(p, pg)) return false;
        const std::size_t n = ndx::count(pg);
        // Must come before the entries are looked at: a larger count would lead the loops below
        // past the end of the page buffer.
        if (n > M) {
            fail(fmt("page %u holds %zu entries, more than %zu", p, n, M));
            return false;
        }
        const bool leaf = ndx::child(pg, 0, E) == 0;
        bool any = false;
        if (leaf) {
            // The first leaf reached sets the depth the others must have. An empty leaf is left
            // out of this test because it has a finding of its own below.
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
                // last_key carries over from one leaf to the next, so the order is checked across
                // page borders as well as inside a page. Equal keys pass, as several records may
                // have the same key.
                if (!last_key.empty() && std::memcmp(k, last_key.data(), K) < 0) {
                    fail(fmt("leaf page %u: entry %zu is out of key order", p, i));
                    return false;
                }
                last_key.assign(k, k + K);
                if (sink) sink(k, rec);
                max_key.assign(k, k + K);
                any = true;
            }
            // At depth 0 the leaf is the root, and an empty root is how the index of an empty
            // table looks.
            if (n == 0 && depth > 0) fail(fmt("empty leaf page %u is still linked", p));
            return any;
        }
        std::vector<std::uint8_t> sub_max;
        // An interior page with n entries has n + 1 children. With n = 2 the children are 0, 1 and
        // 2, and the last of them has no separator key, hence the i < n tests.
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
            sub_max.clear();
            const bool sub_any = walk(c, depth + 1, sub_max);
            if (failed) return false;
            if (!sub_any) {
                fail(fmt("interior page %u: child page %u holds no entry", p, c));
                return false;
            }
            if (i < n) {
                if (std::memcmp(ndx::key(pg, i, E), sub_max.data(), K) != 0) {
                    fail(fmt("interior page %u: separator %zu is not the largest key of its child page %u", p, i, c));
                    return false;
                }
            }
            // Overwritten at each child, so it ends as the largest key of the last child. That is
            // the largest of the whole subtree, because the leaf keys have been checked to ascend.
            max_key = sub_max;
            any = true;
        }
        return any;
    }

    // One walk from the root with a fresh record of pages seen.
    void walk_all(std::uint32_t root) {
        // A second walk over the same tree would otherwise find every page "reached twice" and its
        // first key out of order. `failed` is not reset here: the caller must clear it, or walk
        // returns at once.
        seen.assign(pages, false);
        leaf_depth = -1;
        last_key.clear();
        std::vector<std::uint8_t> max_key;
        walk(root, 0, max_key);
    }
};

// The key expression's fields in the table, or false.
bool key_parts(const Table& t, const std::string& expression, std::vector<const Field*>& parts) {
    // Splits the expression at plus signs and blanks: "FLG+CODE" gives the fields FLG and CODE in
    // that order. An unknown field, or one not of type C, ends it with false, and `parts` may then
    // be partly filled.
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

// The digest of the table's (record, key) pairs under the key of a slot: false when the table
// cannot be read.
using TableDigestFn = std::function<bool(int slot, KeyDigest& out)>;

// The digests of the keys of several slots over one table, in one read of it. False when a
// block cannot be read.
bool digest_table(Table& table, const std::vector<std::vector<const Field*>>& keys, std::vector<KeyDigest>& out) {
    out.assign(keys.size(), KeyDigest{});
    std::size_t longest = 0;
    for (const auto& parts : keys) {
        std::size_t w = 0;
        for (const Field* f : parts) w += f->width;
        longest = std::max(longest, w);
    }
    // One buffer serves all the keys. Behind a shorter key it may still hold bytes of a longer
    // one, which does no harm because the bytes past the length given do not count in the hash.
    std::vector<std::uint8_t> padded(longest + KEY_HASH_SLACK);
    const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::size_t>(1, BLOCK_BYTES / table.record_length));
    for (std::uint32_t at = 1; at <= table.records; at += per) {
        const std::uint32_t n = std::min(per, table.records - at + 1);
        if (!table.read(at, n)) return false;
        // Every key is run over the block while it is in memory, so further slots on the same
        // table cost no further reads.
        for (std::size_t j = 0; j < keys.size(); ++j) {
            KeyDigest& d = out[j];
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t* data = table.in_block(i) + 1;
                std::size_t to = 0;
                for (const Field* f : keys[j]) {
                    std::memcpy(padded.data() + to, data + f->offset, f->width);
                    to += f->width;
                }
                // at + i is the record number counted from 1, the same number the index entry
                // carries. The sum may wrap round, which leaves it independent of the order of
                // adding.
                d.sum += key_pair_hash(at + i, padded.data(), to);
                ++d.count;
            }
        }
    }
    return true;
}

void check_index(CheckReport& r, int slot, const std::string& path, Table& table, const char* expression,
                 std::size_t key_length, const CheckLimits& limits, const TableDigestFn& table_digest) {
    // The place of a record in its window is stored in 16 bits, so a window can have at most 65536
    // records (places 0 to 65535). The lower bound keeps the divisions by it from meeting 0.
    const std::uint32_t WINDOW = std::clamp<std::uint32_t>(limits.window, 1, 65536);
    const std::size_t ENTRY_MEMORY = limits.entry_memory;
    platform::File file;
    std::uint64_t size = 0;
    if (!report_load(r, path, open_file(path, file, size), " (start-up rebuilds it)")) {
        r.rebuild_mask |= 1u << slot;
        return;
    }
    // Compared with the count at the end of this function, so that any error added in between
    // marks the slot for rebuilding.
    const std::size_t errors_before = r.errors();
    auto fail = [&](const std::string& what) { r.add(CheckSeverity::Error, path, what); };
    // A lambda called on the spot: `return fail(...)` leaves the checks early but still reaches
    // the line after it that sets the rebuild bit.
    [&] {
        if (size < ndx::PAGE_SIZE)
            return fail(fmt("only %zu bytes: shorter than the header page", static_cast<std::size_t>(size)));
        std::uint8_t b[ndx::PAGE_SIZE];
        if (!file.read_exact(0, b, sizeof b).ok()) return fail("cannot be read");
        const std::uint32_t root = le_u32(&b[0]);
        const std::uint32_t next_free = le_u32(&b[4]);
        const std::size_t K = le_u16(&b[12]);
        const std::size_t M = le_u16(&b[14]);
        const std::size_t E = le_u16(&b[18]);
        if (le_u16(&b[16]) != 0 || b[23] != 0) return fail("not an index of this kind (key type or byte 23)");
        // The expression followed by a blank, NUL-terminated.
        std::string expr;
        for (std::size_t i = ndx::EXPR_OFFSET; i < ndx::PAGE_SIZE && b[i] != 0; ++i) expr += static_cast<char>(b[i]);
        while (!expr.empty() && expr.back() == ' ') expr.pop_back();
        if (expr != expression)
            return fail("key expression \"" + printable(expr) + "\", expected \"" + expression + "\"");
        if (K != key_length) return fail(fmt("key length %zu, expected %zu", K, key_length));
        // These values decide where the walk looks for entries inside a page, so both must be
        // exactly what the key length gives before any tree page is read.
        if (E != ndx::entry_size(K) || M != ndx::max_entries(K))
            return fail(fmt("entry size %zu / maximum %zu do not belong to key length %zu", E, M, K));
        // next_free counts the header page too, so the smallest index has 2 pages, and the root
        // lies between 1 and next_free - 1.
        if (next_free < 2 || root == 0 || root >= next_free)
            return fail(fmt("root page %u and page count %u cannot be", root, next_free));
        const std::uint64_t want = static_cast<std::uint64_t>(next_free) * ndx::PAGE_SIZE;
        if (size < want)
            return fail(fmt("the header counts %u pages, the file holds %zu", next_free,
                            static_cast<std::size_t>(size / ndx::PAGE_SIZE)));
        // Pages of a change that was never committed: nothing points at them and the next
        // change writes over them, so start-up leaves them (and so does the check).
        if (size > want)
            r.add(CheckSeverity::Warning, path,
                  fmt("the file holds pages beyond the header's count of %u (a change that was not committed; "
                      "harmless)",
                      next_free));

        std::vector<const Field*> parts;
        // When this is false the tree is still walked for its shape; only the comparison with the
        // table is left out.
        const bool compare = table.usable && key_parts(table, expression, parts);
        std::size_t width = 0;
        for (const Field* f : parts) width += f->width;

        // The entries against the table, window by window of record numbers: the entries of
        // the windows of one walk are sorted into them (the place in the window, then the key).
        const std::uint32_t records = table.records;
        const std::size_t entry = 2 + K;
        const std::uint32_t windows = records == 0 ? 0 : (records - 1) / WINDOW + 1;
        // As many windows as fit the memory limit are filled in one walk, and at least one. With
        // windows of 65536 and a 6-byte key an entry takes 8 bytes and a window 512 KiB, so a
        // limit of 4 MiB gives 8 windows to a walk.
        const std::uint32_t per_walk = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, ENTRY_MEMORY / (static_cast<std::size_t>(WINDOW) * entry)));
        std::vector<std::vector<std::uint8_t>> buckets;
        std::vector<std::string> bad_msgs;
        std::size_t bad = 0;
        auto bad_entry = [&](const std::string& what) {
            // The texts wait in bad_msgs until the whole comparison is through, so the finding on
            // the total comes before those on single records. Counting goes on past the 10 kept.
            if (++bad <= 10) bad_msgs.push_back(what);
        };
        std::size_t total = 0;
        std::uint32_t first = 0, last = 0;  // the windows of this walk
        FilePageCache pages(file, PAGE_CACHE_BYTES);
        IndexCheck ic(r, path, pages);
        ic.K = K;
        ic.E = E;
        ic.M = M;
        ic.pages = next_free;
        const auto sink = [&](const std::uint8_t* k, std::uint32_t rec) {
            // The walk is repeated for each group of windows. Entries are counted, and those past
            // the table reported, in the first of these walks alone, which is the one that is not
            // quiet.
            if (!ic.quiet) {
                ++total;
                if (rec > records) {
                    bad_entry(fmt("an entry names record %u, the table has %u", rec, records));
                    return;
                }
            } else if (rec > records) {
                return;
            }
            // With windows of 65536, record 70000 falls in window 1 at place 4463. An entry
            // outside the windows of this walk is dropped here and picked up by the walk that
            // covers it.
            const std::uint32_t w = (rec - 1) / WINDOW;
            if (w < first || w >= last) return;
            std::vector<std::uint8_t>& bucket = buckets[w - first];
            // Limits the memory a damaged index can claim. A window whose records have one entry
            // each needs at most half of this.
            if (bucket.size() >= 2 * static_cast<std::size_t>(WINDOW) * entry) {
                bad_entry(fmt("record %u has more than one entry", rec));
                return;
            }
            const std::uint16_t place = static_cast<std::uint16_t>((rec - 1) % WINDOW);
            bucket.push_back(static_cast<std::uint8_t>(place));
            bucket.push_back(static_cast<std::uint8_t>(place >> 8));
            bucket.insert(bucket.end(), k, k + K);
        };
        // A sound index is found so in one walk and one read of the table: the order-free
        // digests of its (record, key) pairs and of the table's agree, and the count too.
        // Only an index that disagrees is compared window by window, to name the records.
        {
            KeyDigest from_index, from_table;
            bool past_end = false;
            std::vector<std::uint8_t> padded(K + KEY_HASH_SLACK);
            ic.sink = [&](const std::uint8_t* k, std::uint32_t rec) {
                // An entry past the table rules out the short way; the window walk that follows
                // reports it with its record number.
                if (rec > records) {
                    past_end = true;
                    return;
                }
                std::memcpy(padded.data(), k, K);
                from_index.sum += key_pair_hash(rec, padded.data(), K);
                ++from_index.count;
            };
            ic.walk_all(root);
            // A failed walk has already added its finding. Without a usable table the shape of the
            // tree is all that can be checked.
            if (ic.failed || !table.usable) return;
            // The cheap tests come first, so the table is not read for its digest when the counts
            // already differ. A table holding fewer records than its header counts also goes on to
            // the comparison below, where the total is held against the header's count.
            if (compare && width == K && !past_end && from_index.count == records && records == table.count) {
                // A read that fails is left to the comparison below, which reports it.
                const bool read = table_digest(slot, from_table);
                if (read && from_table == from_index) return;
            }
            ic.sink = sink;
        }
        // Not cleared between windows: a key is looked at only where `held` says that an entry of
        // this window was stored.
        std::vector<std::uint8_t> keys(static_cast<std::size_t>(WINDOW) * K);
        std::vector<std::uint8_t> held(WINDOW);
        bool count_told = false;
        // The second condition makes one walk happen even for a table without records, so that
        // entries in an index that should be empty are still counted and reported.
        for (first = 0; first < windows || (first == 0 && !count_told); first += per_walk) {
            // When the keys cannot be compared the range is empty. The sink then keeps nothing and
            // the walk serves only to count the entries.
            last = compare && width == K ? std::min(windows, first + per_walk) : first;
            buckets.assign(last - first, {});
            for (std::uint32_t w = first; w < last; ++w)
                buckets[w - first].reserve(static_cast<std::size_t>(std::min(WINDOW, records - w * WINDOW)) * entry);
            ic.failed = false;
            ic.walk_all(root);
            if (ic.failed || !table.usable) return;
            if (!count_told) {
                count_told = true;
                // The tree has passed and the total has been told, so later walks only fill the
                // buckets and must not report the same things again.
                ic.quiet = true;
                if (!compare) return fail("the table lacks the fields of the key expression");
                if (width != K) return fail(fmt("the table's key fields are %zu bytes, the index's key %zu", width, K));
                if (total != table.count) fail(fmt("%zu entries, the table counts %u records", total, table.count));
            }
            for (std::uint32_t w = first; w < last; ++w) {
                const std::uint32_t base = w * WINDOW;  // record base + 1 is the window's first
                // The last window may be short: with 100000 records and windows of 65536, window 1
                // has base 65536 and 34464 records.
                const std::uint32_t n = std::min(WINDOW, records - base);
                std::fill(held.begin(), held.end(), std::uint8_t{0});
                const std::vector<std::uint8_t>& bucket = buckets[w - first];
                for (std::size_t at = 0; at < bucket.size(); at += entry) {
                    const std::uint16_t place = static_cast<std::uint16_t>(bucket[at] | (bucket[at + 1] << 8));
                    if (held[place]++) {
                        bad_entry(fmt("record %u has more than one entry", base + place + 1));
                        continue;
                    }
                    std::memcpy(keys.data() + static_cast<std::size_t>(place) * K, &bucket[at + 2], K);
                }
                if (!table.read(base + 1, n)) return fail("cannot be read");
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (!held[i]) {
                        bad_entry(fmt("record %u has no entry", base + i + 1));
                        continue;
                    }
                    const std::uint8_t* data = table.in_block(i) + 1;
                    const std::uint8_t* k = keys.data() + static_cast<std::size_t>(i) * K;
                    bool same = true;
                    std::size_t at = 0;
                    for (const Field* f : parts) {
                        // The key is compared piece by piece against the fields in the record. For
                        // "FLG+CODE" with its 7-byte key, byte 0 is held against FLG and bytes 1
                        // to 6 against CODE.
                        same = same && std::memcmp(k + at, data + f->offset, f->width) == 0;
                        at += f->width;
                    }
                    if (!same) bad_entry(fmt("the key of record %u differs from its entry", base + i + 1));
                }
            }
            if (windows == 0) break;
        }
        for (const std::string& m : bad_msgs) fail(m);
        if (bad > 10) fail(fmt("%zu entries disagree with the table in all", bad));
    }();
    // Warnings do not count here, so an index that merely has uncommitted pages at its end is not
    // marked for rebuilding.
    if (r.errors() != errors_before) r.rebuild_mask |= 1u << slot;
}

struct Slot {
    const char* expression;
    std::size_t key_length;
    bool on_master;
};
constexpr Slot SLOTS[5] = {
    {"CALLS", 6, false}, {"CODE", 6, false}, {"CODE", 6, true}, {"FLG+CODE", 7, true}, {"FLG+HED+ERIA", 4, true}};

std::string with_extension(const std::string& stem, const char* ext) { return stem + ext; }

}  // namespace

std::size_t CheckReport::errors() const {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [](const CheckFinding& f) { return f.severity == CheckSeverity::Error; }));
}

// Only the file name is made printable here; the key expression read from an index goes through
// printable before it is put into `what`.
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
        // "/log/TARNIK.DBS" becomes "/log/TARNIK". A dot in a folder's name, as in
        // "/my.logs/TARNIK", lies before base and is left alone, and so is a dot that begins the
        // file name.
        if (dot != std::string::npos && dot > base) stem.erase(dot);
    }
    CheckPaths p;
    p.qso_table = with_extension(stem, ".DBS");
    p.companion = with_extension(stem, ".DBR");
    p.master = with_extension(stem, ".MST");
    p.settings = with_extension(stem, ".SET");
    for (int i = 0; i < 5; ++i) p.index[i] = stem + ".DX" + static_cast<char>('0' + i);
    p.extension = with_extension(stem, ".DBX");
    return p;
}

namespace {

CheckReport check_files(const CheckPaths& paths, const CheckLimits& limits) {
    CheckReport r;
    Table qso, master;
    // An empty path leaves that file out of the check. The Table then stays unusable, and the
    // checks that build on it skip the parts that need its records.
    if (!paths.qso_table.empty()) {
        r.qso_count_repair = check_table(r, paths.qso_table, 58, qso, " (start-up can create it empty)");
        if (qso.usable && qso.version != 0x1A)
            r.add(CheckSeverity::Warning, paths.qso_table, "version byte 0x03: not created by this system");
        r.qso_records = qso.records;
    }
    if (!paths.companion.empty()) {
        check_companion(r, paths.companion, qso, paths.qso_table, limits);
        // That the journal exists is enough to count the optimisation as interrupted; its contents
        // are not looked at here.
        if (const std::string journal = companion_journal_path(paths.companion); platform::vfs().exists(journal)) {
            r.optimise_pending = true;
            r.add(CheckSeverity::Error, journal,
                  "an optimisation of the companion file was interrupted (start-up completes it)");
        }
    }
    if (!paths.master.empty()) {
        r.master_count_repair = check_table(r, paths.master, 55, master, " (start-up can create it)");
        if (master.usable)
            for (const char* name : {"CODE", "FLG", "HED", "ERIA"})
                if (!master.field(name))
                    r.add(CheckSeverity::Error, paths.master,
                          std::string("no field ") + name + " (indexes cannot be built)");
        r.master_records = master.records;
    }
    if (!paths.settings.empty()) {
        // Used for its findings alone: no index is built on this table, so neither the Table nor
        // the returned mismatch is kept.
        Table settings;
        // The settings file's text areas begin at deletion flags (band texts, command history,
        // QSL comments).
        check_table(r, paths.settings, 0, settings, " (start-up can create it)",
                    [](std::uint32_t n) { return settings_flag_holds_text(n); });
    }
    // The tables' key digests, each table read once for the keys of all its slots when the
    // first of them is asked for.
    struct Digests {
        // `taken` is set even when the read fails, so a table that cannot be read is not tried
        // again for the next slot; `read` tells whether the sums hold. sums[j] belongs to the slot
        // in slots[j].
        bool taken = false, read = false;
        std::vector<int> slots;
        std::vector<KeyDigest> sums;
    } digests[2];
    const TableDigestFn table_digest = [&](int slot, KeyDigest& out) {
        const bool on_master = SLOTS[slot].on_master;
        Table& t = on_master ? master : qso;
        Digests& d = digests[on_master ? 1 : 0];
        if (!d.taken) {
            d.taken = true;
            std::vector<std::vector<const Field*>> keys;
            for (int k = 0; k < 5; ++k) {
                std::vector<const Field*> parts;
                if (SLOTS[k].on_master != on_master || !key_parts(t, SLOTS[k].expression, parts)) continue;
                d.slots.push_back(k);
                keys.push_back(std::move(parts));
            }
            d.read = digest_table(t, keys, d.sums);
        }
        const auto at = std::find(d.slots.begin(), d.slots.end(), slot);
        // False sends check_index on to its comparison by windows, which reads the table itself
        // and reports what it meets.
        if (!d.read || at == d.slots.end()) return false;
        out = d.sums[static_cast<std::size_t>(at - d.slots.begin())];
        return true;
    };
    for (int i = 0; i < 5; ++i) {
        if (paths.index[i].empty()) continue;
        const Slot& s = SLOTS[i];
        const std::string& table_path = s.on_master ? paths.master : paths.qso_table;
        if (table_path.empty()) continue;
        check_index(r, i, paths.index[i], s.on_master ? master : qso, s.expression, s.key_length, limits, table_digest);
    }
    // Needs the QSO table as well, since rows are matched against it. A problem with the extension
    // file takes the place of the count of orphan rows.
    if (!paths.extension.empty() && !paths.qso_table.empty()) {
        const ExtensionCheck x = extension_check(paths.extension, paths.qso_table);
        if (!x.problem.empty())
            r.add(CheckSeverity::Error, paths.extension,
                  x.problem + " (whole calls and upload states kept there cannot be read; the log itself is whole)");
        else if (x.orphans)
            r.add(CheckSeverity::Warning, paths.extension,
                  std::to_string(x.orphans) + " of " + std::to_string(x.rows) +
                      " rows belong to no QSO of the table (harmless; the next pack drops them)");
    }
    return r;
}

}  // namespace

CheckReport check_data_folder(const CheckPaths& paths, const CheckLimits& limits) {
    const std::uint32_t waiting = paths.qso_table.empty() ? 0 : registration_journal_pending(paths.qso_table);
    if (waiting == 0) return check_files(paths, limits);
    // The registrations the journal holds are part of the log: the files are checked as the
    // replay leaves them, with the replay's writes kept in memory.
    WriteOverlayVfs view(platform::vfs());
    // `view` wraps the Vfs in force until now and is declared before `scope`, so the scope ends
    // first and the overlay outlives its use. The replay and check_files both run inside it and
    // thus see the same files.
    platform::ScopedVfs scope(view);
    JournalReplay replay;
    const ErrorCode c = registration_journal_recover(paths.qso_table, paths.companion, &replay);
    // Runs even when the replay failed, so the report still covers the files; the replay's own
    // error is added after their findings.
    CheckReport r = check_files(paths, limits);
    r.registrations_pending = waiting;
    const std::string journal = registration_journal_path(paths.qso_table);
    r.add(CheckSeverity::Warning, journal,
          std::to_string(waiting) +
              " registrations wait in the journal (start-up writes them to the table and the companion file; the "
              "files were checked as it will leave them)");
    if (c != err::OK)
        r.add(CheckSeverity::Error, journal, "the journal cannot be replayed (error " + std::to_string(c) + ")");
    else if (replay.refused > 0)
        r.add(CheckSeverity::Warning, journal,
              std::to_string(replay.refused) +
                  " of them belong to files that were replaced since (start-up leaves them unwritten)");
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
