/*
 * Tests the companion file, which holds the free texts (QTH and two remarks) of the contacts in a
 * dBASE table. After a 256-byte header each entry is three length bytes followed by the texts, and
 * a contact's record points to its entry by the byte offset OFS, with 0 for no text. Contacts are
 * added through both files at once, so the tests check that offsets, counts and texts still agree
 * after rewriting, optimising and failures. Results are read back through the library and also
 * compared as raw bytes on disk.
 */
#include "db/companion_file.h"

#include "db/le_bytes.h"
#include "dbf_test_support.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarnik;
using tarnik::testing::FaultVfs;
using tarnik::testing::file_bytes;
using tarnik::testing::write_file;

namespace {

// Gives each test a fresh pair of empty files in a temporary directory and a clock fixed at 8 July
// 2024. The files are created but left closed, so a test can damage them or replace the file
// system before it calls open_both.
class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the files are made, because the creation date goes into the companion header.
        clock_.set_jst(2024, 7, 8, 21, 0);
        ASSERT_EQ(qso_create_table(qso_path_), err::OK);
        ASSERT_EQ(companion_create(comp_path_), err::OK);
    }
    void open_both() {
        ASSERT_EQ(dbf_open(qso_path_, qso_), err::OK);
        ASSERT_EQ(companion_open(comp_path_, comp_), err::OK);
    }
    void close_both() {
        EXPECT_EQ(dbf_close(qso_), err::OK);
        EXPECT_EQ(companion_close(comp_), err::OK);
    }
    // Appends a contact with the three texts; returns its OFS.
    std::uint32_t add(const char* call, std::string_view qth, std::string_view r1 = {}, std::string_view r2 = {}) {
        QsoRecord r = QsoRecord::blank();
        set_field(r.calls, call);
        // The append puts the offset of the new entry into r.ofs, or 0 when all three texts are
        // empty.
        EXPECT_EQ(qso_append_contact(qso_, comp_, r, companion_build(qth, r1, r2)), err::OK);
        return r.ofs;
    }
    std::uint32_t ofs_of(std::uint32_t n) {
        // Reads the record back from the table rather than relying on a remembered value, so it
        // shows what was really stored. OFS is a 32-bit little-endian number.
        std::uint8_t d[QSO_DATA_LENGTH];
        EXPECT_EQ(dbf_read(qso_, n, d), err::OK);
        return le_u32(d + qso_ofs::OFS);
    }
    // Joins the texts with bars so that one comparison covers all three; an entry without text
    // reads as "||".
    std::string texts_of(std::uint32_t ofs) {
        CompanionEntry e;
        EXPECT_EQ(companion_read(comp_, ofs, e), err::OK);
        return std::string(e.get(CompanionText::QTH)) + "|" + std::string(e.get(CompanionText::RMKS1)) + "|" +
               std::string(e.get(CompanionText::RMKS2));
    }

    // The order of these members matters: the paths are built from dir_ and scoped_ takes clock_,
    // so both must come first. Destruction runs backwards, so the tables go before the directory
    // that holds their files.
    TempDir dir_;
    platform::FixedClock clock_;
    platform::ScopedClock scoped_{clock_};
    std::string qso_path_ = dir_.file("TARNIK.DBS");
    std::string comp_path_ = dir_.file("TARNIK.DBR");
    DbfTable qso_;
    CompanionFile comp_;
};

TEST_F(CompanionTest, CreateWritesTheHeaderByteForByte) {
    const auto b = file_bytes(comp_path_);
    ASSERT_EQ(b.size(), 256u);
    // The bytes after the mark are the year within the century, the month and the day, then the
    // contact count in four bytes, low byte first.
    const std::uint8_t head[12] = {0x1A, 24, 7, 8, 0, 0, 0, 0, 0x00, 0x01, 28, 0};
    EXPECT_EQ(std::memcmp(b.data(), head, 12), 0);
    for (std::size_t i = 12; i < 255; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[255], 0x1A);
}

