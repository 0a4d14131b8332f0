// Files we write must open in other dBASE III tools: a reader written in Python from the
// published layouts walks our QSO table and its CALLS index, and must see what we see.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "db/dbf_table.h"
#include "db/index_build.h"
#include "db/ndx_file.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool have_python() { return std::system("python3 -c 'import sys' >/dev/null 2>&1") == 0; }

std::vector<std::string> run_reader(const std::string& args) {
    const std::string cmd = std::string("python3 ") + TARNIK_SOURCE_DIR + "/tests/db/tools/dbase_walk.py " + args;
    std::vector<std::string> lines;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[1024];
    std::string line;
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    EXPECT_EQ(::pclose(p), 0) << cmd;
    return lines;
}

// Our own view of the index: the header line and every entry in key order.
std::vector<std::string> our_walk(const std::string& path) {
    IndexFile x;
    EXPECT_EQ(ndx_open(path, x), err::OK);
    std::vector<std::string> lines;
    lines.push_back("header\t" + x.header.expression + "\t" + std::to_string(x.header.key_length) + "\t" +
                    std::to_string(x.header.max_entries));
    for (std::uint32_t n = ndx_first(x); n != 0; n = ndx_next(x))
        lines.push_back(hex(ndx_current_key(x)) + "\t" + std::to_string(n));
    ndx_close(x);
    return lines;
}

TEST(IndependentReader, SeesOurTableAndTheCallsIndexAsBuiltAndAfterEdits) {
    if (!have_python()) GTEST_SKIP() << "no python3";
    TempDir dir;
    const std::size_t count = 3000;  // enough for a tree of three levels
    ASSERT_EQ(synthetic::write_log(dir.path(), count, 7), err::OK);
    const std::string table = dir.file("TARNIK.DBS"), index = dir.file("TARNIK.DX0");

    // The table: every record's call sign, as the other reader sees it.
    DbfTable t;
    ASSERT_EQ(dbf_open(table, t, DbfAccess::ReadOnly), err::OK);
    const DbfField* calls = t.find_field("CALLS");
    ASSERT_NE(calls, nullptr);
    std::vector<std::string> ours;
    std::vector<std::uint8_t> rec(t.header.record_length);
    std::map<std::uint32_t, std::string> key_of;
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        ASSERT_EQ(dbf_read_record(t, n, rec.data()), err::OK);
        const std::string key(reinterpret_cast<const char*>(rec.data()) + calls->offset, calls->width);
        key_of[n] = key;
        ours.push_back(std::to_string(n) + "\t0\t" + hex(key));
    }
    EXPECT_EQ(run_reader("table " + table + " CALLS"), ours);

    // The index as the build writes it.
    ASSERT_EQ(build_index(table, "CALLS", index), err::OK);
    std::vector<std::string> built = our_walk(index);
    ASSERT_EQ(built.size(), count + 1);
    EXPECT_EQ(run_reader("index " + index), built);

    // The index after inserts with splits and deletes with separator updates.
    IndexFile x;
    ASSERT_EQ(ndx_open(index, x), err::OK);
    std::mt19937 rng(11);
    std::size_t inserted = 0, deleted = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::uint32_t n = 1 + rng() % count;
        if (rng() % 3 == 0) {
            if (ndx_seek(x, key_of[n]) != 0) {
                while (ndx_current_recno(x) != 0 && ndx_current_key(x) == key_of[n] && ndx_current_recno(x) != n)
                    ndx_next(x);
                if (ndx_current_recno(x) == n) {
                    ndx_delete_current(x);
                    ++deleted;
                }
            }
        } else {
            ndx_insert(x, reinterpret_cast<const std::uint8_t*>(key_of[n].data()), n);
            ++inserted;
        }
    }
    ASSERT_EQ(ndx_close(x), err::OK);
    EXPECT_GT(deleted, 100u);
    const std::vector<std::string> edited = our_walk(index);
    EXPECT_EQ(edited.size(), count + inserted - deleted + 1);
    EXPECT_EQ(run_reader("index " + index), edited);
}

}  // namespace
}  // namespace tarnik
