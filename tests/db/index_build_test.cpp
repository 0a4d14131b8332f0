/*
 * Checks that build_index turns a table into a correct index file, and that a failed build leaves
 * the old index and the folder untouched. The tests write a synthetic or hand-made table, build
 * from it, and then judge the result in two ways: walk() reads the entries back through the index
 * code, while bytes_of() exposes the raw pages for comparing header fields, node layout and whole
 * files. Sort buffer size, memory limit, work folder, numeric order and progress reports are
 * varied through IndexBuildOptions.
 */
#include "db/index_build.h"

#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "support/synthetic_log.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

std::vector<std::uint8_t> bytes_of(const std::string& path) {
    std::vector<std::uint8_t> out;
    // EXPECT is used because ASSERT cannot return from a function with a result; on failure the
    // caller gets whatever was read and goes on.
    EXPECT_EQ(platform::read_whole_file(path, out), 0) << path;
    return out;
}

Entries walk(const std::string& index_path) {
    IndexFile x;
    EXPECT_EQ(ndx_open(index_path, x), err::OK);
    Entries out;
    // Record number 0 marks the end, so an empty index gives an empty list. The key is copied into
    // a string before ndx_next moves the position it belongs to.
    for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) out.emplace_back(std::string(ndx_current_key(x)), r);
    return out;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        // Skipping names with a leading dot drops "." and "..", but hidden files as well, so a
        // leftover of that kind would not show up here.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting is what lets two listings be compared with ==.
    std::sort(out.begin(), out.end());
    return out;
}

// A table of one 4-byte field (for numeric keys) or of text keys given as strings.
std::string write_key_table(const TempDir& dir, const std::vector<std::string>& keys, std::uint8_t width) {
    std::string path = dir.file("KEYS.DBF");
    EXPECT_EQ(dbf_create(path, DBF_VERSION_DBASE3, {{"KEY", width}}), err::OK);
    DbfTable t;
    EXPECT_EQ(dbf_open(path, t), err::OK);
    // dbf_append receives a bare pointer, so each key must itself supply the full `width` bytes; a
    // shorter string would be read past its end.
    for (const auto& k : keys) EXPECT_EQ(dbf_append(t, k.data()), err::OK);
    EXPECT_EQ(dbf_close(t), err::OK);
    return path;
}

class IndexBuild : public ::testing::Test {
protected:
    // dir must stay the first member: members are initialised in order of declaration, and both
    // paths below are made from it.
    TempDir dir;
    std::string table = dir.file("TARNIK.DBS");
    std::string index = dir.file("TARNIK.DX0");
};

}  // namespace

// The build and one-by-one insertion in record order give the same entries, and both equal
// the keys stably sorted (equal keys in record-number order).
TEST_F(IndexBuild, GivesTheSameEntriesAsInsertingEveryKeyInTurn) {
    // The sizes stand at the edges of a leaf that holds 31 entries: empty, one, exactly full, one
    // too many, and then a large tree.
    for (std::size_t n : {0, 1, 31, 32, 100000}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(synthetic::write_log(dir.path(), n, 7), err::OK);
        ASSERT_EQ(build_index(table, "CALLS", index), err::OK);

        std::string one_by_one = dir.file("ONEBYONE.NDX");
        ASSERT_EQ(ndx_create(one_by_one, "CALLS", 6), err::OK);
        Entries want;
        {
            // x and t live in this block alone, so both are gone before walk() opens one_by_one
            // again.
            IndexFile x;
            ASSERT_EQ(ndx_open(one_by_one, x), err::OK);
            DbfTable t;
            ASSERT_EQ(dbf_open(table, t, DbfAccess::ReadOnly), err::OK);
            std::vector<std::uint8_t> rec(t.data_length());
            for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
                ASSERT_EQ(dbf_read(t, r, rec.data()), err::OK);
                // CALLS is the first field, so the record data starts with the six key bytes and
                // can be passed as the key without an offset.
                ndx_insert(x, rec.data(), r);
                want.emplace_back(std::string(reinterpret_cast<char*>(rec.data()), 6), r);
            }
        }
        std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(walk(one_by_one), want);
        EXPECT_EQ(walk(index), want);

        auto b = bytes_of(index);
        // The header page starts with the root's page number and then the page count. The count
        // includes the header itself, so a lone leaf gives 2 pages and a file of 1024 bytes.
        std::uint32_t root = le_u32(b.data()), pages = le_u32(b.data() + 4);
        EXPECT_EQ(b.size(), pages * 512u);
        if (n <= 31) {  // a single leaf as root, full for M records
            EXPECT_EQ(root, 1u);
            EXPECT_EQ(pages, 2u);
            // Each node starts with its 16-bit entry count. For n = 0 the leaf still exists, with
            // a count of 0.
            EXPECT_EQ(le_u16(b.data() + 512), n);
        }
        if (n == 32) {  // a full leaf, a leaf of one, and a root with one key
            EXPECT_EQ(root, 3u);
            EXPECT_EQ(pages, 4u);
            EXPECT_EQ(le_u16(b.data() + 512), 31);
            EXPECT_EQ(le_u16(b.data() + 1024), 1);
            // The root is page 3, at byte 1536. Its entries start at offset 4 and take 16 bytes:
            // child page, record number (0 in an inner node), key. The separator is the last key
            // of the left leaf, want[30], and the second entry at offset 20 needs just its child
            // page.
            const std::uint8_t* rp = b.data() + 3 * 512;
            EXPECT_EQ(le_u16(rp), 1);
            EXPECT_EQ(le_u32(rp + 4), 1u);
            EXPECT_EQ(le_u32(rp + 8), 0u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(rp + 12), 6), want[30].first);
            EXPECT_EQ(le_u32(rp + 20), 2u);
        }
    }
}