TEST_F(CompanionTest, ContactsWrittenClosedAndReopenedReadBack) {
    open_both();
    const std::string qth30 = "TOKYO-TO SHINJUKU-KU NISHI 12";  // 29 bytes, plus one below
    const std::uint32_t o1 = add("JA1AAA", qth30 + "X", "RIG 100W   ", "ANT DIPOLE");
    const std::uint32_t o2 = add("JA2BBB", "", "", "");
    const std::uint32_t o3 = add("JA3CCC", "", "", "ONLY REMARK 2");
    EXPECT_EQ(o1, 256u);
    EXPECT_EQ(o2, 0u);  // no text: no entry, but counted
    // The first entry takes 3 length bytes and 28 + 8 + 10 bytes of text, so the next one starts
    // at 305. The contact between them has no text and uses no room.
    EXPECT_EQ(o3, 256u + 3 + 28 + 8 + 10);
    EXPECT_EQ(comp_.entry_count(), 3u);
    close_both();

    const auto b = file_bytes(comp_path_);
    // The file ends with the last text, with no end mark behind it: 305 + 3 + 13 = 321 bytes.
    EXPECT_EQ(b.size(), o3 + 3 + 13);
    // The count is that of contacts, not of entries: three, though only two have text.
    EXPECT_EQ(le_u32(b.data() + 4), 3u);
    EXPECT_EQ(b[256], 28);  // QTH cut to 28 bytes
    EXPECT_EQ(b[257], 8);   // trailing blanks removed
    EXPECT_EQ(b[258], 10);

    open_both();
    EXPECT_EQ(qso_.record_count(), 3u);
    EXPECT_EQ(comp_.entry_count(), 3u);
    EXPECT_EQ(ofs_of(1), o1);
    EXPECT_EQ(texts_of(ofs_of(1)), qth30.substr(0, 28) + "|RIG 100W|ANT DIPOLE");
    EXPECT_EQ(texts_of(ofs_of(2)), "||");
    EXPECT_EQ(texts_of(ofs_of(3)), "||ONLY REMARK 2");
    CompanionEntry e;
    ASSERT_EQ(companion_read(comp_, o1, e), err::OK);
    // companion_text gives exactly the width asked for, filling with blanks or cutting as needed.
    EXPECT_EQ(companion_text(e, CompanionText::RMKS1, 10), "RIG 100W  ");
    EXPECT_EQ(companion_text(e, CompanionText::QTH, 5), "TOKYO");
    close_both();
}

TEST_F(CompanionTest, ReadingBadOffsetsGivesAnEmptyEntry) {
    open_both();
    const std::uint32_t o = add("JA1AAA", "QTH", "R1", "R2");  // 3 + 7 bytes at 256
    // Both files are closed first, since the next steps replace the companion file behind the
    // library's back.
    dbf_close(qso_);
    companion_close(comp_);
    auto b = file_bytes(comp_path_);
    // The good entry fills bytes 256 to 265, so the damaged one starts at 266 and the short one at
    // 269, and the file ends at 273. The table below reaches them as end - 7 and end - 4.
    b.insert(b.end(), {60, 0, 0});      // a damaged entry: QTH length beyond 28
    b.insert(b.end(), {5, 5, 5, 'A'});  // texts shorter than their lengths
    write_file(comp_path_, b);
    ASSERT_EQ(companion_open(comp_path_, comp_), err::OK);
    const std::uint32_t end = static_cast<std::uint32_t>(b.size());
    // Offsets 1 to 255 lie inside the header, and those with the top bit set get the same code.
    // Impossible lengths are not an error but read as no text, while an entry that breaks off at
    // the end of the file is a read error.
    struct {
        std::uint32_t offset;
        ErrorCode code;
    } cases[] = {
        {0, err::OK},
        {1, err::RECORD_BELOW_1},
        {255, err::RECORD_BELOW_1},
        {0x80000000u, err::RECORD_BELOW_1},
        {0xFFFFFFFFu, err::RECORD_BELOW_1},
        {end, err::OK},
        {end + 1000, err::OK},  // past the end: nothing readable
        {end - 1, err::DB_READ},
        {end - 2, err::DB_READ},  // one or two bytes only
        {end - 7, err::OK},       // the damaged entry
        {end - 4, err::DB_READ},  // texts shorter than their lengths
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        CompanionEntry e;
        // Filled beforehand, so that an entry left untouched by the read would fail the check
        // below.
        e.lengths = {1, 1, 1};
        EXPECT_EQ(companion_read(comp_, c.offset, e), c.code);
        EXPECT_TRUE(e.empty());
    }
    CompanionEntry e;
    ASSERT_EQ(companion_read(comp_, o, e), err::OK);
    // The size includes the three length bytes: 3 + 3 + 2 + 2.
    EXPECT_EQ(e.size(), 10u);
    companion_close(comp_);
}

