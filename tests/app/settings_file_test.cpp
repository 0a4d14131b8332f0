/*
 * Tests how the settings table is loaded, created with defaults and stored back. Most tests build
 * a file in a temporary folder, load it into the fixture's Settings and compare the raw record
 * bytes as well as the values derived from them. The store tests then read the file again, so that
 * memory and disk are checked separately. Loading also hands the function-key strings to the field
 * editors, whose state outlives a Settings object, so the fixture resets both before and after
 * each test.
 */
#include "app/settings_load.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/field_editor.h"
#include "db/dbf_table.h"
#include "platform/file.h"
#include "support/pass_through_vfs.h"
#include "support/temp_dir.h"

using namespace tarnik;
namespace sf = tarnik::settings_field;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a comparison means
// something only if the file is known to exist.
std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A settings table holding these records (record 1 first) with the given record length.
void write_table(const std::string& path, const std::vector<SettingsRecord>& records,
                 std::uint8_t width = SETTINGS_DATA_LENGTH) {
    DbfTable t;
    ASSERT_EQ(dbf_create_open(path, DBF_VERSION_DBASE3, {{"SETTINGS", width}}, t), err::OK);
    std::vector<char> data(width, ' ');
    for (const SettingsRecord& r : records) {
        // The smaller of the two lengths keeps a narrow table from overrunning its buffer: at
        // width 100 only the first 100 bytes of a record are written.
        std::memcpy(data.data(), r.data(), std::min<std::size_t>(width, r.size()));
        ASSERT_EQ(dbf_append(t, data.data()), err::OK);
    }
    ASSERT_EQ(dbf_close(t), err::OK);
}

// Opens the table afresh, so the count comes from the disk and not from anything a load left in
// memory.
std::uint32_t record_count(const std::string& path) {
    DbfTable t;
    EXPECT_EQ(dbf_open(path, t, DbfAccess::ReadOnly), err::OK);
    const std::uint32_t n = t.record_count();
    dbf_close(t);
    return n;
}

// The field is made exactly as long as the text, so the bytes after it stay as they were. Offsets
// count from 1: function-key text n starts at 1 + 15 * (n - 1), which gives 1, 16 and 31.
void set_text_at(SettingsRecord& r, std::size_t offset, std::string_view text) {
    set_field_text(r, {offset, text.size()}, text);
}

// Reads of the settings file past its header fail, after scribbling over the caller's buffer
// as a short read may.
class FailingReadsVfs final : public tarnik::testing::PassThroughVfs {
public:
    // Copied into each handle when it is wrapped, so it must be set before the file is opened; a
    // later change does not reach open handles. Left at 0, every read of at least one byte fails.
    std::uint64_t fail_from = 0;

private:
    class Handle final : public tarnik::testing::PassThroughHandle {
    public:
        Handle(std::unique_ptr<platform::FileHandle> in, std::uint64_t from)
            : PassThroughHandle(std::move(in)), from_(from) {}
        platform::IoStatus read_at(std::uint64_t off, void* buf, std::size_t len) override {
            // A read may end exactly at the limit, but one that crosses it fails as a whole. With
            // the limit at 65, 32 bytes from 32 pass and 32 bytes from 34 fail.
            if (off + len <= from_) return PassThroughHandle::read_at(off, buf, len);
            std::memset(buf, 'G', len);
            // The error comes with a count of half the length, so a caller that looked at the
            // count alone would accept the scribbled bytes.
            return {EIO, len / 2};
        }

    private:
        std::uint64_t from_;
    };
    std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) override {
        return std::make_unique<Handle>(std::move(inner), fail_from);
    }
};

class SettingsFileTest : public ::testing::Test {
protected:
    // The settings the test loads and the screens edit, as the run's context holds them.
    Settings loaded_;
    Settings& settings() { return loaded_; }
    void reset_settings() { loaded_ = Settings{}; }