TEST_F(IndexBuild, EverySortBufferSizeWritesTheSameFile) {
    // 5000 items of 10 bytes: 17 runs of 307 with the smallest buffer, an odd run out on
    // several merge passes.
    ASSERT_EQ(synthetic::write_log(dir.path(), 5000, 11), err::OK);
    ASSERT_EQ(build_index(table, "CALLS", index), err::OK);
    const auto reference = bytes_of(index);
    for (std::size_t size : SORT_BUFFER_SIZES) {
        SCOPED_TRACE(size);
        IndexBuildStats stats;
        IndexBuildOptions o;
        o.sort_buffer = size;
        o.stats = &stats;
        ASSERT_EQ(build_index(table, "CALLS", index, o), err::OK);
        EXPECT_EQ(stats.sort_buffer, size);
        // This is 5000 divided by the items per buffer, rounded up. A buffer of 24576 bytes holds
        // 2457 items, so 4999 / 2457 + 1 gives 3 runs.
        EXPECT_EQ(stats.runs, (5000 - 1) / (size / 10) + 1);
        EXPECT_EQ(bytes_of(index), reference);
    }
    // Short of memory: the first size that can be had is taken, with the same result.
    IndexBuildStats stats;
    IndexBuildOptions o;
    o.memory_limit = 30000;
    o.stats = &stats;
    ASSERT_EQ(build_index(table, "CALLS", index, o), err::OK);
    EXPECT_EQ(stats.sort_buffer, 24576u);
    EXPECT_EQ(bytes_of(index), reference);
    // One byte less than the smallest buffer of 3072, so no size fits. The build must give up
    // before it touches the existing index.
    o.memory_limit = 3071;
    EXPECT_EQ(build_index(table, "CALLS", index, o), err::NO_MEMORY);
    EXPECT_EQ(bytes_of(index), reference);
}

TEST_F(IndexBuild, HeaderOfEachStandardKey) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 10, 3), err::OK);
    ASSERT_EQ(synthetic::write_master(dir.path(), 10, 3), err::OK);
    struct Case {
        const char* table;
        const char* expr;
        int K, E, M;
    };
    // E is 8 bytes for the two page and record numbers plus the key, rounded up to a multiple of
    // 4: 8 + 6 = 14 becomes 16, while 8 + 4 = 12 stays. M is what fits in a 512-byte page after
    // the count: 31 * 16 = 496 or 42 * 12 = 504 bytes.
    const Case cases[] = {{"TARNIK.DBS", "CALLS", 6, 16, 31},       {"TARNIK.DBS", "CODE", 6, 16, 31},
                          {"TARNIK.DBS", "GL", 6, 16, 31},          {"TARNIK.DBS", "DATE+TIME", 5, 16, 31},
                          {"TARNIK.MST", "CODE", 6, 16, 31},        {"TARNIK.MST", "FLG+CODE", 7, 16, 31},
                          {"TARNIK.MST", "FLG+HED+ERIA", 4, 12, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(build_index(dir.file(c.table), c.expr, index), err::OK);
        auto b = bytes_of(index);
        EXPECT_EQ(le_u16(b.data() + 12), c.K);
        EXPECT_EQ(le_u16(b.data() + 14), c.M);
        EXPECT_EQ(le_u16(b.data() + 16), 0);
        EXPECT_EQ(le_u16(b.data() + 18), c.E);
        // Building the string from a pointer stops at the first NUL, so this also checks that the
        // expression is followed by exactly one space and a terminator.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 24)), std::string(c.expr) + " ");
        EXPECT_TRUE(std::all_of(b.begin() + 8, b.begin() + 12, [](auto v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(b.begin() + 20, b.begin() + 24, [](auto v) { return v == 0; }));
    }
}

TEST_F(IndexBuild, DateAndTimeKeysPutThe2000sAfterThe1900sAndUtcAfterJst) {
    ASSERT_EQ(qso_create_table(table), err::OK);
    DbfTable t;
    ASSERT_EQ(dbf_open(table, t), err::OK);
    auto add = [&](std::array<std::uint8_t, 3> date, std::array<std::uint8_t, 2> time) {
        QsoRecord r = QsoRecord::blank();
        r.date = date;
        r.time = time;
        ASSERT_EQ(dbf_append(t, qso_pack(r).data()), err::OK);
    };
    // The latest date is appended first, so record order alone cannot produce the expected 2, 3,
    // 1.
    add(date_encode(2001, 2, 3), time_encode(10, 0, false));     // 1
    add(date_encode(1999, 12, 31), time_encode(23, 59, false));  // 2
    add(date_encode(1999, 12, 31), time_encode(23, 5, true));    // 3: UTC minute after JST ones
    ASSERT_EQ(dbf_close(t), err::OK);
    ASSERT_EQ(build_index(table, "DATE+TIME", index), err::OK);
    Entries e = walk(index);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].second, 2u);
    // Record 3 has the earlier clock time, 23:05 against 23:59 on the same day, and still comes
    // second because its UTC mark outweighs the hour and minute.
    EXPECT_EQ(e[1].second, 3u);
    EXPECT_EQ(e[2].second, 1u);
}

