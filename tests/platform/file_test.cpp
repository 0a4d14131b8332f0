/*
 * Checks reading, writing and opening of files, whole-file replacement and folder listing. Most of
 * it runs on the real file system, in a TempDir for each test; the last test repeats the listing
 * on a file system held in memory. Opening and exists() find a name in any case, while kind()
 * takes it as spelled. Errors arrive as errno values, either in an out parameter or in the
 * returned status.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fault_vfs.h"
#include "support/temp_dir.h"

using namespace tarnik::platform;

TEST(File, WritesReadsAndReportsShortReads) {
    TempDir dir;
    // Starts at -1 to show that a successful open sets it to 0.
    int err = -1;
    File f = File::open(dir.file("A.BIN"), OpenMode::Create, err);
    ASSERT_TRUE(f.is_open());
    ASSERT_EQ(err, 0);
    ASSERT_TRUE(f.write_at(0, "abcdef", 6).ok());
    char buf[8] = {};
    // Asks for 8 bytes from offset 2 of a 6-byte file. The 4 that are left make a successful short
    // read, whereas read_exact() below reports the same request as EIO.
    IoStatus s = f.read_at(2, buf, 8);
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_EQ(f.read_exact(2, buf, 8).err, EIO);
    ASSERT_TRUE(f.truncate(3).ok());
    std::uint64_t n = 0;
    ASSERT_TRUE(f.size(n).ok());
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(f.close().ok());
    EXPECT_FALSE(f.is_open());
    // After close() a read is answered with EBADF.
    EXPECT_EQ(f.read_at(0, buf, 1).err, EBADF);
}

TEST(File, FindsAnExistingFileWhateverTheCaseOfItsName) {
    TempDir dir;
    std::ofstream(dir.file("tarnik.dbs")) << "x";
    int err = 0;
    File f = File::open(dir.file("TARNIK.DBS"), OpenMode::ReadOnly, err);
    EXPECT_TRUE(f.is_open());
    EXPECT_TRUE(vfs().exists(dir.file("Tarnik.Dbs")));
    // A new file is created with the name as the system spells it.
    File g = File::open(dir.file("NEW.DBS"), OpenMode::Create, err);
    // No file matches in any case, so the given spelling becomes the name on disk.
    ASSERT_TRUE(g.is_open());
    EXPECT_TRUE(std::filesystem::exists(dir.file("NEW.DBS")));

    // Folders too, at every level, for reading and for a new file in them.
    std::filesystem::create_directories(dir.file("log/Old"));
    std::ofstream(dir.file("log/Old/mylog.dbs")) << "y";
    EXPECT_TRUE(File::open(dir.file("LOG/OLD/MYLOG.DBS"), OpenMode::ReadOnly, err).is_open());
    // The folders are matched to the existing log/Old, and only the last part, which is new, keeps
    // the spelling of the request.
    ASSERT_TRUE(File::open(dir.file("LOG/OLD/MYLOG.DBR"), OpenMode::Create, err).is_open());
    EXPECT_TRUE(std::filesystem::exists(dir.file("log/Old/MYLOG.DBR")));
    EXPECT_FALSE(vfs().exists(dir.file("LOG/NONE/MYLOG.DBS")));
}

TEST(File, OpenModesRespectExistence) {
    TempDir dir;
    int err = 0;
    EXPECT_FALSE(File::open(dir.file("NONE"), OpenMode::ReadOnly, err).is_open());
    EXPECT_EQ(err, ENOENT);
    ASSERT_TRUE(File::open(dir.file("ONE"), OpenMode::CreateNew, err).is_open());
    // The first File was a temporary and is already closed, so it is the mere existence of the
    // name that refuses the second.
    EXPECT_FALSE(File::open(dir.file("ONE"), OpenMode::CreateNew, err).is_open());
    EXPECT_EQ(err, EEXIST);
}

TEST(File, AtomicWholeFileWriteReplacesTheOldFile) {
    TempDir dir;
    std::string p = dir.file("S.SET");
    ASSERT_EQ(write_whole_file_atomic(p, "old", 3), 0);
    ASSERT_EQ(write_whole_file_atomic(p, "newer", 5), 0);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(read_whole_file(p, data), 0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "newer");
    // One entry in the folder means that neither write left its temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    std::uint64_t free = 0;
    EXPECT_EQ(vfs().free_space(p, free), 0);
    EXPECT_GT(free, 0u);
}

// Folder listing and the kind of a path, on the real file system and on a Vfs with files of
// its own (what the definition-file chooser and the home folder rely on).
TEST(File, ListsFoldersAndTellsFilesFromFolders) {
    TempDir t;
    std::ofstream(t.file("A.CFG")) << "x";
    std::filesystem::create_directory(t.file("SUB"));
    Vfs& v = vfs();
    EXPECT_EQ(v.kind(t.file("A.CFG")), PathKind::File);
    EXPECT_TRUE(v.is_directory(t.file("SUB")));
    EXPECT_EQ(v.kind(t.file("NONE")), PathKind::Missing);
    EXPECT_EQ(v.kind(t.file("a.cfg")), PathKind::Missing);  // as spelled
    std::vector<std::string> names;
    ASSERT_TRUE(v.list_folder(t.file(""), names));
    // The real file system lists in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.CFG", "SUB"}));
    EXPECT_FALSE(v.list_folder(t.file("NONE"), names));

    FaultVfs mem;
    mem.put("d/X.CFG", {1});
    mem.put("d/e/Y.CFG", {2});
    EXPECT_EQ(mem.kind("d/X.CFG"), PathKind::File);
    // No folder was created here: d/e counts as one because a file lies below it.
    EXPECT_EQ(mem.kind("d/e"), PathKind::Folder);
    EXPECT_EQ(mem.kind("d/Z"), PathKind::Missing);
    ASSERT_TRUE(mem.list_folder("d/", names));
    // Only direct children are listed, so Y.CFG shows up just through its folder e. The names left
    // from the listing above are gone.
    EXPECT_EQ(names, (std::vector<std::string>{"X.CFG", "e"}));
}
