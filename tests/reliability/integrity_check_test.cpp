// The checker on a sound folder and on one damage of each kind it looks for: what it reports,
// which repair it names, and that it changes no byte of any file.
#include "harness_support.h"

#include "app/shell_escape_history.h"
#include "db/le_bytes.h"
#include "db/ndx_page.h"
#include "db/qso_record.h"
#include "db/settings_text_areas.h"
#include "qsl/qsl_texts.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnik::harness {
namespace {

using platform::FaultVfs;
using Image = FaultVfs::FileImage;

constexpr std::size_t QSOS = 62;  // DX0/DX1: leaves 1 and 2 full, root page 3

std::uint8_t* record(Image& img, std::uint32_t n) {
    return img["/log/TARNIK.DBS"].data() + QSO_HEADER_LENGTH + (n - 1) * QSO_RECORD_LENGTH;
}
std::uint8_t* page(Image& img, const char* file, std::uint32_t p) { return img[file].data() + p * ndx::PAGE_SIZE; }

class IntegrityCheck : public ::testing::Test {
protected:
    // Each test gets a new log in a new in-memory file system. sound_ keeps its files as they
    // were, so a case can damage a copy and load it without touching the next case.
    void SetUp() override {
        make_log("/log", QSOS, 40, 3);
        sound_ = vfs_.image();
    }
    FaultVfs vfs_;
    platform::ScopedVfs scoped_{vfs_};
    Image sound_;
};

TEST_F(IntegrityCheck, ASoundFolderIsClean) {
    const CheckReport r = check_data_folder(log_paths());
    EXPECT_TRUE(r.clean()) << check_report_text(r);
    CheckLimits tiny;
    // Limits this small make the checker work in several passes: 62 records take four windows of
    // 16, the last with 14. A sound folder must be clean on that path too, so a window border may
    // not be taken for damage.
    tiny.entry_memory = 1;
    tiny.offset_window = 64;
    tiny.window = 16;
    EXPECT_TRUE(check_data_folder(log_paths(), tiny).clean());
    EXPECT_EQ(r.qso_records, QSOS);
    EXPECT_EQ(r.master_records, 40u);
    // Bit k of the mask asks for a rebuild of .DXk: 3 means DX0 and DX1, 16 means DX4.
    EXPECT_EQ(r.rebuild_mask, 0u);
}

// The band texts (records 5-18), the shell's command history (20-25) and the QSL comments
// (26-28) start at a record's deletion flag: text there is no damage; the flags of the other
// records still count.
TEST_F(IntegrityCheck, SettingsTextsOverDeletionFlagsAreNoDamage) {
    // The records stand on both sides of the borders between text and plain records, such as 4 and
    // 5, 18 to 20, 25 and 26, 28 and 29, so a range that is one off fails here.
    const struct {
        std::uint32_t record;
        bool warned;
    } cases[] = {{4, true},   {5, false},  {18, false}, {19, true}, {20, false},
                 {25, false}, {26, false}, {28, false}, {29, true}, {30, true}};
    for (const auto& c : cases) {
        Image img = sound_;
        auto& set = img["/log/TARNIK.SET"];
        // The header length is a little-endian 16-bit number at byte 8. Records are 140 bytes long
        // and count from 1, so the flag of record 5 is at header + 560.
        const std::size_t header = set[8] | (set[9] << 8);
        set[header + (c.record - 1) * 140] = 'T';
        vfs_.load(img);
        const CheckReport r = check_data_folder(log_paths());
        EXPECT_EQ(r.clean(), !c.warned) << c.record << ": " << check_report_text(r);
    }

    // Written as the system writes them: QSL band texts and comments, a command history.
    vfs_.load(sound_);
    BandTextTable bands;
    bands.entry[0].lines[0] = "FT-991AM 100W";
    const std::string band_bytes = band_texts_to_bytes(bands);
    std::string comments(QSL_COMMENTS_SIZE, ' ');
    // Twelve characters replace twelve blanks, so the string keeps the full QSL_COMMENTS_SIZE that
    // is stored below.
    comments.replace(0, 12, "Tnx fer QSO!");
    ASSERT_EQ(settings_store("/log/TARNIK.SET", {{SETTINGS_BAND_TEXTS.record, 0, band_bytes.data(), band_bytes.size()},
                                                 {SETTINGS_QSL_COMMENTS.record, 0, comments.data(), comments.size()}}),
              err::OK);
    StoredHistory history = read_command_history("/log/TARNIK.SET");
    ASSERT_TRUE(history.readable);
    history.lines[0].replace(0, 5, "ls -l");
    ASSERT_EQ(write_command_history("/log/TARNIK.SET", history.header, history.lines), err::OK);
    const CheckReport r = check_data_folder(log_paths());
    EXPECT_TRUE(r.clean()) << check_report_text(r);
}

TEST_F(IntegrityCheck, EachDamageIsFoundAndNamesItsRepair) {
    struct Case {
        const char* name;
        std::function<void(Image&)> damage;
        const char* finding;  // part of the text of one finding
        CheckSeverity severity;
        // A case that names no repair expects none: these values are compared exactly, so an
        // unwanted repair fails a case as surely as a missing one.
        bool qso_count_repair = false;
        bool companion_count_repair = false;
        unsigned rebuild_mask = 0;
    } cases[] = {
        {"count above the records on file", [](Image& i) { i["/log/TARNIK.DBS"][4] += 1; },
         "header counts 63 records, the file holds 62 whole records", CheckSeverity::Error, true, true, 3},
        {"records appended but not counted",
         [](Image& i) {
             // The header's count stays 62, so the companion count and the indexes still fit it
             // and the QSO count is the one repair expected. In the case above the count itself
             // goes to 63, and they no longer match it.
             auto& t = i["/log/TARNIK.DBS"];
             t.pop_back();
             t.insert(t.end(), record(i, 1), record(i, 1) + 2 * QSO_RECORD_LENGTH);
         },
         "header counts 62 records, the file holds 64", CheckSeverity::Error, true},
        {"a torn record at the end",
         [](Image& i) {
             // The blank takes the place of the end-of-file byte and starts a 63rd record, and J
             // is its second byte, so 2 bytes lie behind the 62 whole records.
             auto& t = i["/log/TARNIK.DBS"];
             t.back() = ' ';
             t.push_back('J');
         },
         "the file holds 62 whole records and 2 bytes more", CheckSeverity::Error, true},
        {"no end-of-file byte", [](Image& i) { i["/log/TARNIK.DBS"].pop_back(); }, "no end-of-file byte",
         CheckSeverity::Warning},
        {"unknown version", [](Image& i) { i["/log/TARNIK.DBS"][0] = 0x05; }, "version byte 0x05",
         CheckSeverity::Error},
        {"odd deletion flag", [](Image& i) { record(i, 9)[0] = 'X'; }, "deletion flag other than blank",
         CheckSeverity::Warning},
        {"companion count", [](Image& i) { i["/log/TARNIK.DBR"][4] += 2; }, "entry count 64, the QSO table counts 62",
         CheckSeverity::Error, false, true},
        {"offset inside the companion header", [](Image& i) { put_le_u32(record(i, 4) + 1 + qso_ofs::OFS, 100); },
         "record 4: OFS 100 lies inside the header", CheckSeverity::Error},
        {"offset with bit 31 set", [](Image& i) { put_le_u32(record(i, 4) + 1 + qso_ofs::OFS, 0x80000100u); },
         "record 4: OFS 2147483904 has bit 31 set", CheckSeverity::Error},
        {"a companion file that lost its tail",
         [](Image& i) { i["/log/TARNIK.DBR"].resize(i["/log/TARNIK.DBR"].size() - 40); }, "past the end",
         CheckSeverity::Error},
        {"offset past the end", [](Image& i) { put_le_u32(record(i, 4) + 1 + qso_ofs::OFS, 1u << 20); },
         "record 4: OFS 1048576 lies past the end", CheckSeverity::Error},
        {"shared entry",
         [](Image& i) {
             // Offset 0 leads to no entry, so the search goes on to the first record with another
             // offset. Record 62 is then given the same one, and the finding names record 62, the
             // later of the two.
             std::uint32_t o = 0;
             for (std::uint32_t n = 1; n <= QSOS && o == 0; ++n) o = le_u32(record(i, n) + 1 + qso_ofs::OFS);
             put_le_u32(record(i, QSOS) + 1 + qso_ofs::OFS, o);
         },
         "record 62: shares the entry", CheckSeverity::Error},
        {"damaged entry lengths",
         [](Image& i) {
             std::uint32_t n = 1, o = 0;
             for (; n <= QSOS && o == 0; ++n) o = le_u32(record(i, n) + 1 + qso_ofs::OFS);
             // The byte at the offset is a length within the entry; 200 is above the largest limit
             // in the finding, 54.
             i["/log/TARNIK.DBR"][o] = 200;
         },
         "beyond 28/54/54", CheckSeverity::Error},
        {"a key that no longer matches its record", [](Image& i) { record(i, 20)[1] = '#'; },
         "the key of record 20 differs from its entry", CheckSeverity::Error, false, false, 1},
        {"one record held twice, another not at all",
         [](Image& i) {
             std::uint8_t* leaf = page(i, "/log/TARNIK.DX0", 1);
             const std::size_t e = le_u16(i["/log/TARNIK.DX0"].data() + 18);
             ndx::set_recno(leaf, 1, e, ndx::recno(leaf, 0, e));
         },
         "has more than one entry", CheckSeverity::Error, false, false, 1},
        {"an entry naming a record past the end",
         [](Image& i) {
             std::uint8_t* leaf = page(i, "/log/TARNIK.DX1", 2);
             // 62 + 5 = 67 is the number the finding names. The damage is in DX1 alone, hence mask
             // 2.
             ndx::set_recno(leaf, 2, le_u16(i["/log/TARNIK.DX1"].data() + 18), QSOS + 5);
         },
         "an entry names record 67, the table has 62", CheckSeverity::Error, false, false, 2},
        {"an entry out of key order", [](Image& i) { page(i, "/log/TARNIK.DX1", 1)[12] = 0xFF; }, "out of key order",
         CheckSeverity::Error, false, false, 2},
        {"a separator that is not the largest key below it", [](Image& i) { page(i, "/log/TARNIK.DX0", 3)[12] = 0x20; },
         "separator 0 is not the largest key", CheckSeverity::Error, false, false, 1},
        {"pages beyond the header's count",
         [](Image& i) { i["/log/TARNIK.DX1"].resize(i["/log/TARNIK.DX1"].size() + ndx::PAGE_SIZE); },
         "pages beyond the header's count", CheckSeverity::Warning},
        {"a page with too many entries", [](Image& i) { page(i, "/log/TARNIK.DX2", 1)[0] = 200; }, "holds 200 entries",
         CheckSeverity::Error, false, false, 4},
        {"a loop of child pages", [](Image& i) { put_le_u32(page(i, "/log/TARNIK.DX0", 3) + 4, 3); },
         "page 3 is reached twice", CheckSeverity::Error, false, false, 1},
        {"an index of another expression", [](Image& i) { page(i, "/log/TARNIK.DX3", 0)[24] = 'X'; }, "key expression",
         CheckSeverity::Error, false, false, 8},
        {"a missing index", [](Image& i) { i.erase("/log/TARNIK.DX4"); }, "missing", CheckSeverity::Error, false, false,
         16},
        {"an interrupted optimisation",
         [](Image& i) {
             i["/log/TARNIK.DBJ"] = {1, 2, 3};
         },
         "was interrupted", CheckSeverity::Error},
        {"a master file of another record length",
         [](Image& i) {
             auto& m = i["/log/TARNIK.MST"];
             // Byte 10 is the low byte of the record length in a dBase header. The mask stays 0:
             // no rebuild of the master's indexes is asked for while the table itself does not
             // fit.
             m[10] += 1;
         },
         "record length", CheckSeverity::Error},
    };
    // The limits in force, and limits so small that every index takes a walk per window of 16
    // records and the companion file a pass per 64 offsets.
    CheckLimits tiny;
    tiny.entry_memory = 1;
    tiny.offset_window = 64;
    tiny.window = 16;
    // The same findings and repairs are wanted under both limits, so the checker's work in small
    // windows must give what its ordinary run gives.
    for (const CheckLimits& limits : {CheckLimits{}, tiny})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (limits.window == tiny.window ? " (tiny limits)" : ""));
            Image img = sound_;
            c.damage(img);
            vfs_.load(img);
            const CheckReport r = check_data_folder(log_paths(), limits);
            bool found = false;
            // Text and severity must meet in one finding. Others may stand beside it, as one
            // damage can show in several places.
            for (const CheckFinding& f : r.findings)
                found |= f.what.find(c.finding) != std::string::npos && f.severity == c.severity;
            EXPECT_TRUE(found) << check_report_text(r);
            EXPECT_EQ(r.qso_count_repair, c.qso_count_repair);
            EXPECT_EQ(r.companion_count_repair, c.companion_count_repair);
            // Derived from the finding's text and not from a field of its own: a case whose text
            // says "past the end" expects the companion tail repair. A new case that used these
            // words for another damage would fail here; the index entry beyond the table is worded
            // without them.
            EXPECT_EQ(r.companion_tail_repair, std::string(c.finding).find("past the end") != std::string::npos);
            EXPECT_EQ(r.rebuild_mask, c.rebuild_mask) << check_report_text(r);
            // The Vfs must still hold the loaded image byte for byte: the checker names repairs
            // and does not carry them out.
            EXPECT_EQ(vfs_.image(), img) << "the checker changed a file";
        }
}

