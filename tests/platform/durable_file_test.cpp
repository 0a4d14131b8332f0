/*
 * Runs the path helpers on plain strings and the file classes on real files in temporary folders.
 * The file tests share a pattern: do one operation, then compare the folder's names and the file's
 * text with what should be left. Replacement files are checked before and after commit, work files
 * while open and after their owner is gone. Permissions, links, pipes and folders are tried as
 * well, since opening must refuse some of them with a definite error.
 */
#include "platform/durable_file.h"
#include "platform/output_file.h"
#include "platform/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tarnik::platform;

namespace {

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// A failed read is recorded as a test failure with the path, and the test goes on with whatever
// bytes there are.
std::string text_of(const std::string& path) {
    std::vector<std::uint8_t> b;
    EXPECT_EQ(read_whole_file(path, b), 0) << path;
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(Paths, FolderJoinAndExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* dbr;
    } cases[] = {
        {"/log/TARNIK.DBS", "/log", "/log/TARNIK.DBR"},
        {"TARNIK.DBS", ".", "TARNIK.DBR"},
        {"/TARNIK", "/", "/TARNIK.DBR"},
        {"/d/v.1/a", "/d/v.1", "/d/v.1/a.DBR"},  // a dot in a folder is no extension
        {"MY.LOG.X", ".", "MY.LOG.DBR"},
        {"/log/NOTE.TEXT", "/log", "/log/NOTE.TEXT.DBR"},  // only the last four characters count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder_of(c.path), c.folder);
        EXPECT_EQ(with_extension(c.path, ".DBR"), c.dbr);
    }
    EXPECT_EQ(extension_of("/log/TARNIK.dbs"), ".dbs");
    EXPECT_EQ(extension_of("/log.d/TARNIK"), "");
    EXPECT_EQ(join_path("/log", "A"), "/log/A");
    EXPECT_EQ(join_path("/log/", "A"), "/log/A");
    // An empty folder adds no slash; "/A" would point to the root instead of the current folder.
    EXPECT_EQ(join_path("", "A"), "A");
    EXPECT_EQ(join_path("/log", ""), "/log");
    EXPECT_EQ(beside("/log/TARNIK.DBR", "T.DBJ"), "/log/T.DBJ");
}

TEST(DurableReplace, TheTargetIsTheOldFileUntilTheNewOneIsComplete) {
    TempDir dir;
    const std::string target = dir.file("OUT.TXT");
    ASSERT_EQ(write_whole_file_atomic(target, "old", 3), 0);
    {
        DurableReplace r;
        ASSERT_EQ(r.begin(target), 0);
        ASSERT_TRUE(r.file().write_at(0, "new", 3).ok());
        EXPECT_EQ(text_of(target), "old");
        // The second name is the uncommitted new file, which lives in the target's own folder.
        EXPECT_EQ(names_in(dir.path()).size(), 2u);
        // Not committed: the new file goes, the old stays.
    }
    EXPECT_EQ(text_of(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.TXT"});
    DurableReplace r;
    ASSERT_EQ(r.begin(target), 0);
    ASSERT_TRUE(r.file().write_at(0, "newer", 5).ok());
    ASSERT_EQ(r.commit(), 0);
    EXPECT_EQ(text_of(target), "newer");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.TXT"});
}

TEST(OutputFile, WritesOfEverySizeComeOutInOrderWhateverWasBufferedBefore) {
    // Small writes are gathered; a large one with nothing gathered goes straight to the file,
    // one after gathered bytes is gathered too. The file is the writes one after the other.
    TempDir dir;
    const std::string target = dir.file("OUT.ADI");
    const std::size_t sizes[] = {5, 70000, 70000, 3, 200000, 1, 65536, 65535, 2, 1100000, 7};
    std::string expected;
    OutputFile out;
    ASSERT_EQ(out.open(target), 0);
    char fill = 'a';
    for (std::size_t n : sizes) {
        // Each write has its own letter, 'a' to 'k' for the eleven sizes, so a part that is lost,
        // doubled or out of place changes the text.
        const std::string part(n, fill);
        fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
        ASSERT_EQ(out.write(part), 0);
        expected += part;
    }
    ASSERT_EQ(out.commit(), 0);
    // A plain truth check, so a failure does not print two strings of more than 1.5 million
    // characters.
    EXPECT_TRUE(text_of(target) == expected);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.ADI"});
}

TEST(PrivateWorkFile, OwnerOnlyNeverThroughALinkAndRemovedAtTheEnd) {
    TempDir dir;
    std::string path;
    {
        PrivateWorkFile a, b;
        ASSERT_EQ(a.create(dir.path(), "NDXTEMP.$$1"), 0);
        // The same name is asked for twice while the first file is open, and both calls must
        // succeed with different paths.
        ASSERT_EQ(b.create(dir.path(), "NDXTEMP.$$1"), 0);
        EXPECT_NE(a.path(), b.path());
        path = a.path();
        struct stat st {};
        // lstat looks at the name itself and would show a link as a link. The mask 0777 then drops
        // the file type and leaves the permission bits.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(a.file().write_at(0, "abc", 3).ok());
    }
    EXPECT_TRUE(names_in(dir.path()).empty());

    // The exclusive open itself: a link under the name is refused, not followed.
    const std::string victim = dir.file("victim");
    ASSERT_EQ(write_whole_file_atomic(victim, "keep", 4), 0);
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("link").c_str()), 0);
    int err = 0;
    EXPECT_FALSE(File::open(dir.file("link"), OpenMode::CreatePrivate, err).is_open());
    EXPECT_EQ(err, EEXIST);
    EXPECT_EQ(text_of(victim), "keep");
}

TEST(PrivateWorkFile, StaleFilesOfEndedRunsAreCleanedOthersKept) {
    TempDir dir;
    PrivateWorkFile mine;
    ASSERT_EQ(mine.create(dir.path(), "LIVE"), 0);
    // A pid that cannot run (above the kernel's limit), and names that only look alike.
    for (const char* name : {"NDXTEMP.$$1~99999999-0123456789ab", "KEEP~12", "KEEP~x-1", "PLAIN.TXT"})
        ASSERT_EQ(write_whole_file_atomic(dir.file(name), "x", 1), 0);
    // Only the first name carries a process number that has ended. The live file, made by this
    // very process, the two look-alikes and PLAIN.TXT are the four that stay.
    EXPECT_EQ(clean_stale_work_files(dir.path()), 1);
    const auto left = names_in(dir.path());
    EXPECT_EQ(left.size(), 4u);
    EXPECT_TRUE(std::find(left.begin(), left.end(), "NDXTEMP.$$1~99999999-0123456789ab") == left.end());
    EXPECT_TRUE(mine.is_open());
}

TEST(PrivateWorkFolder, OnlyAFolderOfOurOwnThatNobodyElseEnters) {
    TempDir shared;
    std::string own;
    ASSERT_EQ(private_work_folder(shared.path(), own), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string again;
    // The folder now exists, and a second call accepts it because its owner and mode are still
    // right.
    EXPECT_EQ(private_work_folder(shared.path(), again), 0);
    EXPECT_EQ(again, own);
    // Opened up by someone (or planted as a link): refused.
    ::chmod(own.c_str(), 0777);
    EXPECT_EQ(private_work_folder(shared.path(), again), EPERM);
    ::rmdir(own.c_str());
    TempDir elsewhere;
    // The link leads to a real folder, so a check that followed it would find a directory. The
    // name itself has to be examined.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), own.c_str()), 0);
    EXPECT_EQ(private_work_folder(shared.path(), again), EPERM);
}

TEST(File, OnlyRegularFilesOpenAndAFifoNeverBlocks) {
    TempDir dir;
    const std::string fifo = dir.file("PIPE");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe with no partner at the other end can wait for ever, so a wrong open would
    // show as a hanging test, not as a failed line.
    for (OpenMode m : {OpenMode::ReadOnly, OpenMode::ReadWrite, OpenMode::Create}) {
        int err = 0;
        EXPECT_FALSE(File::open(fifo, m, err).is_open());
        EXPECT_NE(err, 0);
    }
    int err = 0;
    EXPECT_FALSE(File::open(dir.path(), OpenMode::ReadOnly, err).is_open());
    // The system lets a folder be opened for reading, so this refusal is File's own and has a
    // fixed code.
    EXPECT_EQ(err, EINVAL);
}
