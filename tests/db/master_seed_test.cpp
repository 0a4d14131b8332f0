// The master file that comes with the system: the data, the file written from them and its
// indexes, and the look-ups the code windows and the DX prefix check make on it.
#include "db/master_lookup.h"
#include "db/master_seed.h"

#include "db/dbf_table.h"
#include "db/dbf_test_support.h"
#include "db/ndx_file.h"
#include "platform/file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

// The sum of the four kinds counted below: 1443 + 891 + 622 + 207. The Python check repeats this
// number, so a change to the data file has to be carried into both places.
constexpr std::uint32_t SEED_COUNT = 3163;

// The arrays are fixed-width and blank-padded without a closing zero, so the length must come from
// N.
template <std::size_t N>
std::string text(const std::array<char, N>& a) {
    return std::string(a.data(), N);
}
// Counts bytes, not characters: a name of three Shift-JIS kanji takes 6 bytes and gets 28 blanks
// to reach 34. A longer string would be cut to n.
std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A failed read is recorded as a test failure but still returns, so callers check the size before
// they index into the result.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(platform::read_whole_file(path, bytes), 0) << path;
    return bytes;
}

// The top byte is widened to 32 bits before the shift; as a plain int, a value of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

const char TSV_HEAD[] = "code\tflg\thed\teria\tname\tadif_dxcc\tprefixes\n";

// One master file for the whole suite: written once, then opened by the tests that read it.
class SeededMaster : public ::testing::Test {
protected:
    // The outcome is kept in result_ and asserted in SetUp, so a failed creation is reported by
    // the tests that depend on it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        paths_ = seed_master_paths(dir_->file("TARNIK"));
        result_ = create_seed_master(paths_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(result_, err::OK);
        ASSERT_EQ(dbf_open(paths_.master, table_, DbfAccess::ReadOnly), err::OK);
        // The position in paths_.indexes fixes the key: 0 is CODE, 1 is FLG+CODE and 2 is
        // FLG+HED+ERIA. Mixing them up would make the look-ups search with the wrong key.
        ASSERT_EQ(ndx_open(paths_.indexes[0], code_), err::OK);
        ASSERT_EQ(ndx_open(paths_.indexes[1], flg_code_), err::OK);
        ASSERT_EQ(ndx_open(paths_.indexes[2], flg_hed_eria_), err::OK);
        // Assembled last, when the table and its three indexes are open.
        files_ = std::make_unique<MasterFiles>(MasterFiles{table_, code_, flg_code_, flg_hed_eria_});
    }
    void TearDown() override {
        ndx_close(code_);
        ndx_close(flg_code_);
        ndx_close(flg_hed_eria_);
        // TearDown also runs when an ASSERT in SetUp has stopped it early, so the table may not be
        // open here.
        if (table_.is_open()) dbf_close(table_);
    }
    MasterFiles& m() { return *files_; }

    // The static members are shared by the whole suite, while the table and index objects below
    // belong to a single test and are opened anew for it.
    static TempDir* dir_;
    static SeedMasterPaths paths_;
    static ErrorCode result_;
    DbfTable table_;
    IndexFile code_, flg_code_, flg_hed_eria_;
    std::unique_ptr<MasterFiles> files_;
};
TempDir* SeededMaster::dir_ = nullptr;
SeedMasterPaths SeededMaster::paths_;
ErrorCode SeededMaster::result_ = 0;

}  // namespace

// ---- the data -------------------------------------------------------------------------------

TEST(MasterSeedData, CompiledInDataIsTheDataFile) {
    const auto bytes = read_file(std::string(TARNIK_SOURCE_DIR) + "/data/master/master-codes.tsv");
    const std::string_view embedded = embedded_master_tsv();
    // Must stop the test on a difference, because memcmp reads bytes.size() bytes from both sides.
    ASSERT_EQ(embedded.size(), bytes.size());
    EXPECT_EQ(std::memcmp(embedded.data(), bytes.data(), bytes.size()), 0);
}