TEST_F(IntegrityCheck, StartUpRepairsMakeADamagedFolderCleanAgain) {
    // A crash after appends that were never committed, with the indexes behind: the count
    // repair, the forced companion count and the rebuilds leave nothing to report.
    Image img = sound_;
    auto& t = img["/log/TARNIK.DBS"];
    t.pop_back();
    t.insert(t.end(), record(img, 5), record(img, 5) + QSO_RECORD_LENGTH);
    // One blank is less than a record, so the file holds 63 whole records and 1 byte while the
    // header still counts 62.
    t.push_back(' ');  // and a torn start of one more
    vfs_.load(img);
    CheckReport r = check_data_folder(log_paths());
    EXPECT_TRUE(r.qso_count_repair);
    r = start_up_repair(log_paths());
    EXPECT_TRUE(r.clean()) << check_report_text(r);
    // The whole appended record is kept and counted, which makes 63; the torn byte adds no record.
    EXPECT_EQ(r.qso_records, QSOS + 1);
}

TEST(CheckPaths, AFolderOrAStemNamesTheSameFiles) {
    FaultVfs vfs;
    // This file system is empty, so the paths must come from the name alone: an ending is
    // replaced, and a bare stem is extended.
    platform::ScopedVfs scoped(vfs);
    EXPECT_EQ(check_paths_of("/data/TARNIK.DBS").companion, "/data/TARNIK.DBR");
    EXPECT_EQ(check_paths_of("/data/MYLOG").index[4], "/data/MYLOG.DX4");
    EXPECT_EQ(check_paths_of("/data/MYLOG.DBS").master, "/data/MYLOG.MST");
}

}  // namespace
}  // namespace tarnik::harness