// The offset passed to companion_rewrite is both input and output: it names the old entry and
// comes back as the place of the new one. Only the companion file is changed, so a caller must
// store a changed offset in the record itself.
TEST_F(CompanionTest, RewritePlacesTheEntryByItsSize) {
    open_both();
    const std::uint32_t first = add("JA1AAA", "SAPPORO-SHI", "ABC");
    const std::uint32_t last = add("JA2BBB", "NAGOYA");
    std::uint64_t size = 0;

    // Shorter: same place.
    std::uint32_t o = first;
    // The old entry has 17 bytes (3 + 11 + 3) and the new one needs 8, so it fits where it is.
    ASSERT_EQ(companion_rewrite(comp_, companion_build("OTARU", "", ""), o), err::OK);
    EXPECT_EQ(o, first);
    EXPECT_EQ(texts_of(o), "OTARU||");
    EXPECT_EQ(texts_of(last), "NAGOYA||");

    // Longer, not the last: moves to the end.
    comp_.file.size(size);
    o = first;
    // The new entry needs 24 bytes. Written at 256 it would run into the neighbour at 273, so it
    // goes to the end of the file.
    ASSERT_EQ(companion_rewrite(comp_, companion_build("HAKODATE-SHI HOKKAIDO", "", ""), o), err::OK);
    EXPECT_EQ(o, size);
    EXPECT_EQ(texts_of(last), "NAGOYA||");
    const std::uint32_t moved = o;

    // Longer, and the last entry of the file: grows in place.
    ASSERT_EQ(companion_rewrite(comp_, companion_build("HAKODATE-SHI HOKKAIDO", "MORE TEXT", "AND MORE"), o), err::OK);
    // Nothing follows this entry, so it can grow from 24 to 41 bytes without harming another.
    EXPECT_EQ(o, moved);
    EXPECT_EQ(texts_of(o), "HAKODATE-SHI HOKKAIDO|MORE TEXT|AND MORE");

    // No text: OFS 0, the bytes stay behind.
    comp_.file.size(size);
    // Blanks alone count as no text, because trailing blanks are removed when the entry is built.
    ASSERT_EQ(companion_rewrite(comp_, companion_build("  ", "", ""), o), err::OK);
    EXPECT_EQ(o, 0u);
    std::uint64_t after = 0;
    comp_.file.size(after);
    EXPECT_EQ(after, size);

    // From none to some: at the end.
    ASSERT_EQ(companion_rewrite(comp_, companion_build("KOBE", "", ""), o), err::OK);
    EXPECT_EQ(o, size);
    EXPECT_EQ(comp_.entry_count(), 2u);  // rewriting never counts

    o = 100;
    // 100 lies inside the header, and writing there would destroy it.
    EXPECT_EQ(companion_rewrite(comp_, companion_build("X", "", ""), o), err::RECORD_BELOW_1);
    close_both();
}

