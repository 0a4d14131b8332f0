// The clean-exit state: after an orderly exit the next start passes over the key check; any
// change to any file, a crash, or a run whose files were reopened makes it check again.
#include "app/clean_exit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/start_up_files.h"
#include "db/clean_exit_state.h"
#include "db/qso_record.h"
#include "platform/file.h"
#include "startup_test_support.h"
#include "support/headless_console.h"
#include "support/pass_through_vfs.h"

using namespace tarnik;
using tarnik::testing::file_bytes;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::StartUpHome;

namespace {

// Sets the file's modification time `seconds` later (negative: earlier) than it is.
void shift_mtime(const std::string& path, long seconds) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes one byte at `offset` and sets the modification time back to what it was (as a tool
// that keeps times would).
void poke_keeping_mtime(const std::string& path, long offset, char byte) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fputc(byte, f);
    std::fclose(f);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void append_bytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A copy put in place of the file: same bytes and times, another inode.
void replace_by_copy(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const auto bytes = file_bytes(path);
    const std::string tmp = path + ".copy";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, tmp.c_str(), times, 0), 0);
    ASSERT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
}

struct Change {
    const char* name;
    bool checks_again;
    std::function<void(StartUpHome&)> apply;
};

}  // namespace

TEST(CleanExit, TheNextStartChecksTheKeysAgainAfterAnyChange) {
    const Change changes[] = {
        {"nothing", false, [](StartUpHome&) {}},
        {"QSO table time later", true, [](StartUpHome& h) { shift_mtime(h.file("TARNIK.DBS"), 5); }},
        {"companion time earlier", true, [](StartUpHome& h) { shift_mtime(h.file("TARNIK.DBR"), -5); }},
        {"master time later", true, [](StartUpHome& h) { shift_mtime(h.file("TARNIK.MST"), 5); }},
        {"a byte in an index", true, [](StartUpHome& h) { poke_keeping_mtime(h.file("TARNIK.DX1"), 700, 'Q'); }},
        {"a byte in a record, time kept", true,
         [](StartUpHome& h) { poke_keeping_mtime(h.file("TARNIK.DBS"), 449 + 58 * 4 + 1 + qso_ofs::CODE, 'Z'); }},
        {"companion grows", true, [](StartUpHome& h) { append_bytes(h.file("TARNIK.DBR"), std::string(16, ' ')); }},
        {"index replaced by a copy", true, [](StartUpHome& h) { replace_by_copy(h.file("TARNIK.DX3")); }},
        {"index removed", true, [](StartUpHome& h) { std::remove(h.file("TARNIK.DX4").c_str()); }},
        {"state file removed", true, [](StartUpHome& h) { std::remove(h.file("TARNIK.CLN").c_str()); }},
        {"state file damaged", true, [](StartUpHome& h) { append_bytes(h.file("TARNIK.CLN"), "x"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(25);
        ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);  // builds the indexes
        ASSERT_EQ(shut_down(h.state), 0);
        ASSERT_TRUE(platform::posix_vfs().exists(h.file("TARNIK.CLN")));
        change.apply(h);

        h.state.starting_up = true;
        const OpenOutcome o = open_data_files(h.state);
        ASSERT_EQ(o.result, OpenResult::Opened);
        EXPECT_EQ(o.keys_checked, change.checks_again);
        // The state is gone while the run goes on: a crash now leaves none behind.
        EXPECT_FALSE(platform::posix_vfs().exists(h.file("TARNIK.CLN")));
    }
}

// A run that ends without the exit path, or whose files were closed and opened again, does not
// vouch for the files; a clean exit after that does again.
TEST(CleanExit, ACrashOrAReopenedRunLeavesNoStateBehind) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(25);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    ASSERT_EQ(shut_down(h.state), 0);

    h.state.starting_up = true;
    ASSERT_FALSE(open_data_files(h.state).keys_checked);
    close_all_files(h.state);  // the run ends without its exit path
    h.state.starting_up = true;
    ASSERT_TRUE(open_data_files(h.state).keys_checked);

    close_all_files(h.state);
    ASSERT_EQ(open_all_files(h.state), err::OK);  // as after a shell escape
    ASSERT_EQ(shut_down(h.state), 0);
    EXPECT_FALSE(platform::posix_vfs().exists(h.file("TARNIK.CLN")));
    h.state.files_reopened = false;
    h.state.starting_up = true;
    ASSERT_TRUE(open_data_files(h.state).keys_checked);
    ASSERT_EQ(shut_down(h.state), 0);
    h.state.starting_up = true;
    EXPECT_FALSE(open_data_files(h.state).keys_checked);
}

// After an orderly exit the next start reads the QSO table's header and no record: neither the
// key check nor the walk over the records' text offsets runs, whatever the log's size.
TEST(CleanExit, AStartAfterACleanExitReadsNoRecordOfTheLog) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(2000);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    ASSERT_EQ(shut_down(h.state), 0);

    struct CountingVfs final : tarnik::testing::PassThroughVfs {
        std::string table;
        std::uint64_t table_bytes = 0;
        std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode,
                                                   int& err) override {
            auto inner = platform::posix_vfs().open(path, mode, err);
            if (!inner || path != table) return inner;
            struct Counting final : tarnik::testing::PassThroughHandle {
                std::uint64_t& n;
                Counting(std::unique_ptr<platform::FileHandle> h, std::uint64_t& count)
                    : PassThroughHandle(std::move(h)), n(count) {}
                platform::IoStatus read_at(std::uint64_t off, void* buf, std::size_t len) override {
                    platform::IoStatus s = PassThroughHandle::read_at(off, buf, len);
                    n += s.count;
                    return s;
                }
            };
            return std::make_unique<Counting>(std::move(inner), table_bytes);
        }
    } vfs;
    vfs.table = h.file("TARNIK.DBS");
    {
        platform::ScopedVfs scope(vfs);
        h.state.starting_up = true;
        const OpenOutcome o = open_data_files(h.state);
        ASSERT_EQ(o.result, OpenResult::Opened);
        EXPECT_FALSE(o.keys_checked);
    }
    EXPECT_LT(vfs.table_bytes, 4096u) << "the table holds " << 2000 * 58 << " bytes of records";
    ASSERT_EQ(shut_down(h.state), 0);
}