    SettingsFileTest() {
        reset_settings();
        reset_field_editor_state();
    }
    ~SettingsFileTest() override {
        reset_settings();
        reset_field_editor_state();
    }
    TempDir dir;
    // Initialised from dir, which therefore has to stay declared above it.
    std::string path = dir.file("TARNIK.SET");
};

}  // namespace

TEST_F(SettingsFileTest, ShortFileIsPaddedToThirtyOneRecordsAndReadsAsBlanks) {
    write_table(path, std::vector<SettingsRecord>(12, blank_settings_record()));
    ASSERT_EQ(settings_load(settings(), path), err::OK);
    EXPECT_EQ(record_count(path), 31u);

    const Settings& s = settings();
    EXPECT_EQ(s.printer_type, 0);  // a blank printer type is the FM series
    EXPECT_EQ(field_byte(s.main, sf::PRINTER_TYPE), '0');
    EXPECT_FALSE(s.utc());
    EXPECT_FALSE(s.qsl_by_definition());
    EXPECT_FALSE(s.write_at_exit());
    // A blank is no drive letter, so both drives fall back to A.
    EXPECT_EQ(s.work_drive, 'A');
    EXPECT_EQ(s.output_drive, 'A');
    EXPECT_EQ(s.my_call(), std::string(18, ' '));
    EXPECT_EQ(s.remarks1_default(), std::string(54, ' '));
    EXPECT_EQ(s.log_list_definition, "");
    // String 0 is filled although the records are blank, so it does not come from the file. A text
    // without a semicolon, such as the blank text 3, keeps all its 15 columns.
    EXPECT_EQ(s.function_key_strings[0], "Kolvo TARNIK");
    EXPECT_EQ(s.function_key_strings[3], std::string(15, ' '));
}

TEST_F(SettingsFileTest, RefusesAMissingFileAndAnotherRecordLength) {
    EXPECT_EQ(settings_load(settings(), path), err::CANNOT_OPEN);
    write_table(path, std::vector<SettingsRecord>(31, blank_settings_record()), 100);
    EXPECT_EQ(settings_load(settings(), path), err::NOT_A_TABLE);
    // Refusing the table must leave it as it was, with no records appended.
    EXPECT_EQ(record_count(path), 31u);
}