TEST_F(CompanionTest, RewriteOverADamagedEntryLeavesItsNeighbourAlone) {
    open_both();
    const std::uint32_t a = add("JA1AAA", "AAAA");
    const std::uint32_t b = add("JA2BBB", "BBBB");
    // Taken at their word, these lengths would mean an old entry of 603 bytes. The new one of 28
    // would seem to fit, but only 7 bytes are really free before the neighbour.
    const std::uint8_t damaged[3] = {200, 200, 200};  // lengths far beyond 28 / 54 / 54
    ASSERT_TRUE(comp_.file.write_at(a, damaged, 3).ok());
    std::uint32_t o = a;
    ASSERT_EQ(companion_rewrite(comp_, companion_build("A LONGER TEXT THAN BEFORE", "", ""), o), err::OK);
    EXPECT_NE(o, a);
    EXPECT_EQ(texts_of(b), "BBBB||");
    EXPECT_EQ(texts_of(o), "A LONGER TEXT THAN BEFORE||");
    close_both();
}

// A file is known by its first byte, 0x1A. A wrong mark, a file too short for the header and a
// missing file each give their own code, and the failed opens leave comp_ closed, so it can be
// used again at once.
TEST_F(CompanionTest, OpenRefusesWhatIsNotACompanionFile) {
    auto b = file_bytes(comp_path_);
    b[0] = 0x03;
    write_file(comp_path_, b);
    EXPECT_EQ(companion_open(comp_path_, comp_), err::NOT_A_TABLE);
    EXPECT_FALSE(comp_.is_open());
    write_file(comp_path_, {0x1A, 1, 2});
    EXPECT_EQ(companion_open(comp_path_, comp_), err::DB_READ);
    EXPECT_FALSE(comp_.is_open());
    EXPECT_EQ(companion_open(dir_.file("NONE.DBR"), comp_), err::CANNOT_OPEN);
    EXPECT_EQ(companion_close(comp_), err::CANNOT_OPEN);
}

TEST_F(CompanionTest, CommitStoresCountAndDateOnlyWhenChanged) {
    open_both();
    // Later than the creation date, so that a rewritten header can be told from an untouched one.
    clock_.set_jst(2025, 1, 2, 3, 4);
    ASSERT_EQ(companion_commit(comp_), err::OK);
    EXPECT_EQ(file_bytes(comp_path_)[1], 24);  // not dirty: untouched
    // A contact without text adds no entry but still raises the count, which is enough to make the
    // header dirty.
    add("JA1AAA", "");
    ASSERT_EQ(companion_commit(comp_), err::OK);
    auto b = file_bytes(comp_path_);
    EXPECT_EQ(b[1], 25);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 2);
    EXPECT_EQ(le_u32(b.data() + 4), 1u);
    EXPECT_FALSE(comp_.dirty);

    // After a pack the counts are brought together from the table's header image.
    qso_.header.record_count = 0;
    companion_take_count(comp_, qso_);
    EXPECT_EQ(comp_.entry_count(), 0u);
    // Only the count may be taken over; with another first byte the file could not be opened
    // again.
    EXPECT_EQ(comp_.image[0], 0x1A);
    EXPECT_TRUE(comp_.dirty);
    // The table still holds one record, so its count is put right before closing.
    qso_.header.record_count = 1;
    close_both();
}

TEST_F(CompanionTest, FailedRecordAppendPutsTheCompanionFileBack) {
    FaultVfs fault;
    fault.match = "TARNIK.DBS";
    // Must come before open_both, because the table has to be opened through the failing file
    // system for its writes to fail.
    platform::ScopedVfs scoped(fault);
    open_both();
    add("JA1AAA", "FIRST");
    const auto before = file_bytes(comp_path_);
    // The header image in memory is compared as well as the file, since a count raised there would
    // reach the disk at the next commit.
    const auto image = comp_.image;
    // Set only now, so that the first contact is stored and the failure hits the second.
    fault.writes_left = 0;
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, "JA2BBB");
    EXPECT_EQ(qso_append_contact(qso_, comp_, r, companion_build("SECOND", "", "")), err::DB_WRITE);
    EXPECT_EQ(r.ofs, 0u);
    EXPECT_EQ(comp_.image, image);
    EXPECT_EQ(qso_.record_count(), 1u);
    EXPECT_EQ(file_bytes(comp_path_), before);
    close_both();
}