// A start whose companion repair was declined leaves records pointing past the file's end:
// its exit vouches for nothing, so that the next start looks (and asks) again.
TEST(CleanExit, ADeclinedCompanionRepairIsAskedAgainAfterAnOrderlyExit) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(40);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    ASSERT_EQ(shut_down(h.state), 0);
    auto comp = file_bytes(h.file("TARNIK.DBR"));
    comp.resize(256 + (comp.size() - 256) / 2);
    {
        std::FILE* f = std::fopen(h.file("TARNIK.DBR").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(comp.data(), 1, comp.size(), f);
        std::fclose(f);
    }
    hc.type_keys({KeyCode('n')});
    h.state.starting_up = true;
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    ASSERT_EQ(shut_down(h.state), 0);
    EXPECT_FALSE(platform::posix_vfs().exists(h.file("TARNIK.CLN")));
    HeadlessConsole again;
    again.type_keys({KeyCode('n')});
    h.state.starting_up = true;
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    bool asked = false;
    for (int row = 1; row <= 25; ++row)
        asked = asked || again.row_text(row).find(u8"の終わりが欠けています") != std::u8string::npos;
    EXPECT_TRUE(asked);
    ASSERT_EQ(shut_down(h.state), 0);
}

// A file system that cannot tell a file's identity never lets the check be passed over.
TEST(CleanExit, NoStateIsWrittenWhenTheFileSystemCannotTell) {
    StartUpHome h;
    h.make_station(3);
    struct NoIdentityVfs final : tarnik::testing::PassThroughVfs {
        int identify(const std::string&, platform::FileIdentity&) override { return ENOSYS; }
    } vfs;
    platform::ScopedVfs scope(vfs);
    EXPECT_EQ(clean_exit_record(h.file("TARNIK.CLN"), clean_exit_files(h.state.paths)), err::OK);
    EXPECT_FALSE(platform::posix_vfs().exists(h.file("TARNIK.CLN")));
    EXPECT_FALSE(clean_exit_matches(h.file("TARNIK.CLN"), clean_exit_files(h.state.paths)));
}
