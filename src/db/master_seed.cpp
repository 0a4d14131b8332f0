/*
 * Turns tab-separated text of award codes into the master file and its three indexes.
 * parse_master_tsv checks the whole text, converts it to Shift-JIS and sorts it by code before a
 * file is touched. create_master_from_tsv then writes the table under a work name, removes the old
 * indexes, renames the table into place and builds the indexes from it; that order decides what a
 * failure leaves on disk. The create_seed_master functions feed it the list built into the
 * program.
 */
#include "db/master_seed.h"

#include "db/index_build.h"
#include "platform/file.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <utility>

namespace tarnik {

// The bytes of data/master/master-codes.tsv (generated at build time).
extern const unsigned char MASTER_CODES_TSV[];
extern const std::size_t MASTER_CODES_TSV_SIZE;

std::string_view embedded_master_tsv() {
    return {reinterpret_cast<const char*>(MASTER_CODES_TSV), MASTER_CODES_TSV_SIZE};
}

namespace {

// The first line must equal this text byte for byte, so a carriage return before the line feed
// fails too. parse_master_tsv reads the columns by position in this order; prefixes is counted and
// checked for control characters but not stored.
constexpr std::string_view TSV_HEADER = "code\tflg\thed\teria\tname\tadif_dxcc\tprefixes";
constexpr std::size_t TSV_COLUMNS = 7;

// ---- UTF-8 to Shift-JIS ----------------------------------------------------------------------

class Utf8ToSjis {
public:
    Utf8ToSjis() : cd_(iconv_open("CP932", "UTF-8")) {}
    ~Utf8ToSjis() {
        if (ok()) iconv_close(cd_);
    }
    Utf8ToSjis(const Utf8ToSjis&) = delete;
    Utf8ToSjis& operator=(const Utf8ToSjis&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // False when the text is not UTF-8 or has a character CP932 lacks.
    bool convert(std::string_view in, std::string& out) {
        out.clear();
        if (in.empty()) return true;
        std::string src(in);
        std::string dst(in.size() + 4, '\0');  // CP932 never takes more bytes than UTF-8
        char* inp = src.data();
        std::size_t inleft = src.size();
        char* outp = dst.data();
        std::size_t outleft = dst.size();
        // Returns the handle to its initial state, as a conversion that failed before may have
        // left it midway.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1)) return false;
        // A call without input writes out what the converter still holds, before the length is
        // taken.
        if (iconv(cd_, nullptr, nullptr, &outp, &outleft) == static_cast<std::size_t>(-1)) return false;
        dst.resize(static_cast<std::size_t>(outp - dst.data()));
        out = std::move(dst);
        return true;
    }

private:
    iconv_t cd_;
};

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Printable ASCII, half-width katakana and whole two-byte characters only: no control byte of
// the data can ever reach the screen.
bool is_printable_sjis(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) continue;
        // A lead byte at the very end fails, as its second byte is missing. The trail byte is
        // skipped with its lead, since alone it could pass for ASCII or fail as a stray byte.
        if (is_lead(c) && i + 1 < s.size() && is_trail(static_cast<unsigned char>(s[i + 1]))) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

bool has_control(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char ch) {
        // Without the cast a UTF-8 byte from 0x80 up would be negative where char is signed, and
        // count as below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
}

// ---- the columns -----------------------------------------------------------------------------

using platform::is_digit;

// Empty parts are kept, so "a", tab, tab, "b" gives three parts and an empty line gives one empty
// part. The parts are views into line, whose text must outlive them.
std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(line.substr(start));
            return parts;
        }
        parts.push_back(line.substr(start, at - start));
        start = at + 1;
    }
}

// The kind a code's shape gives: 3 DX (3 digits from "500", "A"-"Z", two blanks), 4 city
// (4 digits), 5 county (5 digits), 6 ward (6 digits), 7 town or village (5 digits and "A"-"Z");
// 0 for anything else.
int seed_code_shape(std::string_view code) {
    // A DX code carries its two trailing blanks in the text, as in "501A  "; a domestic code comes
    // without padding.
    if (code.size() == 6 && is_digit(code[0]) && is_digit(code[1]) && is_digit(code[2]) && code[3] >= 'A' &&
        code[3] <= 'Z' && code[4] == ' ' && code[5] == ' ' && code[0] >= '5')
        return 3;
    if (code.size() < 4 || code.size() > 6 || code[0] >= '5') return 0;
    if (code.size() == 6 && std::all_of(code.begin(), code.begin() + 5, is_digit) && code[5] >= 'A' && code[5] <= 'Z')
        return 7;
    if (!std::all_of(code.begin(), code.end(), is_digit)) return 0;
    // Four, five or six digits are kind 4, 5 or 6, so the length is the result: "01001" gives 5.
    return static_cast<int>(code.size());
}

template <std::size_t N>
void put_padded(std::array<char, N>& to, std::string_view text) {
    // The blanks go in first, so a short text keeps them behind it. Text beyond N bytes is cut
    // without notice, so a caller has to test the length where that matters.
    to.fill(' ');
    std::copy_n(text.begin(), std::min(N, text.size()), to.begin());
}

}  // namespace