// The new companion file holds no entries, so the old offsets would point past its end and have to
// become 0 in the records. The count is taken from the table, which still has its two contacts.
TEST_F(CompanionTest, RecreateEmptiesEveryOffset) {
    open_both();
    add("JA1AAA", "ONE");
    add("JA2BBB", "TWO");
    companion_close(comp_);
    platform::vfs().remove(comp_path_);
    ASSERT_EQ(companion_recreate(qso_, comp_path_, comp_), err::OK);
    EXPECT_EQ(comp_.entry_count(), 2u);
    EXPECT_EQ(ofs_of(1), 0u);
    EXPECT_EQ(ofs_of(2), 0u);
    close_both();
    EXPECT_EQ(file_bytes(comp_path_).size(), 256u);
}

// The log of the optimisation tests: entries with dead space between them.
class CompanionOptimiseTest : public CompanionTest {
protected:
    // Builds 40 contacts with a mix of QTH, remark, both and neither, then moves some entries. The
    // base SetUp must run first, since it creates the files opened here.
    void SetUp() override {
        CompanionTest::SetUp();
        open_both();
        for (int i = 0; i < 40; ++i) {
            char call[8], qth[32];
            std::snprintf(call, sizeof call, "JA%dX%02d", i % 10, i);
            std::snprintf(qth, sizeof qth, "QTH NUMBER %d", i);
            add(call, i % 3 == 0 ? "" : qth, i % 4 == 0 ? "REMARK" : "");
        }
        // Moved entries leave dead space.
        for (std::uint32_t n = 2; n <= 40; n += 5) {
            std::uint32_t o = ofs_of(n);
            // The text has 29 characters and is cut to 28. Records 7 and 22 had no text before, so
            // they gain an entry at the end without leaving dead space behind.
            ASSERT_EQ(companion_rewrite(comp_, companion_build("A MUCH LONGER QTH THAN BEFORE", "", ""), o), err::OK);
            std::uint8_t b[4];
            put_le_u32(b, o);
            // Without this the record would still point to the old entry. The position is one
            // higher than the index ofs_of uses for the same field.
            ASSERT_EQ(dbf_write_bytes(qso_, n, b, 1 + qso_ofs::OFS, 4), err::OK);
        }
        // Both headers are written now, so that tests which copy the files byte for byte start
        // from a complete state.
        ASSERT_EQ(dbf_commit(qso_), err::OK);
        ASSERT_EQ(companion_commit(comp_), err::OK);
        // Read after the moves, so these are the texts that optimising has to keep.
        for (std::uint32_t n = 1; n <= 40; ++n) texts_.push_back(texts_of(ofs_of(n)));
    }
    void expect_texts_unchanged() {
        for (std::uint32_t n = 1; n <= 40; ++n) EXPECT_EQ(texts_of(ofs_of(n)), texts_[n - 1]) << n;
    }
    std::vector<std::string> texts_;
};

