// The floppy backup and the restore, with disks as folders.
#include "maint_test_support.h"

#include "maint/backup_ops.h"
#include "platform/file.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnik::testing {
namespace {

using namespace maint;

// A missing file gives 0 just as an empty one does, so a test that expects a size above 0 also
// checks that the file is there.
std::uint64_t size_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Stands in for the operator and the drive: one folder serves as every disk, and asked keeps the
// disk numbers in the order they were requested.
struct Disks {
    TempDir folder;
    std::vector<std::uint32_t> asked;
    BackupDialogue dialogue() {
        BackupDialogue d;
        // Answering true means the disk is in. The function holds a pointer to this Disks, which
        // must therefore outlive the dialogue and stay in place.
        d.insert_disk = [this](std::uint32_t k, const std::string&) {
            asked.push_back(k);
            return true;
        };
        return d;
    }
};

// A line takes 202 bytes, 200 of text and 2 for its end, so a full file of 6000 lines has 1212000.
// QSO 6001 goes alone to the second disk. The next backup is to start at the last QSO, not after
// it.
TEST(Backup, FillsOneFileOf6000LinesThenAsksForTheNextDisk) {
    MaintLog log(6001, 10, 4);
    Disks disks;
    const BackupOutcome o = backup_log(log.qso, log.comp, disks.folder.path(), 1, 200, 0, disks.dialogue());
    EXPECT_TRUE(o.wrote);
    EXPECT_TRUE(o.complete);
    EXPECT_EQ(o.next_start, 6001u);
    EXPECT_EQ(disks.asked, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(size_of(backup_file_name(disks.folder.path(), 1)), 1212000u);
    EXPECT_EQ(size_of(backup_file_name(disks.folder.path(), 2)), 202u);
}

TEST(Backup, RewritesChangedLinesInPlaceAndNeverLeavesAGap) {
    MaintLog log(50, 10, 4);
    Disks disks;
    const std::string bak = backup_file_name(disks.folder.path(), 1);
    backup_log(log.qso, log.comp, disks.folder.path(), 1, 7, 0, disks.dialogue());
    ASSERT_EQ(size_of(bak), 50u * 202);
    // Nothing changed: the next backup starts at the last QSO and rewrites its line only.
    BackupOutcome o = backup_log(log.qso, log.comp, disks.folder.path(), 50, 7, 0, disks.dialogue());
    EXPECT_EQ(o.next_start, 50u);
    // A start number beyond the file's lines starts where the file ends.
    ASSERT_EQ(::truncate(bak.c_str(), 20 * 202), 0);
    o = backup_log(log.qso, log.comp, disks.folder.path(), 40, 7, 0, disks.dialogue());
    EXPECT_EQ(size_of(bak), 50u * 202);
    const auto lines = log.lines();
    std::ifstream in(bak, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // Each line is compared by its 200 characters of text; the two bytes of the line end are left
    // out.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(all.substr(i * 202, 200), lines[i]) << i;
}

TEST(Backup, AfterAPackTheLastFileIsCutAtTheEndOfTheTable) {
    MaintLog log(30, 10, 4);
    Disks disks;
    const std::string bak = backup_file_name(disks.folder.path(), 1);
    backup_log(log.qso, log.comp, disks.folder.path(), 1, 200, 0, disks.dialogue());
    // This only marks the record; dbf_pack below is what removes it and renumbers the rest.
    dbf_mark_deleted(log.qso, 10);
    std::vector<std::uint8_t> work(10242);
    ASSERT_EQ(dbf_pack(log.qso, work.data(), work.size()), err::OK);
    backup_log(log.qso, log.comp, disks.folder.path(), 10, 200, 0, disks.dialogue());
    EXPECT_EQ(size_of(bak), 29u * 202);
}

TEST(Backup, AFolderThatCannotBeWrittenIsAskedAgainThenGivenUp) {
    MaintLog log(5);
    Disks disks;
    BackupDialogue d = disks.dialogue();
    int retries = 0;
    // Answers yes twice and no the third time, so three questions show that the backup tries again
    // after each yes and stops at the first no.
    d.retry = [&](const std::string&) { return ++retries < 3; };
    const BackupOutcome o = backup_log(log.qso, log.comp, disks.folder.path() + "/no such disk", 1, 10, 0, d);
    EXPECT_EQ(retries, 3);
    EXPECT_FALSE(o.wrote);
    EXPECT_EQ(o.next_start, 1u);  // the start number stays
}

// A link planted on the backup disk under a backup file's name is never followed: the file it
// names keeps its bytes and the operator is asked as for a disk that cannot be written.
TEST(Backup, ALinkPlantedUnderTheBackupNameIsNeverFollowed) {
    MaintLog log(8);
    // A dangling link needs its own turn: opening it for writing with leave to create would make
    // the file it names, in a folder outside the disk.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        Disks disks;
        TempDir elsewhere;
        const std::string target = elsewhere.file("precious.txt");
        if (!dangling) std::ofstream(target, std::ios::binary) << "PRECIOUS";
        ASSERT_EQ(::symlink(target.c_str(), backup_file_name(disks.folder.path(), 1).c_str()), 0);
        BackupDialogue d = disks.dialogue();
        int asked = 0;
        // One yes and then a no: the second try must refuse the link as the first did.
        d.retry = [&](const std::string&) { return ++asked < 2; };
        const BackupOutcome o = backup_log(log.qso, log.comp, disks.folder.path(), 1, 10, 0, d);
        EXPECT_FALSE(o.wrote);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(read_whole_file(target), dangling ? "" : "PRECIOUS");
        struct stat st {};
        // Both sides are truth values: the target must exist when the link is not dangling and
        // must still be missing when it is.
        EXPECT_NE(::stat(target.c_str(), &st) == 0, dangling);
    }
}

// Each test gets a new fixture with a fresh backup of 130 QSOs, so a test may damage the backup
// file without touching the others.
class RestoreTest : public ::testing::Test {
protected:
    MaintLog original{130, 10, 9};
    Disks disks;
    void SetUp() override { backup_log(original.qso, original.comp, disks.folder.path(), 1, 200, 0, disks.dialogue()); }
};

// A restore has three steps: begin names the table and the companion to replace, add_file takes
// the backup files in order, and finish puts the result in place. The target's own 7 QSOs must be
// gone afterwards, not joined with the 130.
TEST_F(RestoreTest, GivesBackTheSameQsosAndTexts) {
    MaintLog target(7, 10, 1);
    RestoreBuild b;
    ASSERT_EQ(b.begin(target.paths.qso_table, target.paths.companion), err::OK);
    EXPECT_EQ(b.add_file(backup_file_name(disks.folder.path(), 1), 1), RestoreBuild::FileResult::Added);
    ASSERT_EQ(b.finish(target.files), err::OK);
    EXPECT_EQ(target.lines(), original.lines());
    EXPECT_EQ(target.comp.entry_count(), 130u);
    EXPECT_EQ(target.replaced, 1);
    EXPECT_FALSE(platform::vfs().exists(target.paths.qso_table + ".rs$"));
    target.close();
    EXPECT_TRUE(target.clean());
}

// The refusals all come from one RestoreBuild begun once: after each of them it can still be
// offered another file, and the log is not touched until finish, which is never called here.
TEST_F(RestoreTest, ADamagedOrMisplacedFileIsRefusedAndTheLogStays) {
    MaintLog target(7, 10, 1);
    const auto before = target.lines();
    const std::string bak = backup_file_name(disks.folder.path(), 1);
    RestoreBuild b;
    ASSERT_EQ(b.begin(target.paths.qso_table, target.paths.companion), err::OK);
    // A second file where the first belongs.
    EXPECT_EQ(b.add_file(bak, 2), RestoreBuild::FileResult::OutOfSequence);
    // A size that is not whole lines.
    {
        // One byte more than 130 lines makes 26261, which 202 does not divide.
        std::ofstream out(bak, std::ios::binary | std::ios::app);
        out << "x";
    }
    EXPECT_EQ(b.add_file(bak, 1), RestoreBuild::FileResult::Damaged);
    // A line whose date cannot be.
    ASSERT_EQ(::truncate(bak.c_str(), 130 * 202), 0);
    {
        std::fstream io(bak, std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(202 * 5 + 49);  // the month of line 6
        io << "13";
    }
    EXPECT_EQ(b.add_file(bak, 1), RestoreBuild::FileResult::Damaged);
    EXPECT_EQ(b.add_file(disks.folder.file("BAK0009.TXT"), 1), RestoreBuild::FileResult::CannotOpen);
    b.abandon();
    EXPECT_EQ(target.lines(), before);
    EXPECT_FALSE(platform::vfs().exists(target.paths.qso_table + ".rs~"));
}

TEST_F(RestoreTest, StartUpFinishesARestorePastItsCommitPointAndDropsOneBeforeIt) {
    MaintLog target(7, 10, 1);
    const auto before = target.lines();
    // Before the commit point: the temporaries are removed, the log stays.
    {
        RestoreBuild b;
        ASSERT_EQ(b.begin(target.paths.qso_table, target.paths.companion), err::OK);
        ASSERT_EQ(b.add_file(backup_file_name(disks.folder.path(), 1), 1), RestoreBuild::FileResult::Added);
        // Recovery works from the paths, as at start-up, so the log is closed first.
        target.close();
        ASSERT_EQ(restore_recover(target.paths.qso_table, target.paths.companion), err::OK);
        // The recovery has already removed the temporaries by now; abandoning the build afterwards
        // must do no harm to the log, which is opened and compared below.
        b.abandon();
    }
    EXPECT_FALSE(platform::vfs().exists(target.paths.qso_table + ".rs~"));
    target.open();
    EXPECT_EQ(target.lines(), before);
    // Past it (the table's temporary renamed, the process gone): the restored log is put in place.
    {
        RestoreBuild b;
        ASSERT_EQ(b.begin(target.paths.qso_table, target.paths.companion), err::OK);
        ASSERT_EQ(b.add_file(backup_file_name(disks.folder.path(), 1), 1), RestoreBuild::FileResult::Added);
        ASSERT_EQ(b.finish(target.files), err::OK);
    }
    target.close();
    EXPECT_TRUE(target.clean());
}

}  // namespace
}  // namespace tarnik::testing