TEST_F(SettingsFileTest, ReadsEveryRecordAndDerivesItsValues) {
    std::vector<SettingsRecord> recs(31, blank_settings_record());
    SettingsRecord& main = recs[0];
    set_field_text(main, sf::MY_CALL, "JA1ZZZ");
    set_field_text(main, sf::MAIN_BAND, "14");
    set_field_text(main, sf::DEFAULT_MODE, "CW");
    set_field_text(main, sf::LEFT_MARGIN, " 5");
    set_field_text(main, sf::PRINT_LINES, "55");
    set_field_text(main, sf::LOG_LIST_DEFINITION, "LIST");
    field_byte(main, sf::PRINTER_TYPE) = '1';
    field_byte(main, sf::TIME_ZONE) = '*';
    field_byte(main, sf::FEP_FIELDS) = FEP_NAME | FEP_QTH;
    SettingsRecord& keys = recs[1];
    // Loading cuts a text at its first semicolon, so this one becomes "CQ". Text 3 has no
    // semicolon and keeps its padding: 9 characters and 6 blanks.
    set_text_at(keys, 1, "CQ;calling");       // text 1
    set_text_at(keys, 16, "TNX FER QSO;73");  // text 2
    set_text_at(keys, 31, "de JA1ZZZ");       // text 3
    field_byte(keys, sf::WORK_DRIVE) = '!';
    field_byte(keys, sf::OUTPUT_DRIVE) = 'D';
    // The item bits take two bytes, the low one first. 0x05 sets bits 0 and 2, and 0x40 in the
    // next byte sets bit 14, together 0x4005. Since offsets count from 1, indexing the record with
    // the plain offset reaches the second byte.
    field_byte(keys, sf::EDIT_ITEMS) = static_cast<char>(0x05);  // DATE and HIS
    keys[sf::EDIT_ITEMS.offset] = static_cast<char>(0x40);       // RCV (bit 14)
    set_field_text(recs[2], sf::QSL_DEFINITION, "STD");
    set_field_text(recs[29], sf::REMARKS1_DEFAULT, "via JARL");
    write_table(path, recs);

    ASSERT_EQ(settings_load(settings(), path), err::OK);
    const Settings& s = settings();
    EXPECT_EQ(s.my_call(), "JA1ZZZ" + std::string(12, ' '));
    EXPECT_EQ(s.main_band(), "14  ");
    EXPECT_EQ(s.default_mode(), "CW ");
    EXPECT_EQ(s.left_margin, 5);
    EXPECT_EQ(s.print_lines(), 55);
    EXPECT_EQ(s.printer_type, 1);
    EXPECT_TRUE(s.utc());
    EXPECT_EQ(s.fep_fields(), FEP_NAME | FEP_QTH);
    EXPECT_EQ(s.log_list_definition, "LIST");
    EXPECT_EQ(s.qsl_definition, "STD");
    EXPECT_EQ(s.remarks1_default(), "via JARL" + std::string(46, ' '));

    EXPECT_EQ(s.function_key_strings[1], "CQ");
    EXPECT_EQ(s.function_key_strings[2], "TNX FER QSO");
    EXPECT_EQ(s.function_key_strings[3], "de JA1ZZZ      ");
    EXPECT_EQ(field_editor_state().function_key_strings[1], "CQ");  // handed to the editors
    EXPECT_EQ(field_editor_state().function_key_strings[0], "Kolvo TARNIK");

    EXPECT_EQ(s.work_drive, 'A');  // "!" is no drive letter
    EXPECT_EQ(s.output_drive, 'D');
    EXPECT_EQ(field_byte(s.keys, sf::WORK_DRIVE), '!');  // the stored byte stays as it was
    EXPECT_EQ(s.edit_items(), 0x4005);
    // One character per item, a star where its bit is set: positions 0, 2 and 14 of 15.
    EXPECT_EQ(std::string(s.edit_item_flags.begin(), s.edit_item_flags.end()), "* *           *");
}

TEST_F(SettingsFileTest, ChoiceBytesAndExportWidthsAreKeptInTheirRanges) {
    struct Case {
        char printer, toggle;
        char printer_after, toggle_after;
    };
    // Bytes outside the range go to its nearer end and are compared as unsigned. Thus '!' lies
    // below '0' and becomes '0', while 0xFF becomes '2' and 0x81 becomes '*'; as signed values
    // those last two would fall to the lower end instead.
    const Case cases[] = {
        {'0', ' ', '0', ' '},  {'2', '*', '2', '*'},       {'!', 'X', '0', '*'},
        {'7', '\0', '2', ' '}, {'\xFF', '\x1B', '2', ' '}, {' ', '\x81', '0', '*'},
    };
    for (const Case& c : cases) {
        std::vector<SettingsRecord> recs(31, blank_settings_record());
        SettingsRecord& main = recs[0];
        field_byte(main, sf::PRINTER_TYPE) = c.printer;
        for (SettingsField f : {sf::QSL_PRINT_STYLE, sf::TIME_ZONE, sf::BACKUP_ON_EXIT, sf::QSO_WRITE_TIMING})
            field_byte(main, f) = c.toggle;
        // Widths are single binary bytes, not digits. 200 has to be read as unsigned to be cut to
        // the item's limit; as a signed char it would be -56.
        for (int i = 0; i < static_cast<int>(EXPORT_ITEM_COUNT); ++i)
            main[sf::EXPORT_WIDTHS.offset - 1 + static_cast<std::size_t>(i)] = static_cast<char>(i == 0   ? 8
                                                                                                 : i == 1 ? 2
                                                                                                          : 200);
        write_table(path, recs);
        ASSERT_EQ(settings_load(settings(), path), err::OK);

        const Settings& s = settings();
        EXPECT_EQ(field_byte(s.main, sf::PRINTER_TYPE), c.printer_after) << int(c.printer);
        EXPECT_EQ(s.printer_type, c.printer_after - '0');
        for (SettingsField f : {sf::QSL_PRINT_STYLE, sf::TIME_ZONE, sf::BACKUP_ON_EXIT, sf::QSO_WRITE_TIMING})
            EXPECT_EQ(field_byte(s.main, f), c.toggle_after) << int(c.toggle);
        EXPECT_EQ(s.export_width(0), 7);  // CALL is at most 7 wide
        EXPECT_EQ(s.export_width(1), 2);  // within its range: kept
        for (int i = 2; i < static_cast<int>(EXPORT_ITEM_COUNT); ++i)
            EXPECT_EQ(s.export_width(i), EXPORT_WIDTH_LIMITS[static_cast<std::size_t>(i)]);
    }
}