TEST(MasterSeedData, ParsesEveryEntryInCodeOrderWithItsKindAndShiftJisTexts) {
    std::vector<MasterSeedEntry> entries;
    std::string error;
    ASSERT_TRUE(parse_master_tsv(embedded_master_tsv(), entries, error)) << error;
    ASSERT_EQ(entries.size(), SEED_COUNT);
    std::map<char, int> kinds;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ++kinds[entries[i].flg];
        if (i > 0) {
            // Strictly ascending order also rules out two entries with the same code.
            EXPECT_LT(text(entries[i - 1].code), text(entries[i].code));
        }
        // The kind column is redundant with the shape of the code: "0101" has four digits and so
        // must carry '4'.
        EXPECT_EQ(code_kind(entries[i].code.data()), entries[i].flg - '0') << text(entries[i].code);
    }
    EXPECT_EQ(kinds['3'], 1443);
    EXPECT_EQ(kinds['4'], 891);
    EXPECT_EQ(kinds['5'], 622);
    EXPECT_EQ(kinds['6'], 207);

    // Searches by the blank-padded 6-character code. On a miss it records a failure and returns a
    // default entry, so the remaining checks still run.
    auto find = [&](const char* code) {
        for (const auto& e : entries)
            if (text(e.code) == padded(code, 6)) return e;
        ADD_FAILURE() << code;
        return MasterSeedEntry{};
    };
    // Narrow literals are Shift-JIS in this program, as the names in the file must be.
    const MasterSeedEntry sapporo = find("0101");
    EXPECT_EQ(text(sapporo.qth), padded("札幌市", 34));
    // Half-width katakana take one byte each in Shift-JIS, which is why two of them fit the 2-byte
    // field.
    EXPECT_EQ(text(sapporo.hed), "ｻｯ");
    EXPECT_EQ(sapporo.eria, '8');
    EXPECT_EQ(text(sapporo.dxcc), "      ");
    const MasterSeedEntry usa = find("724A");
    EXPECT_EQ(text(usa.qth), padded("United States", 34));
    // A one-letter prefix is padded in the 2-byte hed, and the blank eria follows: "K" + blank +
    // blank.
    EXPECT_EQ(text(usa.hed) + usa.eria, "K  ");
    EXPECT_EQ(text(usa.dxcc), "291   ");
    EXPECT_EQ(text(find("100101").qth), padded("千代田区", 34));
}