TEST_F(IndexBuild, NumericOrderAndNumericSeek) {
    std::vector<std::string> keys;
    const std::int32_t values[] = {70000, 3, 1000, 3, 255, 256};
    for (std::int32_t v : values) {
        std::string k(4, '\0');
        // The numbers are stored low byte first, which is why bytewise and numeric order differ:
        // 256 is 00 01 00 00 and 3 is 03 00 00 00, so bytewise 256 would come before 3.
        put_le_u32(reinterpret_cast<std::uint8_t*>(k.data()), static_cast<std::uint32_t>(v));
        keys.push_back(k);
    }
    std::string t = write_key_table(dir, keys, 4);
    IndexBuildOptions o;
    o.numeric = true;
    ASSERT_EQ(build_index(t, "KEY", index, o), err::OK);
    std::vector<std::uint32_t> order;
    for (const auto& e : walk(index)) order.push_back(e.second);
    // By value: 3 (records 2 and 4, in record order), 255, 256, 1000, 70000.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 4, 5, 6, 3, 1}));

    IndexFile x;
    ASSERT_EQ(ndx_open(index, x), err::OK);
    EXPECT_EQ(ndx_seek(x, keys[2], -1), 3u);
    EXPECT_EQ(ndx_seek(x, keys[5], 0), 6u) << "length 0 and an empty text (256 begins with NUL)";
    std::string k300(4, '\0');
    put_le_u32(reinterpret_cast<std::uint8_t*>(k300.data()), 300);
    EXPECT_EQ(ndx_seek(x, k300, -1), 0u);
    // 300 falls between 256 and 1000, so the position is left at 1000, which is record 3; one step
    // on is 70000, record 1.
    EXPECT_EQ(ndx_next(x), 1u) << "the failed seek stands before 1000";
    // The next build is bytewise again.
    ASSERT_EQ(build_index(t, "KEY", index), err::OK);
    EXPECT_EQ(walk(index).front().second, 6u);  // 256 = 00 01 00 00 sorts first bytewise
}

TEST_F(IndexBuild, ErrorsLeaveNoWorkFilesAndTheOldIndexAsItWas) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 100, 5), err::OK);
    ASSERT_EQ(build_index(table, "CALLS", index), err::OK);
    const auto old = bytes_of(index);
    const auto before = files_in(dir.path());

    EXPECT_EQ(build_index(table, "CALL", index), err::BAD_KEY_EXPR);
    EXPECT_EQ(build_index(table, "CALLS+", index), err::OK) << "a trailing separator names nothing more";
    EXPECT_EQ(build_index(table, "calls", index), err::BAD_KEY_EXPR) << "names are case-sensitive";
    // Building again with the plain expression makes the index comparable with `old`, whatever
    // header text the "CALLS+" build left.
    EXPECT_EQ(build_index(table, "CALLS", index), err::OK);
    EXPECT_EQ(build_index(table, "+ ", index), err::BAD_KEY_EXPR);
    EXPECT_EQ(build_index(dir.file("NONE.DBS"), "CALLS", index), err::CANNOT_OPEN);
    IndexBuildOptions o;
    o.temp_dir = dir.file("no-such-folder");
    EXPECT_EQ(build_index(table, "CALLS", index, o), err::WORK_CREATE);
    EXPECT_EQ(bytes_of(index), old);
    EXPECT_EQ(files_in(dir.path()), before);

    // A field that is not of type "C".
    auto t = bytes_of(table);
    // The table header takes 32 bytes and the first field descriptor follows it, with the type
    // letter at its offset 11.
    t[32 + 11] = 'N';  // CALLS descriptor's type
    ASSERT_EQ(platform::write_whole_file_atomic(table, t.data(), t.size()), 0);
    EXPECT_EQ(build_index(table, "CALLS", index), err::BAD_KEY_EXPR);
    EXPECT_EQ(bytes_of(index), old);
    EXPECT_EQ(files_in(dir.path()), before);
}