TEST_F(SettingsFileTest, RecordsThatCannotBeReadStayBlankNeverGarbage) {
    std::vector<SettingsRecord> recs = default_settings_records();
    // The file holds real defaults, so the blanks expected below can only mean that no record data
    // got through.
    write_table(path, recs);
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t, DbfAccess::ReadOnly), err::OK);
    FailingReadsVfs vfs;
    // Setting the limit at the end of the header lets the table open normally while reads of its
    // records fail. The length is taken before the failing file system is installed.
    vfs.fail_from = t.header.header_length;
    dbf_close(t);

    platform::ScopedVfs scoped(vfs);
    // Unreadable records do not make the load fail; the caller gets OK and blank settings.
    ASSERT_EQ(settings_load(settings(), path), err::OK);
    const Settings& s = settings();
    for (const SettingsRecord* r : {&s.main, &s.keys, &s.area, &s.backup, &s.remarks})
        for (char c : *r) ASSERT_NE(c, 'G');
    EXPECT_EQ(s.main_band(), "    ");
    EXPECT_EQ(s.function_key_strings[1], std::string(15, ' '));
    EXPECT_EQ(s.remarks2_default(), std::string(54, ' '));

    char buf[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    // A failed read must leave the caller's buffer untouched, even though the failing handle
    // overwrites the buffer it is given.
    EXPECT_FALSE(settings().read_bytes(1, 1, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, 6), "abcdef");
}

TEST_F(SettingsFileTest, DefaultFileSuitsANewStationAndNeverReplacesOne) {
    ASSERT_EQ(settings_create_default(path), err::OK);
    EXPECT_EQ(record_count(path), 31u);
    // No file with this suffix may be left beside the finished settings file.
    EXPECT_FALSE(platform::posix_vfs().exists(path + ".new"));
    ASSERT_EQ(settings_load(settings(), path), err::OK);
    const Settings& s = settings();
    EXPECT_EQ(s.main_band(), "7   ");
    EXPECT_EQ(s.default_mode(), "SSB");
    EXPECT_EQ(s.default_rst(), "59 ");
    EXPECT_FALSE(s.utc());
    EXPECT_EQ(s.printer_type, 2);
    EXPECT_EQ(s.print_lines(), 60);
    EXPECT_EQ(s.work_drive, 'C');
    EXPECT_EQ(s.output_drive, 'C');
    // Bits 0 to 14 set: all 15 edit items are on.
    EXPECT_EQ(s.edit_items(), 0x7FFF);
    // The function-key texts insert their words only, never 15 columns of blanks.
    EXPECT_EQ(s.function_key_strings[1], "TNX QSO");
    EXPECT_EQ(s.function_key_strings[4], "73");
    EXPECT_EQ(s.function_key_strings[9], "");
    for (int i = 0; i < static_cast<int>(EXPORT_ITEM_COUNT); ++i)
        EXPECT_EQ(s.export_width(i), EXPORT_WIDTH_LIMITS[static_cast<std::size_t>(i)]);

    const std::vector<char> before = file_bytes(path);
    // An existing file is an error here, and the byte comparison after it proves that nothing was
    // truncated or rewritten.
    EXPECT_EQ(settings_create_default(path), err::CANNOT_OPEN);
    EXPECT_EQ(file_bytes(path), before);
}