bool parse_master_tsv(std::string_view tsv, std::vector<MasterSeedEntry>& out, std::string& error) {
    out.clear();
    error.clear();
    Utf8ToSjis conv;
    if (!conv.ok()) {
        error = "no UTF-8 to CP932 conversion available";
        return false;
    }
    auto fail = [&](std::size_t line_no, const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        out.clear();
        return false;
    };

    std::vector<std::string_view> lines = split(tsv, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line feed
    if (lines.empty() || lines[0] != TSV_HEADER) return fail(1, "not the master data header");

    std::vector<std::pair<MasterSeedEntry, std::size_t>> entries;  // with the line number
    entries.reserve(lines.size());
    std::string sjis;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t line_no = i + 1;
        const std::vector<std::string_view> col = split(lines[i], '\t');
        if (col.size() != TSV_COLUMNS) return fail(line_no, "expected 7 tab-separated columns");
        for (const auto& c : col)
            if (has_control(c)) return fail(line_no, "control character");
        const std::string_view code = col[0], flg = col[1], hed = col[2], eria = col[3], name = col[4], dxcc = col[5];

        const int shape = seed_code_shape(code);
        if (shape == 0) return fail(line_no, "bad code \"" + std::string(code) + "\"");
        if (flg.size() != 1 || flg[0] < '3' || flg[0] > '8') return fail(line_no, "bad kind");
        const bool dx = shape == 3;
        // "01001A" has shape 7 and may be a town or a village, so kind "7" or "8" fits; elsewhere
        // the kind digit must equal the shape.
        const bool fits = shape == 7 ? (flg[0] == '7' || flg[0] == '8') : flg[0] - '0' == shape;
        if (!fits) return fail(line_no, "kind does not fit the code");

        MasterSeedEntry e;
        put_padded(e.code, code);
        e.flg = flg[0];

        // Lengths are measured after conversion: a half-width katakana is three bytes in UTF-8 but
        // one in CP932.
        if (!conv.convert(hed, sjis) || sjis.size() != 2 || !is_printable_sjis(sjis))
            return fail(line_no, "hed must be two one-byte characters");
        put_padded(e.hed, sjis);
        if (eria.size() != 1 || static_cast<unsigned char>(eria[0]) > 0x7E)
            return fail(line_no, "eria must be one character");
        e.eria = eria[0];

        if (name.empty()) return fail(line_no, "empty name");
        if (!conv.convert(name, sjis) || !is_printable_sjis(sjis)) return fail(line_no, "name has no Shift-JIS form");
        // 34 bytes hold 17 full-width characters. Without this test put_padded could cut a name in
        // the middle of one.
        if (sjis.size() > e.qth.size()) return fail(line_no, "name longer than 34 bytes");
        put_padded(e.qth, sjis);

        if (dx) {
            if (dxcc.empty() || dxcc.size() > 6 || !std::all_of(dxcc.begin(), dxcc.end(), is_digit))
                return fail(line_no, "bad ADIF entity number");
        } else if (!dxcc.empty()) {
            return fail(line_no, "ADIF entity number on a domestic code");
        }
        put_padded(e.dxcc, dxcc);
        entries.emplace_back(e, line_no);
    }

    // Unsigned byte order on padded codes puts "0101  " before "01011 ", as a blank is below the
    // digits. The sort is stable, so of two equal codes the one from the later line comes second
    // and its line is reported.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::memcmp(a.first.code.data(), b.first.code.data(), 6) < 0;
    });
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].first.code == entries[i - 1].first.code) return fail(entries[i].second, "code appears twice");
    }
    out.reserve(entries.size());
    for (auto& [e, line_no] : entries) out.push_back(e);
    return true;
}

MasterRecord seed_record(const MasterSeedEntry& e) {
    MasterRecord r = MasterRecord::blank();
    r.code = e.code;
    r.qth = e.qth;
    r.flg = e.flg;
    r.hed = e.hed;
    r.eria = e.eria;
    r.marks = marks_reset_value(e.code.data());
    // parse_master_tsv leaves dxcc blank for a domestic code, so these bytes are then blanks.
    std::memcpy(r.reserved.data(), e.dxcc.data(), r.reserved.size());
    return r;
}

SeedMasterPaths seed_master_paths(const std::string& master_path) {
    // The extension is the part after a "." among the last four characters of the name.
    std::string stem = master_path;
    const std::size_t slash = stem.find_last_of('/');
    const std::size_t dot = stem.find_last_of('.');
    // From "data/TARNIK.MST" the last 4 characters are cut; "TARNIK.data" keeps its ending, as it
    // has 5 characters from the dot on. The slash test spares a dot in a folder name.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && stem.size() - dot <= 4)
        stem.resize(dot);
    SeedMasterPaths p;
    p.master = stem + ".MST";
    p.indexes = {stem + ".DX2", stem + ".DX3", stem + ".DX4"};
    p.work_folder = platform::folder_of(master_path);
    return p;
}