TEST(MasterSeedData, RefusesMalformedLinesWithTheirLineNumber) {
    struct Case {
        const char8_t* line;
        // A part of the expected message, which keeps a line from passing the test by being
        // refused for another reason.
        const char* why;
    };
    // Each line departs from an otherwise acceptable entry. The hed cases are 1 and 4 bytes long
    // where 2 are needed, the long name has 35 digits, and the second case without a Shift-JIS
    // form ends in the middle of a UTF-8 character.
    const Case cases[] = {
        {u8"0101\t4\tｻｯ\t8\t札幌市\t", "7 tab-separated columns"},
        {u8"0101\t4\tｻｯ\t8\t札幌市\t\t\textra", "7 tab-separated columns"},
        {u8"01x1\t4\tｻｯ\t8\t札幌市\t\t", "bad code"},
        {u8"500a  \t3\tVE\t \tCanada\t1\t", "bad code"},
        {u8"0101\t5\tｻｯ\t8\t札幌市\t\t", "kind does not fit"},
        {u8"500A  \t4\tVE\t \tCanada\t1\t", "kind does not fit"},
        {u8"0101\t9\tｻｯ\t8\t札幌市\t\t", "bad kind"},
        {u8"0101\t4\tｻ\t8\t札幌市\t\t", "hed"},
        {u8"0101\t4\t札幌\t8\t札幌市\t\t", "hed"},
        {u8"0101\t4\tｻｯ\t88\t札幌市\t\t", "eria"},
        {u8"0101\t4\tｻｯ\t8\t\t\t", "empty name"},
        {u8"0101\t4\tｻｯ\t8\t札幌\x1b[2J\t\t", "control character"},
        {u8"0101\t4\tｻｯ\t8\t札幌市\r\t\t", "control character"},
        {u8"0101\t4\tｻｯ\t8\t\xF0\x9F\x93\xBB\t\t", "no Shift-JIS form"},
        {u8"0101\t4\tｻｯ\t8\t\xE6\x9C\xAD\xE5\t\t", "no Shift-JIS form"},
        {u8"0101\t4\tｻｯ\t8\t12345678901234567890123456789012345\t\t", "longer than 34"},
        {u8"500A  \t3\tVE\t \tCanada\t\t", "entity number"},
        {u8"500A  \t3\tVE\t \tCanada\t1x\t", "entity number"},
        {u8"0101\t4\tｻｯ\t8\t札幌市\t5\t", "entity number on a domestic"},
    };
    for (const Case& c : cases) {
        // The data file is UTF-8, so the lines are u8 text (narrow literals are Shift-JIS here).
        const std::string line = reinterpret_cast<const char*>(c.line);
        const std::string tsv = std::string(TSV_HEAD) + "0100\t4\tAA\t8\tX\t\t\n" + line + "\n";
        std::vector<MasterSeedEntry> entries;
        std::string error;
        EXPECT_FALSE(parse_master_tsv(tsv, entries, error)) << line;
        EXPECT_NE(error.find("line 3"), std::string::npos) << line << ": " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << line << ": " << error;
        EXPECT_TRUE(entries.empty());
    }

    std::vector<MasterSeedEntry> entries;
    std::string error;
    EXPECT_FALSE(parse_master_tsv("code\tflg\n", entries, error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    const std::string twice =
        std::string(TSV_HEAD) + "0101\t4\tAB\t8\tX\t\t\n0102\t4\tAB\t8\tY\t\t\n0101\t4\tAB\t8\tZ\t\t\n";
    EXPECT_FALSE(parse_master_tsv(twice, entries, error));
    EXPECT_NE(error.find("line 4: code appears twice"), std::string::npos) << error;
}

TEST(MasterSeedData, RecordValuesFollowTheCodes) {
    struct Case {
        const char* code;
        char flg;
        const char* dxcc;
        std::uint16_t marks;  // both words
        const char* reserved;
    };
    // The mark depends on the fourth character of a DX code: 'A' in 500A gives 0, while 'C' and
    // 'Z' in 724C and 724Z give 0x8000. The ward and the city have no entity number, so their last
    // field is blank.
    const Case cases[] = {
        {"100101", '6', "", 0, "      "},          // a ward
        {"0101", '4', "", 0, "      "},            // a city
        {"500A  ", '3', "1", 0, "1     "},         // an entity's main entry
        {"724C  ", '3', "291", 0x8000, "291   "},  // a further prefix: struck out
        {"724Z  ", '3', "291", 0x8000, "291   "},
    };
    for (const Case& c : cases) {
        // Codes shorter than 6 characters are given unpadded here, and the record must still carry
        // them padded.
        const std::string tsv = std::string(TSV_HEAD) + c.code + "\t" + c.flg + "\tAB\t1\tName\t" + c.dxcc + "\t\n";
        std::vector<MasterSeedEntry> entries;
        std::string error;
        ASSERT_TRUE(parse_master_tsv(tsv, entries, error)) << c.code << ": " << error;
        const MasterRecord r = seed_record(entries.at(0));
        EXPECT_EQ(text(r.code), padded(c.code, 6));
        EXPECT_EQ(r.marks.cfm, c.marks) << c.code;
        // Both words carry the same value, so a struck-out prefix entry is marked in cfm as well
        // as in wkd.
        EXPECT_EQ(r.marks.wkd, c.marks) << c.code;
        EXPECT_EQ(std::string(r.reserved.begin(), r.reserved.end()), c.reserved) << c.code;
        EXPECT_EQ(text(r.qth), padded("Name", 34));
    }
}

TEST(MasterSeedData, FileNamesDeriveFromOneStem) {
    const SeedMasterPaths a = seed_master_paths("/x/HOME/TARNIK");
    EXPECT_EQ(a.master, "/x/HOME/TARNIK.MST");
    EXPECT_EQ(a.indexes[0], "/x/HOME/TARNIK.DX2");
    EXPECT_EQ(a.indexes[2], "/x/HOME/TARNIK.DX4");
    EXPECT_EQ(a.work_folder, "/x/HOME");
    // A known extension at the end is replaced rather than added to, so NEW.DBS leads to NEW.DX3.
    EXPECT_EQ(seed_master_paths("/x/NEW.MST").master, "/x/NEW.MST");
    EXPECT_EQ(seed_master_paths("/x/NEW.DBS").indexes[1], "/x/NEW.DX3");
    // The dot in the folder name must not be taken for the start of an extension.
    EXPECT_EQ(seed_master_paths("/x.y/NEW").master, "/x.y/NEW.MST");
}

// ---- the file written -----------------------------------------------------------------------

TEST_F(SeededMaster, FileHasTheHeaderDescriptorsAndRecordsOfTheData) {
    const auto f = read_file(paths_.master);
    // One 32-byte block, seven descriptors and the terminator: 257 bytes. A record is the flag
    // byte plus 6 + 34 + 1 + 2 + 1 + 4 + 6 bytes, which makes 55.
    const std::size_t header_length = 32 + 7 * 32 + 1;
    ASSERT_EQ(f.size(), header_length + SEED_COUNT * 55 + 1);
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(le32(&f[4]), SEED_COUNT);
    EXPECT_EQ(le16(&f[8]), header_length);
    EXPECT_EQ(le16(&f[10]), 55);
    EXPECT_EQ(f[header_length - 1], 0x0D);
    EXPECT_EQ(f.back(), 0x1A);
    const char* names[] = {"CODE", "QTH", "FLG", "HED", "ERIA", "MARKS", "DXCC"};
    const int widths[] = {6, 34, 1, 2, 1, 4, 6};
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t* d = &f[32 + 32 * i];
        // Reads up to the first zero byte, so the name in the descriptor must be closed by one.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), names[i]);
        EXPECT_EQ(d[11], 'C');
        EXPECT_EQ(d[16], widths[i]);
    }

    // Records in code order, live, struck out exactly where the fourth code character of a DX
    // code is above "A".
    std::string previous;
    int struck = 0;
    for (std::uint32_t n = 0; n < SEED_COUNT; ++n) {
        const std::uint8_t* r = &f[header_length + n * 55];
        const std::string code(reinterpret_cast<const char*>(r + 1), 6);
        EXPECT_EQ(r[0], ' ');
        // Starts from an empty string, which is less than the first code; from then on the order
        // must be strict.
        EXPECT_LT(previous, code);
        previous = code;
        const bool prefix_entry = code[0] >= '5' && code[3] > 'A';
        const std::uint16_t want = prefix_entry ? 0x8000 : 0;
        // The flag byte and the fields before MARKS take 1 + 6 + 34 + 1 + 2 + 1 = 45 bytes, so the
        // two 16-bit words lie at 45 and 47.
        EXPECT_EQ(le16(r + 45), want) << code;
        EXPECT_EQ(le16(r + 47), want) << code;
        struck += prefix_entry;
    }
    EXPECT_EQ(struck, 1041);
}

// A reader of its own, in Python, compares every record with the data file.
TEST_F(SeededMaster, IndependentReaderSeesTheSameFields) {
    if (std::system("python3 -c 'import sys' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::string script = dir_->file("check.py");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Python reads it. The script sorts the rows by padded code itself, so it does not rely on the
    // order of the data file, and a failing assert ends it with a nonzero status.
    std::ofstream(script) << R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
rows = [l.split('\t') for l in open(sys.argv[2], encoding='utf-8').read().split('\n')[1:] if l]
version, count, hlen, rlen = data[0], struct.unpack('<I', data[4:8])[0], *struct.unpack('<HH', data[8:12])
assert version == 3 and count == len(rows) == 3163 and rlen == 55, (version, count, rlen)
fields, pos = [], 32
while data[pos] != 0x0D:
    d = data[pos:pos + 32]
    fields.append((d[:11].rstrip(b'\0').decode(), chr(d[11]), d[16]))
    pos += 32
assert pos == hlen - 1
assert fields == [('CODE','C',6),('QTH','C',34),('FLG','C',1),('HED','C',2),('ERIA','C',1),('MARKS','C',4),('DXCC','C',6)], fields
assert len(data) == hlen + count * rlen + 1 and data[-1] == 0x1A
rows.sort(key=lambda r: r[0].ljust(6).encode())
for i, row in enumerate(rows):
    rec = data[hlen + i * rlen: hlen + (i + 1) * rlen]
    code, qth, flg, hed, eria = rec[1:7], rec[7:41], rec[41:42], rec[42:44], rec[44:45]
    cfm, wkd = struct.unpack('<HH', rec[45:49])
    assert rec[0:1] == b' '
    assert code == row[0].ljust(6).encode('ascii'), (code, row)
    assert qth == row[4].encode('cp932').ljust(34), (qth, row)
    assert flg.decode() == row[1] and hed == row[2].encode('cp932') and eria.decode() == row[3], row
    struck = row[0][0] >= '5' and row[0][3] > 'A'
    assert (cfm, wkd) == ((0x8000, 0x8000) if struck else (0, 0)), row
    assert rec[49:55] == row[5].ljust(6).encode('ascii'), row
print('ok')
)PY";
    const std::string cmd =
        "python3 " + script + " " + paths_.master + " " + TARNIK_SOURCE_DIR + "/data/master/master-codes.tsv";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(SeededMaster, IndexesHoldEveryEntryInKeyOrder) {
    struct Slot {
        IndexFile* ix;
        const char* expression;
        std::uint16_t key_length;
    };
    // The key lengths are the sums of the field widths: 6, then 1 + 6 = 7, then 1 + 2 + 1 = 4.
    const Slot slots[] = {{&code_, "CODE", 6}, {&flg_code_, "FLG+CODE", 7}, {&flg_hed_eria_, "FLG+HED+ERIA", 4}};
    for (const Slot& s : slots) {
        EXPECT_EQ(s.ix->header.expression, s.expression);
        EXPECT_EQ(s.ix->header.key_length, s.key_length);
        std::uint32_t seen = 0;
        std::string previous;
        // Record number 0 marks the end of the walk, since records count from 1.
        for (std::uint32_t n = ndx_first(*s.ix); n != 0; n = ndx_next(*s.ix)) {
            const std::string key(ndx_current_key(*s.ix));
            // Equal neighbours are allowed because several places can share kind, letters and area
            // in the third index. std::string compares bytes as unsigned, so katakana bytes above
            // 0x7F sort after the ASCII ones.
            EXPECT_LE(previous, key) << s.expression;
            previous = key;
            if (s.ix == &code_) {
                EXPECT_EQ(n, seen + 1);  // the records are in code order
            }
            ++seen;
        }
        // Order alone would not notice a lost entry, hence the count.
        EXPECT_EQ(seen, SEED_COUNT) << s.expression;
    }
}

// ---- look-ups on it -------------------------------------------------------------------------

TEST_F(SeededMaster, CheckCodeFindsRegisteredCodesOnly) {
    MasterRecord r;
    // The result is 1 for a registered code, 0 for an unknown one and 2 for a blank one; the
    // record is looked at here only after a 1.
    EXPECT_EQ(check_code(m(), "100101", &r), 1);
    EXPECT_EQ(text(r.qth), padded("千代田区", 34));
    EXPECT_EQ(check_code(m(), "999999", &r), 0);
    EXPECT_EQ(check_code(m(), "1001  ", &r), 1);
    // Eight bytes of Shift-JIS: three kanji of two bytes and two digits of one.
    EXPECT_EQ(text(r.qth).substr(0, 8), "東京23区");
    EXPECT_EQ(check_code(m(), "1001 X", &r), 0);  // all six characters count
    EXPECT_EQ(check_code(m(), "      ", &r), 2);
}

TEST_F(SeededMaster, DxPrefixLookUpFillsTheEntitysACode) {
    struct Case {
        const char* call;
        const char* suffix;
        const char* code;
        const char* qth;
    };
    const Case cases[] = {
        {"W1AW   ", "   ", "724A  ", "United States"},  // keys 3W1A, 3W1, then 3W
        {"KH6ABC ", "   ", "583A  ", "Hawaii"},
        {"JA1ABC ", "KH6", "583A  ", "Hawaii"},         // operating abroad: the suffix counts
        {"K1ABC  ", "2  ", "724A  ", "United States"},  // an area digit as suffix does not
        {"WH6XYZ ", "   ", "583A  ", "Hawaii"},         // a struck-out prefix entry gives its A code
        {"YA1AB  ", "   ", "501A  ", "Afghanistan"},
    };
    for (const Case& c : cases) {
        DxChoice choice;
        bool asked = false;
        // Stands in for the selection window. It makes no choice, so a wrong call would show up
        // both in `asked` and in the code that was not filled in.
        auto chooser = [&](const std::vector<DxCandidate>&, bool&) -> std::optional<std::size_t> {
            asked = true;
            return std::nullopt;
        };
        EXPECT_EQ(look_up_dx_prefix(m(), c.call, c.suffix, choice, chooser), 0) << c.call;
        EXPECT_FALSE(asked) << c.call << ": one candidate is taken without a window";
        EXPECT_EQ(text(choice.code), c.code) << c.call;
        EXPECT_EQ(text(choice.qth), padded(c.qth, 34)) << c.call;
    }
}

TEST_F(SeededMaster, DxPrefixWithSeveralEntitiesAsksAndHonoursTheAnswer) {
    // VP2 is Anguilla, Montserrat and the British Virgin Islands.
    const DxCandidates found = find_dx_candidates(m(), {'V', 'P', '2'});
    // The number of leading characters that found something: all three of VP2, so no shortening
    // took place.
    EXPECT_EQ(found.matched, 3);
    ASSERT_GE(found.candidates.size(), 3u);
    for (const DxCandidate& c : found.candidates) EXPECT_EQ(text(c.prefix), "VP2");

    DxChoice choice;
    // The answer is an index from 0, so 1 takes the second candidate.
    auto take_second = [](const std::vector<DxCandidate>&, bool&) -> std::optional<std::size_t> { return 1; };
    EXPECT_EQ(look_up_dx_prefix(m(), "VP2MAA ", "   ", choice, take_second), 0);
    // The choice is not necessarily the candidate's own code: chosen_code turns it into the
    // entity's A code first.
    EXPECT_EQ(text(choice.code), text(chosen_code(found.candidates[1].code.data())));
    EXPECT_EQ(choice.code[3], 'A');

    DxChoice untouched;
    auto escape = [](const std::vector<DxCandidate>&, bool& escaped) -> std::optional<std::size_t> {
        escaped = true;
        return std::nullopt;
    };
    // 27 is returned when the chooser sets its escaped flag. Without the flag, a missing answer
    // returns 0 and leaves the choice at its defaults, so callers cannot read 0 as proof that a
    // code was filled in.
    EXPECT_EQ(look_up_dx_prefix(m(), "VP2MAA ", "   ", untouched, escape), 27);
    auto other_key = [](const std::vector<DxCandidate>&, bool&) -> std::optional<std::size_t> { return std::nullopt; };
    EXPECT_EQ(look_up_dx_prefix(m(), "VP2MAA ", "   ", untouched, other_key), 0);
    EXPECT_EQ(untouched.code, DxChoice{}.code);

    // Nothing in the master file begins with Q.
    EXPECT_EQ(look_up_dx_prefix(m(), "QQ1ABC ", "   ", untouched), 1);
}

TEST_F(SeededMaster, DxCandidatesListCurrentEntitiesBeforeDeletedOnes) {
    // DL is the Federal Republic of Germany today and was Germany before 1973 (deleted).
    const DxCandidates found = find_dx_candidates(m(), {'D', 'L', '1'});
    ASSERT_GE(found.candidates.size(), 2u);
    EXPECT_EQ(text(found.candidates[0].qth), padded("Fed. Rep. of Germany", 34));
    EXPECT_FALSE(is_deleted_dx_code(found.candidates[0].code.data()));
    bool deleted_seen = false;
    for (const DxCandidate& c : found.candidates) {
        const bool deleted = is_deleted_dx_code(c.code.data());
        // Once a deleted entity has been seen, the later ones must be deleted too. The check after
        // the loop makes sure that the list did contain one.
        EXPECT_TRUE(deleted || !deleted_seen) << "a current entity after a deleted one";
        deleted_seen = deleted_seen || deleted;
    }
    EXPECT_TRUE(deleted_seen);
    EXPECT_FALSE(is_deleted_dx_code("1001  "));  // a city code is no DX code
}

TEST_F(SeededMaster, DxPrefixWithNoExactEntityOffersAllThatBeginWithIt) {
    // No entity's prefix is "X" alone: every entity beginning with X is offered, one each.
    const DxCandidates chile = find_dx_candidates(m(), {'X', 'Q', '9'});
    // XQ9 itself finds nothing, so the search drops the last character and matches on two.
    EXPECT_EQ(chile.matched, 2);  // XQ is Chile; XQ0, XQ7, XQ8 are not prefixes of XQ9
    ASSERT_EQ(chile.candidates.size(), 1u);
    EXPECT_EQ(text(chile.candidates[0].qth), padded("Chile", 34));
    const DxCandidates broad = find_dx_candidates(m(), {'X', '9', '9'});
    // X99 and X9 find nothing, which leaves the single letter X and a wider list.
    EXPECT_EQ(broad.matched, 1);
    EXPECT_GT(broad.candidates.size(), 3u);
    EXPECT_LE(broad.candidates.size(), DX_CANDIDATES_MAX);
    // The first three characters of a code stand for the entity and the fourth for its prefix
    // entry, so neighbours that differ in those three belong to different entities.
    for (std::size_t i = 1; i < broad.candidates.size(); ++i)
        EXPECT_NE(text(broad.candidates[i].code).substr(0, 3), text(broad.candidates[i - 1].code).substr(0, 3));
}

TEST_F(SeededMaster, PrefectureModeForArea1ListsTokyoAndItsNeighbours) {
    const std::vector<Prefecture> area1 = prefectures_of_area('1');
    ASSERT_EQ(area1.size(), 8u);
    const char* names[] = {"東京都", "神奈川", "千葉県", "埼玉県", "茨城県", "栃木県", "群馬県", "山梨県"};
    for (std::size_t i = 0; i < area1.size(); ++i) {
        // Area 1 runs without a gap from prefecture 10 to 17, in the order of the names above.
        EXPECT_EQ(area1[i].number, static_cast<int>(10 + i));
        EXPECT_EQ(area1[i].name, names[i]);
    }
    // Adding up the ten areas catches a prefecture that is missing from the table or listed twice.
    std::size_t all = 0;
    for (char a = '0'; a <= '9'; ++a) all += prefectures_of_area(a).size();
    EXPECT_EQ(all, 47u);
    EXPECT_EQ(prefectures_of_area('8').at(0).name, "北海道");
    EXPECT_EQ(prefectures_of_area('6').back().name, "沖縄県");

    // Prefecture 10 in the JCC window: Tokyo's cities in code order from 1001.
    CodeWindowQuery q;
    q.kind = '4';
    q.mode = CodeWindowMode::Prefecture;
    // In this mode the two typed characters are the prefecture number, which is also how the codes
    // of its cities begin.
    q.typed = {'1', '0'};
    q.area = '1';
    const CodeWindowListing list = code_window_list(m(), q);
    EXPECT_EQ(list.found, CodeWindowFound::Listed);
    ASSERT_EQ(list.entries.size(), 14u);
    EXPECT_EQ(text(list.entries[0].code), "1001  ");
    EXPECT_EQ(text(list.entries[1].qth).substr(0, 8), "八王子市");
    for (const MasterRecord& r : list.entries) EXPECT_EQ(text(r.code).substr(0, 2), "10");

    // The numbers end at 47, so 48 must give an empty result rather than the nearest prefecture.
    q.typed = {'4', '8'};  // no prefecture 48
    EXPECT_EQ(code_window_list(m(), q).found, CodeWindowFound::Nothing);
}

TEST_F(SeededMaster, FirstLettersFindSapporoInTheJccWindow) {
    CodeWindowQuery q;
    q.kind = '4';
    q.mode = CodeWindowMode::FirstLetters;
    // The query takes raw Shift-JIS bytes, one for each half-width letter, as they are stored in
    // hed.
    q.typed = {'\xBB', '\xAF'};  // ｻｯ
    q.area = '8';
    CodeWindowListing list = code_window_list(m(), q);
    EXPECT_EQ(list.found, CodeWindowFound::Listed);
    ASSERT_FALSE(list.entries.empty());
    EXPECT_EQ(text(list.entries[0].qth), padded("札幌市", 34));
    for (const MasterRecord& r : list.entries) {
        EXPECT_EQ(text(r.hed), "ｻｯ");
        EXPECT_EQ(r.eria, '8');
        EXPECT_EQ(r.flg, '4');
    }

    // Area 1 has its own (幸手市); from area 6 the letters exist only elsewhere and are
    // listed without the area condition.
    q.area = '1';
    list = code_window_list(m(), q);
    EXPECT_EQ(list.found, CodeWindowFound::Listed);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(text(list.entries[0].qth), padded("幸手市", 34));
    // No area 6 place begins with these letters, so the answer has its own result value, and the
    // caller can tell that the area was disregarded.
    q.area = '6';
    list = code_window_list(m(), q);
    EXPECT_EQ(list.found, CodeWindowFound::OnlyOtherAreas);
    ASSERT_GE(list.entries.size(), 2u);
    EXPECT_EQ(text(list.entries[0].qth), padded("幸手市", 34));  // by area: 1 before 8
    EXPECT_EQ(text(list.entries[1].qth), padded("札幌市", 34));

    // With no match in the other areas either, the wider search must also come back empty.
    q.typed = {'\xDD', '\xDD'};  // ﾝﾝ: no name begins so
    EXPECT_EQ(code_window_list(m(), q).found, CodeWindowFound::Nothing);
}

TEST_F(SeededMaster, DxccWindowTakesLowerCaseAndListsPrefixEntries) {
    CodeWindowQuery q;
    q.kind = '3';
    // Typed in lower case, while the stored letters are upper case; the comparison with "KH" below
    // shows that the query is converted.
    q.typed = {'k', 'h'};
    const CodeWindowListing list = code_window_list(m(), q);
    EXPECT_EQ(list.found, CodeWindowFound::Listed);
    ASSERT_FALSE(list.entries.empty());
    for (const MasterRecord& r : list.entries) EXPECT_EQ(text(r.hed), "KH");
    EXPECT_EQ(text(list.entries[0].code), "626A  ");  // KH0 Mariana Islands
    // For a DX code the fourth character becomes 'A'; a city code such as 1001 passes through
    // unchanged.
    EXPECT_EQ(text(chosen_code("583G  ")), "583A  ");
    EXPECT_EQ(text(chosen_code("1001  ")), "1001  ");
}

TEST(MasterLookup, CodeKindFollowsTheShapeOfTheCode) {
    struct Case {
        const char* code;
        int kind;
    };
    // A first digit of 5 or 9 gives kind 3 here even with nothing after it. Domestic codes go by
    // length: 4, 5 or 6 digits give that number, and five digits with a capital letter give 7.
    // Blank, leading letters and a lower-case ending give 0.
    const Case cases[] = {{"500A  ", 3}, {"9     ", 3}, {"1001  ", 4}, {"10001 ", 5}, {"100101", 6},
                          {"01001A", 7}, {"      ", 0}, {"AB    ", 0}, {"01001a", 0}};
    for (const Case& c : cases) EXPECT_EQ(code_kind(c.code), c.kind) << c.code;
}

// ---- failures and replacing -----------------------------------------------------------------

TEST(MasterSeedCreate, ReplacesAnOldMasterAndItsStaleIndexesWholly) {
    TempDir dir;
    const SeedMasterPaths paths = seed_master_paths(dir.file("TARNIK"));
    // An older master of another case, and indexes that belong to it.
    std::ofstream(dir.file("tarnik.mst")) << "old";
    // These files are not indexes at all, so the successful ndx_open calls below prove that they
    // were replaced.
    for (const auto& ix : paths.indexes) std::ofstream(ix) << "stale";
    ASSERT_EQ(create_seed_master(paths), err::OK);

    EXPECT_FALSE(platform::posix_vfs().exists(dir.file("TARNIK.MS$")));
    // Read under the old lower-case name: the new master must have taken the place of that file
    // and not been put beside it under another case.
    const auto bytes = read_file(dir.file("tarnik.mst"));
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(le32(&bytes[4]), SEED_COUNT);
    for (const auto& ix : paths.indexes) {
        IndexFile x;
        EXPECT_EQ(ndx_open(ix, x), err::OK) << ix;
        ndx_close(x);
    }
}

TEST(MasterSeedCreate, AFailedWriteKeepsTheOldMaster) {
    TempDir dir;
    const SeedMasterPaths paths = seed_master_paths(dir.file("TARNIK"));
    std::ofstream(paths.master) << "old";
    tarnik::testing::FaultVfs faults;
    // Matches the work file, so the failure comes while the new master is being written and before
    // the old one is touched.
    faults.match = ".MS$";
    faults.writes_left = 10;
    {
        // The block ends the override before the checks, which then look at the disk without
        // injected faults.
        platform::ScopedVfs use(faults);
        EXPECT_NE(create_seed_master(paths), err::OK);
    }
    EXPECT_EQ(read_file(paths.master), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(platform::posix_vfs().exists(dir.file("TARNIK.MS$")));

    faults.writes_left = -1;
    // The second round lets the writes succeed and fails at the rename, the last point at which
    // the old master can still be kept. The work file must be gone in this case too.
    faults.fail_rename = true;
    {
        platform::ScopedVfs use(faults);
        EXPECT_NE(create_seed_master(paths), err::OK);
    }
    EXPECT_EQ(read_file(paths.master), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(platform::posix_vfs().exists(dir.file("TARNIK.MS$")));

    // The target folder does not exist, so creation has to report an error rather than make the
    // folder.
    EXPECT_NE(create_seed_master(seed_master_paths(dir.file("no/such/folder/TARNIK"))), err::OK);
}

TEST_F(SeededMaster, AnIndexThatNoLongerMatchesItsTableAsksForARebuild) {
    // A copy whose record 1 has been given another code under the same indexes.
    TempDir dir;
    const std::string copy = dir.file("COPY.MST");
    const auto bytes = read_file(paths_.master);
    ASSERT_EQ(platform::write_whole_file_atomic(copy, bytes.data(), bytes.size()), 0);
    DbfTable t;
    ASSERT_EQ(dbf_open(copy, t), err::OK);
    // Offset 1 skips the flag byte, and the 6 bytes replace the whole CODE field of record 1. The
    // indexes still lead to this record under its former code.
    ASSERT_EQ(dbf_write_bytes(t, 1, "09999 ", 1, 6), err::OK);
    MasterFiles changed{t, code_, flg_code_, flg_hed_eria_};
    std::array<std::uint8_t, MASTER_DATA_LENGTH> data{};
    // The former code is read from the untouched master, because the copy no longer has it.
    ASSERT_EQ(dbf_read(table_, 1, data.data()), err::OK);
    MasterRecord first;
    master_unpack(data.data(), first);
    // The control: with the matching table the same code is found, so the error below comes from
    // the changed record alone.
    EXPECT_EQ(check_code(m(), first.code.data()), 1);
    try {
        // The index finds the code and leads to record 1, where 09999 is now stored. The look-up
        // has to notice the difference and throw, instead of returning the wrong place.
        check_code(changed, first.code.data());
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::NEEDS_REBUILD);
    }
    dbf_close(t);
}