TEST_F(SettingsFileTest, StoreRewritesOnlyItsAreaAndReportsAFileItCannotOpen) {
    ASSERT_EQ(settings_create_default(path), err::OK);
    ASSERT_EQ(settings_load(settings(), path), err::OK);
    const std::vector<char> before = file_bytes(path);

    ASSERT_EQ(settings().store_bytes(SETTINGS_MAIN_RECORD, sf::LAST_COUNTED_RECORD.offset, "1234  ", 6), err::OK);
    std::vector<char> after = file_bytes(path);
    ASSERT_EQ(after.size(), before.size());
    DbfTable t;
    ASSERT_EQ(dbf_open(path, t, DbfAccess::ReadOnly), err::OK);
    // The extra byte skips the deletion flag that starts each dBASE record, so this is the file
    // position of settings offset 1.
    const std::size_t at = t.header.record_offset(1) + 1;
    dbf_close(t);
    std::size_t changed = 0;
    // Every difference outside the six stored bytes is an error, apart from the header date, which
    // a write may renew.
    for (std::size_t i = 4; i < after.size(); ++i)  // bytes 1-3: the update date
        if (after[i] != before[i]) {
            ++changed;
            EXPECT_TRUE(i >= at && i < at + 6) << i;
        }
    EXPECT_EQ(changed, 3u);  // "1" stays, "234" is new
    char back[6];
    ASSERT_TRUE(settings().read_bytes(1, 1, back, 6));
    EXPECT_EQ(std::string(back, 6), "1234  ");

    EXPECT_EQ(settings_store(dir.file("NONE.SET"), {{1, 1, "x", 1}}), err::CANNOT_OPEN);
}

// The last counted record only moves back, and the memory and the file agree afterwards.
TEST_F(SettingsFileTest, LastCountedRecordMovesBackOnlyAndReachesTheFile) {
    struct Case {
        const char* stored;
        std::uint32_t n;
        bool lowered;
        const char* after;
    };
    const Case cases[] = {
        {"500   ", 120, true, "120   "},   // above n: back to n
        {"120   ", 120, true, "120   "},   // at n: stays at n (a confirmation pass starts there)
        {"100   ", 120, false, "100   "},  // below n: the QSOs after it are counted anyway
        {"      ", 120, false, "      "},  // nothing counted yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Creation refuses an existing file, so each round depends on the removal at the end of
        // the loop.
        ASSERT_EQ(settings_create_default(path), err::OK);
        ASSERT_EQ(settings_load(settings(), path), err::OK);
        ASSERT_EQ(settings().store_last_counted_record(c.stored), err::OK);
        // Equality counts as lowered: 120 stored with n = 120 returns true although the text stays
        // the same.
        EXPECT_EQ(settings().lower_last_counted_record(c.n), c.lowered);
        EXPECT_EQ(field_text(settings().main, sf::LAST_COUNTED_RECORD), c.after);
        char back[6];
        ASSERT_TRUE(settings().read_bytes(1, 1, back, 6));
        EXPECT_EQ(std::string(back, 6), c.after);
        std::remove(path.c_str());
    }
    // A file that cannot be written: the run keeps the number, the result says it was not stored.
    settings().path = dir.file("NONE.SET");
    // Memory takes the 500 despite the error. Otherwise the next call would find the blank field
    // of the last case and would not bring it down to 50.
    EXPECT_EQ(settings().store_last_counted_record("500"), err::CANNOT_OPEN);
    // False has two meanings: nothing needed lowering, or, as here, the lower number could not be
    // stored. Only the field in memory tells them apart.
    EXPECT_FALSE(settings().lower_last_counted_record(50));
    EXPECT_EQ(field_text(settings().main, sf::LAST_COUNTED_RECORD), "50    ");
}
