// ADIF export and import: the round trip of a synthetic log through ADI and ADX, the fields other
// programs read, awkward inputs from other programs, duplicates, and an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adif_validator.h"
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "exchange/adif_files.h"
#include "exchange/adif_log.h"
#include "exchange/adif_text.h"
#include "exchange/qso_adif.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/synthetic_log.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

// A u8 literal has type const char8_t* in C++20, which does not convert to std::string. The cast
// keeps its UTF-8 bytes as they are, and the copy ends at the first NUL.
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Binary mode writes the bytes unchanged. The length in an ADI field counts bytes, so a translated
// line end would shift what a reader finds after it.
void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A log of n synthetic QSOs (n may be 0) with its two QSO indexes, in folder/TARNIK.*.
void make_log(const TempDir& dir, const std::string& folder, std::size_t n, std::uint64_t seed = 7) {
    // ASSERT_ needs a function that returns void, and a failure leaves only make_log. The test
    // that called it goes on and then fails at its own checks.
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file(folder) + "'").c_str()), 0);
    ASSERT_EQ(synthetic::write_log(dir.file(folder), n, seed), err::OK);
    StandardIndexPaths paths;
    paths.qso_table = dir.file(folder + "/TARNIK.DBS");
    paths.master_table = dir.file(folder + "/TARNIK.MST");
    // Slot i takes the file TARNIK.DXi, so the names run from DX0 up to INDEX_SLOT_COUNT - 1.
    for (int i = 0; i < INDEX_SLOT_COUNT; ++i) paths.index[i] = dir.file(folder + "/TARNIK.DX" + std::to_string(i));
    IndexSlots slots;
    IndexRebuildContext ctx;
    ctx.starting_up = true;  // only the two QSO indexes, then closed again
    rebuild_standard_indexes(slots, paths, 3, ctx);
    // The slots are closed before the function returns, because the import and export under test
    // are given the folder's paths and not these open slots.
    index_slots_close(slots);
}

// The two vectors run in parallel: entry i of both comes from record i + 1 of the table. Comparing
// them therefore checks the order of the QSOs as well as their content.
struct LogContents {
    std::vector<std::string> records;  // 53 bytes before OFS
    std::vector<std::string> texts;    // QTH | RMKS1 | RMKS2
};
// Reads the tables directly, without any ADIF code, so that an error made alike by export and
// import cannot hide itself in the comparison.
LogContents contents(const std::string& folder) {
    LogContents c;
    DbfTable t;
    EXPECT_EQ(dbf_open(folder + "/TARNIK.DBS", t, DbfAccess::ReadOnly), err::OK);
    CompanionFile comp;
    EXPECT_EQ(companion_open(folder + "/TARNIK.DBR", comp, DbfAccess::ReadOnly), err::OK);
    std::vector<std::uint8_t> data(t.data_length());
    // Record numbers start at 1 and the last one is record_count() itself. The one buffer is
    // filled anew for each record.
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        EXPECT_EQ(dbf_read(t, n, data.data()), err::OK);
        QsoRecord r;
        qso_unpack(data.data(), r);
        CompanionEntry e;
        // An OFS of 0 means the record has no companion entry to read. Because e is declared
        // inside the loop, the texts of the record before cannot stand in for the missing ones.
        if (r.ofs) {
            EXPECT_EQ(companion_read(comp, r.ofs, e), err::OK);
        }
        // The bytes stop before OFS, which is a position in the companion file: two logs may hold
        // the same QSO with its texts at different places. The texts are compared by content in
        // the next member instead. Pointer and length are passed so that a zero byte would not end
        // the string.
        c.records.emplace_back(reinterpret_cast<char*>(data.data()), qso_ofs::OFS);
        c.texts.push_back(std::string(e.get(CompanionText::QTH)) + "|" + std::string(e.get(CompanionText::RMKS1)) +
                          "|" + std::string(e.get(CompanionText::RMKS2)));
    }
    companion_close(comp);
    dbf_close(t);
    return c;
}