TEST_F(IndexBuild, ShortTableGivesADbReadError) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 100, 5), err::OK);
    auto t = bytes_of(table);
    // Records 98 to 100 are no longer whole, so the build fails while reading, after it has
    // already accepted the table.
    t.resize(t.size() - 3 * QSO_RECORD_LENGTH);  // the header still counts 100 records
    ASSERT_EQ(platform::write_whole_file_atomic(table, t.data(), t.size()), 0);
    EXPECT_EQ(build_index(table, "CALLS", index), err::DB_READ);
    // There was no index to preserve here, so the check is that the failed build leaves no partial
    // one at the target path.
    EXPECT_FALSE(platform::vfs().exists(index));
}

TEST_F(IndexBuild, ReportsItsMessage) {
    struct Recorder : IndexBuildProgress {
        std::string started;
        std::uint32_t last = 0;
        void build_started(const std::string& p) override { started = p; }
        // Each report overwrites the one before, so the test pins the final count and not how
        // often reports come.
        void records_read(std::uint32_t done, std::uint32_t) override { last = done; }
    } rec;
    ASSERT_EQ(synthetic::write_log(dir.path(), 20, 5), err::OK);
    IndexBuildOptions o;
    o.progress = &rec;
    ASSERT_EQ(build_index(table, "CALLS", index, o), err::OK);
    EXPECT_EQ(rec.started, index);
    EXPECT_EQ(rec.last, 20u);
    std::string m = index_build_message("TARNIK.DX0");
    // Counting the 13 Japanese characters as two columns each, the text takes 26 + 5 + 10 = 41
    // columns, and the 33 spaces bring it to 74.
    EXPECT_EQ(m, std::string("インデックスファイル構築中 ... TARNIK.DX0") + std::string(33, ' '));
}

// Another user of a shared temporary folder plants a link and a file under the work files'
// old fixed names: the build neither truncates the link's target nor fails on the file, and
// leaves nothing of its own behind.
TEST_F(IndexBuild, WorkFilesInASharedFolderCannotBeRedirectedOrBlocked) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 300, 5), err::OK);
    TempDir shared;
    const std::string victim = shared.file("victim");
    ASSERT_EQ(platform::write_whole_file_atomic(victim, "precious", 8), 0);
    ASSERT_EQ(::symlink(victim.c_str(), shared.file("NDXTEMP.$$1").c_str()), 0);
    ASSERT_EQ(platform::write_whole_file_atomic(shared.file("NDXTEMP.$$2"), "x", 1), 0);
    ::chmod(shared.file("NDXTEMP.$$2").c_str(), 0444);
    // Taken before the build, so that the listing afterwards can be held against exactly what was
    // planted.
    const auto planted = files_in(shared.path());

    IndexBuildOptions o;
    o.temp_dir = index_temp_dir(index, shared.path());
    o.sort_buffer = 3072;  // several runs: both work files are written
    ASSERT_EQ(build_index(table, "CALLS", index, o), err::OK);
    EXPECT_EQ(walk(index).size(), 300u);
    EXPECT_EQ(bytes_of(victim), (std::vector<std::uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));

    // The work files went to this user's own folder (mode 0700), and are gone again.
    EXPECT_NE(o.temp_dir, shared.path());
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder would fail the
    // S_ISDIR check below.
    ASSERT_EQ(::lstat(o.temp_dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(files_in(o.temp_dir).empty());
    auto now = files_in(shared.path());
    // The private folder itself stays behind, empty. It is the one new name allowed in the shared
    // folder, so it is taken out before comparing.
    now.erase(std::remove(now.begin(), now.end(), platform::base_name(o.temp_dir)), now.end());
    EXPECT_EQ(now, planted);
    // No work file may have landed beside the index either.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"TARNIK.DBR", "TARNIK.DBS", "TARNIK.DX0"}));
}