namespace {

// Must stay in the order of the paths in SeedMasterPaths::indexes, as the build pairs them by
// position: .DX2 with CODE, .DX3 with FLG+CODE and .DX4 with FLG+HED+ERIA.
constexpr std::array<const char*, 3> SEED_INDEX_EXPRESSIONS = {"CODE", "FLG+CODE", "FLG+HED+ERIA"};

// The work name under which the table is written before it is renamed into place.
std::string work_name_of(const std::string& master) {
    const std::size_t slash = master.find_last_of('/');
    const std::size_t dot = master.find_last_of('.');
    // The work file stays in the master's folder, so the later rename moves nothing between
    // folders: "TARNIK.MST" gives "TARNIK.MS$".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return master.substr(0, dot) + ".MS$";
    return master + ".MS$";
}

// Passes the index build's record count on as the creation's progress.
class SeedIndexProgress final : public IndexBuildProgress {
public:
    SeedIndexProgress(const SeedProgress& progress, const char* stage) : progress_(progress), stage_(stage) {}
    void build_started(const std::string&) override {}
    void records_read(std::uint32_t done, std::uint32_t total) override {
        if (progress_) progress_(stage_, done, total);
    }

private:
    const SeedProgress& progress_;
    const char* stage_;
};

ErrorCode write_seed_table(const std::vector<MasterSeedEntry>& entries, const std::string& path,
                           const SeedProgress& progress) {
    DbfTable t;
    ErrorCode rc = dbf_create_open(path, DBF_VERSION_DBASE3, master_fields(), t);
    if (rc != err::OK) return rc;
    const auto total = static_cast<std::uint32_t>(entries.size());
    std::uint32_t done = 0;
    for (const MasterSeedEntry& e : entries) {
        const auto data = master_pack(seed_record(e));
        rc = dbf_append(t, data.data());
        if (rc != err::OK) break;
        // Reports after 256 records at a time and after the last: 600 entries give 256, 512 and
        // 600.
        if (progress && (++done % 256 == 0 || done == total)) progress("master records", done, total);
    }
    if (rc == err::OK) rc = dbf_commit(t);
    // Closed after a failed append as well; an earlier error is returned in preference to one from
    // closing.
    const ErrorCode closed = dbf_close(t);
    return rc != err::OK ? rc : closed;
}

}  // namespace

ErrorCode create_master_from_tsv(std::string_view tsv, const SeedMasterPaths& paths, const SeedProgress& progress,
                                 std::string& error) {
    std::vector<MasterSeedEntry> entries;
    // Bad data ends here, with the old master and its indexes untouched.
    if (!parse_master_tsv(tsv, entries, error)) return err::BAD_SEED_DATA;
    auto& fs = platform::vfs();

    // An existing file of another letter case is the one replaced.
    const std::string master = fs.resolve(paths.master);
    const std::string work = work_name_of(master);
    if (fs.exists(work)) fs.remove(fs.resolve(work));
    // The old master stays in place while the new table is written, so a failure has just the work
    // file to remove.
    ErrorCode rc = write_seed_table(entries, work, progress);
    if (rc != err::OK) {
        fs.remove(work);
        error = "cannot write the master file";
        return rc;
    }

    // Indexes of an older master go first: from here on any failure leaves a master whose
    // missing indexes the next start-up rebuilds, never one with indexes of another table.
    for (const std::string& ix : paths.indexes) {
        if (!fs.exists(ix)) continue;
        const int e = fs.remove(fs.resolve(ix));
        // ENOENT means the index has gone since the test above, which is the wished result.
        // Another error stops before the rename, so the old master stays, perhaps without the
        // indexes already removed.
        if (e != 0 && e != ENOENT) {
            fs.remove(work);
            error = "cannot remove " + ix;
            return err::CANNOT_OPEN;
        }
    }
    if (platform::durable_rename(work, master) != 0) {
        fs.remove(work);
        error = "cannot rename the new master file into place";
        return err::DB_WRITE;
    }

    const std::string work_folder = paths.work_folder.empty() ? platform::folder_of(master) : paths.work_folder;
    for (std::size_t i = 0; i < paths.indexes.size(); ++i) {
        SeedIndexProgress shown(progress, SEED_INDEX_EXPRESSIONS[i]);
        IndexBuildOptions options;
        options.temp_dir = work_folder;
        options.progress = &shown;
        // Built from the table under its final name. A failure leaves the new master and the
        // indexes finished before it in place.
        rc = build_index(master, SEED_INDEX_EXPRESSIONS[i], paths.indexes[i], options);
        if (rc != err::OK) {
            error = std::string("index ") + SEED_INDEX_EXPRESSIONS[i] + " not built";
            return rc;
        }
    }
    return err::OK;
}

ErrorCode create_seed_master(const SeedMasterPaths& paths, const SeedProgress& progress) {
    std::string error;
    // The error text is dropped here; callers get the code alone.
    return create_master_from_tsv(embedded_master_tsv(), paths, progress, error);
}

ErrorCode create_seed_master(const std::string& master_path, const SeedProgress& progress) {
    return create_seed_master(seed_master_paths(master_path), progress);
}

}  // namespace tarnik