// The target folder must already hold a log from make_log. A failed import is recorded without
// ending the test, and the summary is returned in either case for the caller to check its counts.
ImportSummary import_text(const TempDir& dir, const std::string& name, const std::string& text,
                          const std::string& folder = "into") {
    write_all(dir.file(name), text);
    ImportSummary s;
    std::string error;
    EXPECT_TRUE(import_log(dir.file(name), log_paths(dir.file(folder)), s, error)) << error;
    return s;
}

// Every record of an exported file passes the checker built from the ADIF enumerations.
void expect_valid_adif(const std::string& path) {
    int err = 0;
    // The extension of the path chooses the reader, so the same check serves .adi and .adx files.
    auto reader = open_reader(path, format_of_name(path), err);
    ASSERT_TRUE(reader) << path;
    Record r;
    std::size_t n = 0, faulty = 0;
    while (reader->next(r)) {
        ++n;
        const std::vector<std::string> f = adif_check::faults(r);
        // The && counts a record only when it has faults, and the five-record limit applies only
        // to the messages: with 3000 faulty records five are described, each by its first fault,
        // and the final check still reports 3000.
        if (!f.empty() && ++faulty <= 5) ADD_FAILURE() << path << " record " << n << ": " << f.front();
    }
    EXPECT_EQ(faulty, 0u) << path;
}

}  // namespace

// Exports one log in both formats, imports each file into an empty log of its own and compares the
// tables. A field that the export drops or the import alters shows up as a difference in the
// records or the texts.
TEST(AdifRoundTrip, ThreeThousandQsosThroughAdiAndAdxComeBackByteForByte) {
    TempDir dir;
    make_log(dir, "from", 3000);
    const LogContents original = contents(dir.file("from"));
    for (const char* out : {"log.adi", "log.adx"}) {
        SCOPED_TRACE(out);
        ExportSummary ex;
        std::string error;
        ASSERT_TRUE(export_log(log_paths(dir.file("from")), dir.file(out), 0, 0, ex, error)) << error;
        EXPECT_EQ(ex.exported, 3000u);
        expect_valid_adif(dir.file(out));
        // Each format gets its own folder, such as into-log.adi. In a shared one the second import
        // would meet the QSOs of the first and count them as duplicates.
        const std::string folder = std::string("into-") + out;
        // With n = 0 the log has its tables and indexes but no QSO, so whatever is read back later
        // came from the import.
        make_log(dir, folder, 0);
        ImportSummary im;
        ASSERT_TRUE(import_log(dir.file(out), log_paths(dir.file(folder)), im, error)) << error;
        EXPECT_EQ(im.read, 3000u);
        EXPECT_EQ(im.imported + im.duplicates, 3000u);
        EXPECT_EQ(im.refused, 0u);
        // The synthetic log works stations again and again: a duplicate here would be a QSO
        // of the same station, band and mode within two minutes, which it never logs.
        EXPECT_EQ(im.duplicates, 0u);
        const LogContents back = contents(dir.file(folder));
        EXPECT_EQ(back.records, original.records);
        EXPECT_EQ(back.texts, original.texts);
    }
    // ADI is ASCII only.
    for (char c : read_whole_file(dir.file("log.adi")))
        ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(static_cast<unsigned char>(c));
}