TEST_F(CompanionOptimiseTest, RemovesDeadSpaceAndKeepsEveryText) {
    std::uint64_t before = 0;
    comp_.file.size(before);
    comp_.set_entry_count(7);  // counts that disagree are brought back together
    std::uint32_t calls = 0;
    ASSERT_EQ(companion_optimise(qso_, comp_, comp_path_,
                                 [&](std::uint32_t n, std::uint32_t total) {
                                     EXPECT_EQ(total, 40u);
                                     calls = n;
                                 }),
              err::OK);
    EXPECT_EQ(calls, 40u);
    ASSERT_TRUE(comp_.is_open());
    EXPECT_EQ(comp_.entry_count(), 40u);
    std::uint64_t after = 0;
    comp_.file.size(after);
    // Adds up the header and the entries that hold text. Being equal to the file size shows that
    // no dead byte is left, not merely that the file shrank.
    std::uint64_t live = 256;
    for (std::uint32_t n = 1; n <= 40; ++n) {
        CompanionEntry e;
        ASSERT_EQ(companion_read(comp_, ofs_of(n), e), err::OK);
        if (!e.empty()) live += e.size();
    }
    EXPECT_EQ(after, live);
    EXPECT_LT(after, before);
    expect_texts_unchanged();
    // Neither of the two work files may remain after success.
    EXPECT_FALSE(platform::vfs().exists(dir_.file("TARNIK.DB$")));
    EXPECT_FALSE(platform::vfs().exists(dir_.file("TARNIK.DBK")));
    close_both();
}

TEST_F(CompanionOptimiseTest, AFailureAtAnyStepLosesNothing) {
    const auto comp_before = file_bytes(comp_path_);
    const auto qso_before = file_bytes(qso_path_);
    // Each step breaks the work at a later stage. The match names the file whose writes fail after
    // the given number of good ones, and -1 leaves writing alone so that only the rename fails. In
    // the last step some records may already carry new offsets, which must be taken back together
    // with the file.
    struct Step {
        const char* what;
        const char* match;
        long writes_before_failure;
        bool fail_rename;
        ErrorCode code;
    } steps[] = {
        {"writing the new file", "TARNIK.DB$", 5, false, err::DB_WRITE},
        {"renaming", "", -1, true, err::WORK_IO},
        {"writing the new offsets", "TARNIK.DBS", 3, false, err::DB_WRITE},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        FaultVfs fault;
        fault.match = s.match;
        fault.writes_left = s.writes_before_failure;
        fault.fail_rename = s.fail_rename;
        {
            // The faults last only for this block; the table is closed inside it and opened again
            // outside, so the checks below read through the normal file system.
            platform::ScopedVfs scoped(fault);
            ASSERT_EQ(dbf_close(qso_), err::OK);  // opened again through the failing files
            ASSERT_EQ(dbf_open(qso_path_, qso_), err::OK);
            EXPECT_EQ(companion_optimise(qso_, comp_, comp_path_), s.code);
            ASSERT_EQ(dbf_close(qso_), err::OK);
        }
        ASSERT_EQ(dbf_open(qso_path_, qso_), err::OK);
        // comp_ is not reopened here: companion_optimise itself must leave it open and usable
        // after a failure.
        ASSERT_TRUE(comp_.is_open());
        expect_texts_unchanged();
        EXPECT_EQ(file_bytes(comp_path_), comp_before);
        EXPECT_FALSE(platform::vfs().exists(dir_.file("TARNIK.DB$")));
    }
    close_both();
    // The records' offsets are the old ones again (the header date may be today's).
    auto qso_after = file_bytes(qso_path_);
    ASSERT_EQ(qso_after.size(), qso_before.size());
    EXPECT_TRUE(std::equal(qso_before.begin() + 4, qso_before.end(), qso_after.begin() + 4));
}

TEST_F(CompanionOptimiseTest, NotEnoughRoomChangesNothing) {
    const auto comp_before = file_bytes(comp_path_);
    FaultVfs fault;
    std::uint64_t size = 0;
    comp_.file.size(size);
    // Room for a full copy and 8191 bytes more is still refused, so the limit lies above the bare
    // size of the file. The refusal has to come before the companion file is touched.
    fault.free_bytes = static_cast<std::int64_t>(size + 8191);
    platform::ScopedVfs scoped(fault);
    EXPECT_EQ(companion_optimise(qso_, comp_, comp_path_), err::NO_WORK_SPACE);
    EXPECT_EQ(file_bytes(comp_path_), comp_before);
    close_both();
}

}  // namespace