// Converts one hand-made record in memory, with no file or table involved. The record and the
// context are then changed step by step, so the later checks depend on the assignments before
// them.
TEST(AdifExport, StandardFieldsOtherProgramsRead) {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, "JA1ABC");
    set_field(r.potbl, "1");
    r.date = date_encode(2024, 1, 1);
    r.time = time_encode(8, 30, false);  // JST: the day before in UTC
    r.freq = freq_pack("7.025");
    set_field(r.mode, "FT4");
    const auto his = report_from_text("599"), mine = report_from_text("579");
    // The order within rst matters: the first two elements hold the report sent and the last two
    // the one received. Swapped, 599 and 579 would change places in RST_SENT and RST_RCVD.
    r.rst = {his[0], his[1], mine[0], mine[1]};
    set_field(r.code, "100101");
    set_field(r.gl, "PM95VQ");
    set_field(r.name, "\x93\x63\x92\x86");  // 田中
    // The third mark is the one for a received card. It is blank here, which is why QSL_RCVD is
    // expected to be N.
    r.qsl = {'J', '!', ' '};
    const CompanionEntry texts = companion_build("Tokyo", "tnx", "");
    ExportNotes notes;
    ExportContext ctx;
    const Record adi = adif_of_qso(r, texts, ctx, notes);
    // The call and the portable suffix are stored in separate fields, and the export joins them
    // with a slash: JA1ABC and 1 give JA1ABC/1.
    EXPECT_EQ(adi.get("CALL"), "JA1ABC/1");
    // 08:30 JST less nine hours is 23:30 UTC on the day before, so this one QSO crosses a day, a
    // month and a year: 2024-01-01 becomes 2023-12-31.
    EXPECT_EQ(adi.get("QSO_DATE"), "20231231");
    EXPECT_EQ(adi.get("TIME_ON"), "2330");
    EXPECT_EQ(adi.get("BAND"), "40M");
    EXPECT_EQ(adi.get("FREQ"), "7.025");
    // ADIF lists FT4 as a submode of MFSK, so the log's single mode has to go out as two fields.
    EXPECT_EQ(adi.get("MODE"), "MFSK");
    EXPECT_EQ(adi.get("SUBMODE"), "FT4");
    EXPECT_EQ(adi.get("RST_SENT"), "599");
    EXPECT_EQ(adi.get("RST_RCVD"), "579");
    // The expected STATE is the first two digits of the code 100101, while CNTY takes all six.
    EXPECT_EQ(adi.get("STATE"), "10");
    EXPECT_EQ(adi.get("DXCC"), "339");
    EXPECT_EQ(adi.get("GRIDSQUARE"), "PM95VQ");
    EXPECT_EQ(adi.get("QSL_SENT"), "Y");
    EXPECT_EQ(adi.get("QSL_RCVD"), "N");
    EXPECT_EQ(adi.get("QSL_SENT_VIA"), "B") << "the JARL bureau";
    EXPECT_EQ(adi.find("QSL_VIA"), nullptr) << "QSL_VIA is a manager's call";
    EXPECT_EQ(adi.get("CNTY"), "100101");
    EXPECT_EQ(adi.get("QTH"), "Tokyo");
    EXPECT_EQ(adi.get("COMMENT"), "tnx");
    EXPECT_EQ(adi.find("NAME"), nullptr) << "a Japanese name is not ADI text";
    // The name that ADI cannot carry is counted, so its absence is reported to the user and not
    // silent.
    EXPECT_EQ(notes.texts_not_ascii, 1u);
    EXPECT_EQ(adi.get("APP_TARNIK_CODE"), "100101");

    // The same record goes out again as ADX, which can hold the name: the Shift-JIS bytes are
    // expected back as UTF-8, in the _INTL field.
    ctx.format = Format::Adx;
    const Record adx = adif_of_qso(r, texts, ctx, notes);
    EXPECT_EQ(adx.get("NAME_INTL"), s8(u8"田中"));

    // A DX code takes the entity number the master keeps.
    std::map<std::string, std::string> dxcc{{"724A  ", "291"}};
    // The map's key is the code padded with blanks to six characters. The lookup can succeed only
    // if set_field also blanks the last two digits left over from 100101.
    set_field(r.code, "724A");
    // The context holds a pointer to the map, so the map must outlive every conversion made with
    // this context.
    ctx.dxcc_of_code = &dxcc;
    EXPECT_EQ(adif_of_qso(r, texts, ctx, notes).get("DXCC"), "291");
    // The code is no longer a Japanese one, so its leading digits must not be taken for a
    // prefecture.
    EXPECT_EQ(adif_of_qso(r, texts, ctx, notes).find("STATE"), nullptr);
}

TEST(AdifImport, AwkwardInputsFromOtherPrograms) {
    struct Case {
        const char* what;
        std::string text;
        std::uint64_t read, imported, duplicates, refused;
    };
    // Neither q1 nor q2 ends with <EOR>, so that each case can add it, repeat it or leave it out.
    // They also differ in form: q1 has a BAND and a four-digit time, q2 only a FREQ and a
    // six-digit time.
    const std::string q1 = "<CALL:6>JA1ABC <QSO_DATE:8>20240105 <TIME_ON:4>1200 <BAND:3>40m <MODE:2>CW ";
    const std::string q2 = "<CALL:4>W1AW <QSO_DATE:8>20240105 <TIME_ON:6>130000 <FREQ:6>14.074 <MODE:3>FT8 ";
    // Some counts need working out. A stray <EOR> with no field before it is not a read record.
    // NAME:4 takes the three bytes of the first character and one of the second, yet the QSO is
    // kept. The four refusals are a missing call, 31 February, hour 25 and a call with a space. Of
    // the QSOs at 12:00, 12:00, 12:01 and 12:05, the second and third are duplicates and the last
    // is new.
    const std::vector<Case> cases = {
        {"lower-case names and a type indicator",
         "<eoh>\n<call:6:s>JA1XYZ<qso_date:8:d>20240101<time_on:4:t>0000<band:3>20m<mode:3>ssb<eor>\n", 1, 1, 0, 0},
        {"a header only", "made by hand <ADIF_VER:5>3.1.4 <EOH>\n", 0, 0, 0, 0},
        {"garbage between records", "x<EOH>" + q1 + "<EOR> junk <<>> <EOR> more" + q2 + "<EOR>", 2, 2, 0, 0},
        {"no <EOR> after the last record", "<EOH>" + q1 + "<EOR>" + q2, 2, 2, 0, 0},
        {"a length that cuts a UTF-8 character",
         "<EOH><CALL:5>JA1AA<QSO_DATE:8>20240101<TIME_ON:4>0100<BAND:2>6m<NAME:4>" + s8(u8"田中") + "<EOR>", 1, 1, 0,
         0},
        {"missing and invalid CALL, QSO_DATE, TIME_ON",
         "<EOH><QSO_DATE:8>20240101<TIME_ON:4>0100<EOR>"
         "<CALL:6>JA1ABC<QSO_DATE:8>20240231<TIME_ON:4>0100<EOR>"
         "<CALL:6>JA1ABC<QSO_DATE:8>20240201<TIME_ON:4>2500<EOR>"
         "<CALL:9>JA1 ABC/P<QSO_DATE:8>20240201<TIME_ON:4>0100<EOR>" +
             q1 + "<EOR>",
         5, 1, 0, 4},
        {"the same QSO twice and one a minute later",
         "<EOH>" + q1 + "<EOR>" + q1 + "<EOR>" +
             "<CALL:6>JA1ABC <QSO_DATE:8>20240105 <TIME_ON:4>1201 <BAND:3>40m <MODE:2>CW <EOR>" +
             "<CALL:6>JA1ABC <QSO_DATE:8>20240105 <TIME_ON:4>1205 <BAND:3>40m <MODE:2>CW <EOR>",
         4, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases contain q1, so each starts with an empty log. Otherwise a QSO from an
        // earlier case would make it a duplicate.
        TempDir dir;
        make_log(dir, "into", 0);
        const ImportSummary s = import_text(dir, "in.adi", c.text);
        // In each case read is the sum of the other three counts, so no record may vanish without
        // being accounted for.
        EXPECT_EQ(s.read, c.read);
        EXPECT_EQ(s.imported, c.imported);
        EXPECT_EQ(s.duplicates, c.duplicates);
        EXPECT_EQ(s.refused, c.refused);
    }
}

// The reverse direction: one ADX record is imported and its stored fields are read straight from
// the table. It has a FREQ but no BAND, a lower-case call with a suffix, and text with an XML
// entity.
TEST(AdifImport, FieldsBecomeTheLogsOwnAndTimesTheLogsZone) {
    TempDir dir;
    make_log(dir, "into", 0);
    const ImportSummary s = import_text(
        dir, "in.adx",
        "<?xml version=\"1.0\"?><!-- made elsewhere --><ADX><HEADER><ADIF_VER>3.1.4</ADIF_VER></HEADER><RECORDS>"
        "<RECORD><CALL>ja1abc/qrp</CALL><QSO_DATE>20231231</QSO_DATE><TIME_ON>153000</TIME_ON>"
        "<FREQ>14.0740</FREQ><MODE>MFSK</MODE><SUBMODE>FT4</SUBMODE><RST_SENT>-10</RST_SENT>"
        "<NAME_INTL>" +
            s8(u8"田中 &amp; 𠀋") + "</NAME_INTL><QTH_INTL>" + s8(u8"東京都") +
            "</QTH_INTL>"
            "<QSL_RCVD>Y</QSL_RCVD><USERDEF FIELDNAME=\"X\">1</USERDEF></RECORD></RECORDS></ADX>");
    // This must be fatal, since record 1 is read below and would not exist if nothing had been
    // imported.
    ASSERT_EQ(s.imported, 1u);
    EXPECT_EQ(s.notes.replaced_characters, 0u) << "U+2000B has no Shift-JIS form: its original is kept beside";
    EXPECT_FALSE(s.utc) << "no settings file: JST";
    DbfTable t;
    ASSERT_EQ(dbf_open(dir.file("into/TARNIK.DBS"), t, DbfAccess::ReadOnly), err::OK);
    std::vector<std::uint8_t> data(t.data_length());
    ASSERT_EQ(dbf_read(t, 1, data.data()), err::OK);
    QsoRecord r;
    qso_unpack(data.data(), r);
    // Stored fields have a fixed width, so the expected values include their trailing blanks. The
    // suffix after the slash has moved to potbl.
    EXPECT_EQ(r.call_sign(), "JA1ABC ");
    EXPECT_EQ(std::string(r.potbl.data(), 3), "QRP");
    EXPECT_EQ(date_text(r.date.data()), "240101") << "15:30 UTC is 00:30 JST the next day";
    EXPECT_EQ(time_text(r.time.data()), "0030J");
    // The final zero of 14.0740 is dropped, and a blank fills the field up to seven characters.
    EXPECT_EQ(freq_text(r.freq.data(), 7), "14.074 ");
    // MFSK with the submode FT4 becomes the single mode FT4, the reverse of what the export does.
    EXPECT_EQ(std::string(r.mode.data(), 3), "FT4");
    // The twelve bytes are four for the two kanji, three for the decoded ampersand with its
    // blanks, two for the Shift-JIS mark that stands in for U+2000B, and three blanks.
    EXPECT_EQ(field_text(r.name.data(), 12), "\x93\x63\x92\x86 & \x81\xAC   ");
    EXPECT_EQ(r.qsl[2], '*');
    dbf_close(t);
}

TEST(AdifImport, AHundredMegabyteFieldIsReadWithoutHoldingIt) {
    TempDir dir;
    make_log(dir, "into", 0);
    // The declared length is 100 × 1024 × 1024 and must equal the number of characters appended
    // below, or the reader would look for the next tag at the wrong byte.
    std::string text = "<EOH><CALL:6>JA1ABC<QSO_DATE:8>20240101<TIME_ON:4>0100<COMMENT:104857600>";
    text.append(104857600, 'x');
    // The second QSO shows that the reader finds its place again after the huge field. Both
    // records must be imported, the first with its comment cut short.
    text += "<EOR><CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>0200<EOR>";
    const ImportSummary s = import_text(dir, "big.adi", text);
    EXPECT_EQ(s.read, 2u);
    EXPECT_EQ(s.imported, 2u);
    const LogContents c = contents(dir.file("into"));
    ASSERT_EQ(c.texts.size(), 2u);
    // The QTH is empty, and the comment fills both remark fields with 54 characters each. The
    // first 108 characters are kept.
    EXPECT_EQ(c.texts[0], "|" + std::string(54, 'x') + "|" + std::string(54, 'x'));
}

TEST(AdifImport, AnImportIntoTheSameLogTwiceAddsNothing) {
    TempDir dir;
    make_log(dir, "from", 200);
    ExportSummary ex;
    std::string error;
    ASSERT_TRUE(export_log(log_paths(dir.file("from")), dir.file("a.adi"), 0, 0, ex, error)) << error;
    ImportSummary im;
    // The target is the log the file was exported from, so each of the 200 QSOs meets its own
    // original. This also needs times and bands to survive the trip closely enough to be
    // recognised.
    ASSERT_TRUE(import_log(dir.file("a.adi"), log_paths(dir.file("from")), im, error)) << error;
    EXPECT_EQ(im.duplicates, 200u);
    EXPECT_EQ(im.imported, 0u);
}

// adif-parser-ts (npm), installed by scripts/install-deps, reads every exported record with the
// same field values as our reader.
TEST(AdifExport, AnIndependentReaderSeesTheSameFields) {
    const std::string module = std::string(TARNIK_SOURCE_DIR) + "/build/npm/node_modules/adif-parser-ts";
    // The shell checks for both the package and node. Without them the test is skipped and not
    // failed, so the suite can run on a machine that has no npm packages.
    if (std::system(("test -d '" + module + "' && command -v node >/dev/null").c_str()) != 0)
        GTEST_SKIP() << "adif-parser-ts is not installed (scripts/install-deps installs it)";
    TempDir dir;
    make_log(dir, "from", 300);
    ExportSummary ex;
    std::string error;
    ASSERT_TRUE(export_log(log_paths(dir.file("from")), dir.file("a.adi"), 0, 0, ex, error)) << error;
    expect_valid_adif(dir.file("a.adi"));
    // The script prints one line per record, its fields sorted and joined by tabs. Reading as
    // latin1 makes each byte one character, so the byte lengths in the file also fit JavaScript's
    // string positions.
    write_all(
        dir.file("read.js"),
        "const {AdifParser}=require('" + module +
            "');\n"
            "const fs=require('fs');\n"
            "const r=AdifParser.parseAdi(fs.readFileSync(process.argv[2],'latin1')).records;\n"
            "for(const q of r){console.log(Object.keys(q).sort().map(k=>k.toUpperCase()+'='+q[k]).join('\\t'));}\n");
    ASSERT_EQ(
        std::system(
            ("node '" + dir.file("read.js") + "' '" + dir.file("a.adi") + "' > '" + dir.file("theirs") + "'").c_str()),
        0);
    std::stringstream theirs(read_whole_file(dir.file("theirs")));
    int err = 0;
    auto reader = open_reader(dir.file("a.adi"), Format::Adi, err);
    ASSERT_TRUE(reader);
    Record r;
    std::size_t n = 0;
    // Both readings advance together, one line against one record. If our reader ends first, the
    // assertion inside the loop stops the test.
    for (std::string line; std::getline(theirs, line); ++n) {
        ASSERT_TRUE(reader->next(r));
        std::vector<std::string> ours;
        // The pairs are sorted because the two readers need not list the fields of a record in the
        // same order.
        for (const Field& f : r.fields) ours.push_back(f.name + "=" + f.value);
        std::sort(ours.begin(), ours.end());
        std::string joined;
        for (const std::string& o : ours) joined += (joined.empty() ? "" : "\t") + o;
        EXPECT_EQ(line, joined);
    }
    EXPECT_EQ(n, 300u);
    // The loop ends with the other reader's lines, so a surplus record in our own reading would go
    // unnoticed without this check.
    EXPECT_FALSE(reader->next(r));
}

namespace {

// Each record of an ADI file as adif-parser-ts reads it and as our reader does, sorted
// "NAME=value" pairs joined by tabs; false when the independent reader is not installed.
bool both_readings(const TempDir& dir, const std::string& adi, std::vector<std::string>& theirs,
                   std::vector<std::string>& ours) {
    const std::string module = std::string(TARNIK_SOURCE_DIR) + "/build/npm/node_modules/adif-parser-ts";
    // Returns before either vector is touched, and the caller then leaves out the comparison.
    if (std::system(("test -d '" + module + "' && command -v node >/dev/null").c_str()) != 0) return false;
    write_all(dir.file("read.js"),
              "const {AdifParser}=require('" + module +
                  "');\n"
                  "const fs=require('fs');\n"
                  "const r=AdifParser.parseAdi(fs.readFileSync(process.argv[2],'latin1')).records;\n"
                  "for(const q of r){console.log(Object.entries(q).map(([k,v])=>k.toUpperCase()+'='+v).sort().join('\\t'));}"
                  "\n");
    EXPECT_EQ(std::system(("node '" + dir.file("read.js") + "' '" + adi + "' > '" + dir.file("theirs") + "'").c_str()),
              0);
    std::stringstream in(read_whole_file(dir.file("theirs")));
    for (std::string line; std::getline(in, line);) theirs.push_back(line);
    int err = 0;
    auto reader = open_reader(adi, Format::Adi, err);
    Record r;
    // If the file cannot be opened, the reader is null and ours stays empty, which the caller sees
    // as a difference from the other reader's lines.
    while (reader && reader->next(r)) {
        std::vector<std::string> fields;
        for (const Field& f : r.fields) fields.push_back(f.name + "=" + f.value);
        std::sort(fields.begin(), fields.end());
        std::string joined;
        for (const std::string& f : fields) joined += (joined.empty() ? "" : "\t") + f;
        ours.push_back(joined);
    }
    return true;
}

// A file that cannot be opened gives an empty vector and no error, so callers must check the size
// they expect.
std::vector<Record> records_of(const std::string& path) {
    int err = 0;
    auto reader = open_reader(path, format_of_name(path), err);
    std::vector<Record> out;
    Record r;
    while (reader && reader->next(r)) out.push_back(r);
    return out;
}

std::string upper_text(std::string s) {
    // Only a to z change, by the ASCII distance of 32 ('a' 97 becomes 'A' 65). The bytes of UTF-8
    // characters pass unchanged, and the locale plays no part.
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

}  // namespace

// Files written by other programs (tests/data/adif, sources in its README): every QSO is taken
// in, and the export of the log gives the values the file had, as an independent reader sees
// them.
TEST(AdifImport, FilesOfOtherProgramsComeInWholeAndGoOutWithTheirValues) {
    struct Case {
        const char* file;
        std::uint64_t read, imported, duplicates;
        const char* confirmed;  // the confirmation every QSO of the file carries, or ""
    };
    const Case cases[] = {
        {"wsjtx_2.6.1.adi", 25, 24, 1, ""},  // KM4RL twice within two minutes
        {"jtdx.adi", 24, 24, 0, ""},
        {"lotwreport.adi", 6, 6, 0, "LOTW_QSL_RCVD"},  // its QSL_RCVD is LoTW's, not a card
        {"eqsl_inbox.adi", 1, 1, 0, "EQSL_QSL_RCVD"},  // its QSL_SENT is the other station's
        {"cqrlog_1.9.1.adi", 3, 3, 0, ""},
        {"adif_305_example.adx", 2, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        make_log(dir, "into", 0);
        const std::string name = std::string("in_") + c.file;
        // The copy keeps the extension of the sample, because the format is chosen from the name
        // both here and when the source is read again.
        const ImportSummary s =
            import_text(dir, name, read_whole_file(std::string(TARNIK_SOURCE_DIR) + "/tests/data/adif/" + c.file));
        EXPECT_EQ(s.read, c.read);
        EXPECT_EQ(s.imported, c.imported);
        EXPECT_EQ(s.duplicates, c.duplicates);
        EXPECT_EQ(s.refused, 0u);
        EXPECT_TRUE(s.rejects_file.empty());

        ExportSummary ex;
        std::string error;
        ASSERT_TRUE(export_log(log_paths(dir.file("into")), dir.file("out.adi"), 0, 0, ex, error)) << error;
        EXPECT_EQ(ex.exported, c.imported);
        expect_valid_adif(dir.file("out.adi"));

        // The values of the source, QSO by QSO.
        const std::vector<Record> source = records_of(dir.file(name)), back = records_of(dir.file("out.adi"));
        ASSERT_EQ(back.size(), c.imported);
        for (const Record& b : back) {
            // The QSOs are paired by call, date and minute, since the export need not keep the
            // source's order. A source time of 130000 is cut to 1300 to match the exported four
            // digits. The times agree without conversion because the export turns the log's local
            // time back into UTC. With two matches the later one is taken.
            const Record* src = nullptr;
            for (const Record& r : source)
                if (upper_text(r.get("CALL")) == b.get("CALL") && r.get("QSO_DATE") == b.get("QSO_DATE") &&
                    r.get("TIME_ON").substr(0, 4) == b.get("TIME_ON"))
                    src = &r;
            ASSERT_NE(src, nullptr) << "no source QSO for " << b.get("CALL") << " " << b.get("QSO_DATE");
            SCOPED_TRACE(b.get("CALL"));
            // An empty string means that the file carries no confirmation, and the first character
            // is enough to tell.
            if (*c.confirmed) {
                EXPECT_EQ(b.get(c.confirmed), "Y");
                EXPECT_NE(b.get("QSL_RCVD"), "Y") << "no paper card";
                EXPECT_EQ(b.find("QSL_SENT"), nullptr);
            }
            EXPECT_EQ(b.get("BAND"), upper_text(src->get("BAND")));
            EXPECT_EQ(b.get("MODE"), upper_text(src->get("MODE")));
            EXPECT_EQ(b.get("SUBMODE"), upper_text(src->get("SUBMODE")));
            for (const char* f : {"RST_SENT", "RST_RCVD"})
                if (!src->get(f).empty()) {
                    EXPECT_EQ(b.get(f), src->get(f)) << f;
                }
            // Only locators of four or six characters are compared, without regard to case: pm95
            // must come back as PM95.
            if (const std::string g = src->get("GRIDSQUARE"); g.size() == 4 || g.size() == 6) {
                EXPECT_EQ(b.get("GRIDSQUARE"), upper_text(g));
            }
            // FREQ to the field's 7 characters; a band given as FREQ ("144") is the band.
            if (const std::string f = src->get("FREQ"); !f.empty() && b.find("FREQ")) {
                // Seven characters leave four decimals for a frequency such as 14.074123, which
                // comes back as 14.0741. The difference of 0.000023 lies within the tolerance.
                EXPECT_NEAR(std::atof(b.get("FREQ").c_str()), std::atof(f.c_str()), 0.0001);
            } else if (!f.empty()) {
                // The export may leave FREQ out only if the source value has no decimal point. A
                // real frequency such as 14.074 must not disappear.
                EXPECT_EQ(f.find('.'), std::string::npos) << "FREQ " << f << " left out";
            }
        }

        std::vector<std::string> theirs, ours;
        if (both_readings(dir, dir.file("out.adi"), theirs, ours)) {
            // Comparing whole vectors checks the number and order of the records as well as their
            // fields.
            EXPECT_EQ(theirs, ours);
        }
    }
}
