// What the DOS record cannot hold lives in the extension table beside the log: whole calls,
// reports such as 5NN, the services' upload and confirmation state and fields without a home
// come back exactly on export; exports for a service and their marks; confirmations recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "adif_validator.h"
#include "db/dbf_table.h"
#include "db/extension_table.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "exchange/adif_confirm.h"
#include "exchange/adif_files.h"
#include "exchange/adif_log.h"
#include "platform/clock.h"
#include "adif_text_records.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

using tarnik::adif::testing::f;
using tarnik::adif::testing::qso;
using tarnik::adif::testing::write_all;

// Sets up a log with no QSOs in its own folder and builds its index files, so the Nth record
// imported later is also record N of the table. An ASSERT in here leaves only this helper, not the
// test that called it.
void make_log(const TempDir& dir, const std::string& folder) {
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file(folder) + "'").c_str()), 0);
    ASSERT_EQ(synthetic::write_log(dir.file(folder), 0, 1), err::OK);
    StandardIndexPaths paths;
    paths.qso_table = dir.file(folder + "/TARNIK.DBS");
    for (int i = 0; i < INDEX_SLOT_COUNT; ++i) paths.index[i] = dir.file(folder + "/TARNIK.DX" + std::to_string(i));
    IndexSlots slots;
    IndexRebuildContext ctx;
    ctx.starting_up = true;
    rebuild_standard_indexes(slots, paths, 3, ctx);
    index_slots_close(slots);
}

// Picks ADI or ADX by the file's name, so one helper reads both kinds of export. A file that
// cannot be opened is reported as a failure and gives an empty list, which is why the tests assert
// the size before they index into the result.
std::vector<Record> read_adif(const std::string& path) {
    int e = 0;
    std::unique_ptr<Reader> r = open_reader(path, format_of_name(path), e);
    EXPECT_TRUE(r) << path;
    std::vector<Record> out;
    Record rec;
    while (r && r->next(rec)) out.push_back(rec);
    return out;
}

// Each record's fields as one text, for comparing files.
std::vector<std::string> texts(const std::vector<Record>& rs) {
    // Fields are joined in the order they were read, for example "CALL=W1AW;MODE=CW;", so two
    // files compare equal only when names, values and the order of both fields and records agree.
    std::vector<std::string> out;
    for (const Record& r : rs) {
        std::string t;
        for (const Field& x : r.fields) t += x.name + "=" + x.value + ";";
        out.push_back(t);
    }
    return out;
}

// The tests address these five records by position, so their order matters. The first three calls
// have 10, 11 and 8 characters, more than the seven of the record's call; FP/G4EAG is the one
// already uploaded to LoTW, and W1AW is the plain QSO that needs no extension row.
const std::string THEIRS =
    "<EOH>\n" + qso("8J3OLYMPIC", "0100", "20M", "SSB") +
    qso("HB0/OK6DJ/P", "0200", "40M", "CW", f("RST_SENT", "5NN") + f("RST_RCVD", "5NN")) +
    qso("FP/G4EAG", "0300", "15M", "FT8",
        f("LOTW_QSL_SENT", "Y") + f("LOTW_QSLSDATE", "20240102") + f("CLUBLOG_QSO_UPLOAD_STATUS", "Y") +
            f("CLUBLOG_QSO_UPLOAD_DATE", "20240103")) +
    qso("JA1ABC", "0400", "2M", "FM", f("PROP_MODE", "SAT") + f("SAT_NAME", "AO-91") + f("GRIDSQUARE", "PM95VQ12")) +
    qso("W1AW", "0500", "20M", "CW");

}  // namespace

TEST(AdifExtension, WhatTheRecordCannotHoldComesBackExactlyAndSurvivesARoundTrip) {
    TempDir dir;
    make_log(dir, "a");
    write_all(dir.file("theirs.adi"), THEIRS);
    ImportSummary im;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("theirs.adi"), log_paths(dir.file("a")), im, error)) << error;
    EXPECT_EQ(im.imported, 5u);
    EXPECT_EQ(im.refused, 0u);
    EXPECT_EQ(im.notes.long_calls, 3u);
    // Reports are counted one by one, not by QSO: the sent and the received 5NN of HB0/OK6DJ/P
    // make the two.
    EXPECT_EQ(im.notes.reports_not_kept, 2u) << "5NN is not in the record, only in the extension table";

    ExportSummary ex;
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("a.adi"), 1, 0, ex, error)) << error;
    const std::vector<Record> out = read_adif(dir.file("a.adi"));
    ASSERT_EQ(out.size(), 5u);
    // Every exported record also goes through the validator, so a value that came back unchanged
    // but is not valid ADIF still fails the test.
    for (const Record& r : out)
        for (const std::string& fault : adif_check::faults(r)) ADD_FAILURE() << r.get("CALL") << ": " << fault;
    EXPECT_EQ(out[0].get("CALL"), "8J3OLYMPIC");
    EXPECT_EQ(out[1].get("CALL"), "HB0/OK6DJ/P");
    EXPECT_EQ(out[1].get("RST_SENT"), "5NN");
    EXPECT_EQ(out[1].get("RST_RCVD"), "5NN");
    EXPECT_EQ(out[2].get("CALL"), "FP/G4EAG");
    EXPECT_EQ(out[2].get("LOTW_QSL_SENT"), "Y");
    EXPECT_EQ(out[2].get("LOTW_QSLSDATE"), "20240102");
    EXPECT_EQ(out[2].get("CLUBLOG_QSO_UPLOAD_STATUS"), "Y");
    EXPECT_EQ(out[2].get("CLUBLOG_QSO_UPLOAD_DATE"), "20240103");
    EXPECT_EQ(out[3].get("PROP_MODE"), "SAT");
    EXPECT_EQ(out[3].get("SAT_NAME"), "AO-91");
    EXPECT_EQ(out[3].get("GRIDSQUARE"), "PM95VQ12");
    EXPECT_EQ(out[4].get("CALL"), "W1AW");

    // The same file again adds nothing: duplicates are found by the whole call.
    ImportSummary twice;
    // A fresh summary keeps the counts of the first import out of this one. Three of the five
    // calls are too long for the record, so they are recognised only if the search takes the
    // extension table into account.
    ASSERT_TRUE(import_log(dir.file("theirs.adi"), log_paths(dir.file("a")), twice, error)) << error;
    EXPECT_EQ(twice.imported, 0u);
    EXPECT_EQ(twice.duplicates, 5u);

    // Our export into an empty log and out again: the same records.
    make_log(dir, "b");
    ImportSummary back;
    ASSERT_TRUE(import_log(dir.file("a.adi"), log_paths(dir.file("b")), back, error)) << error;
    EXPECT_EQ(back.imported, 5u);
    ASSERT_TRUE(export_log(log_paths(dir.file("b")), dir.file("b.adi"), 1, 0, ex, error)) << error;
    // The variable out was read from a.adi before log b existed, so this compares the export of b
    // with the very file b was filled from.
    EXPECT_EQ(texts(read_adif(dir.file("b.adi"))), texts(out));
    ExtensionRows a_rows, b_rows;
    // Table a is loaded after the file was imported a second time, so the comparison also shows
    // that the five duplicates neither added rows nor changed any.
    ASSERT_EQ(extension_load(dir.file("a/TARNIK.DBX"), a_rows), err::OK);
    ASSERT_EQ(extension_load(dir.file("b/TARNIK.DBX"), b_rows), err::OK);
    EXPECT_EQ(a_rows.size(), 4u) << "every QSO but W1AW has a row";
    EXPECT_EQ(a_rows, b_rows);
}

// Two logs made the same way receive the same two QSOs and differ only in one PROP_MODE field. Any
// difference between their DOS files would therefore come from the extension data.
TEST(AdifExtension, ALogWithoutExtensionsGetsNoTableAndTheDosFilesAreTheSame) {
    TempDir dir;
    make_log(dir, "plain");
    make_log(dir, "ext");
    // The same QSOs, the second file with a field without a home.
    write_all(dir.file("plain.adi"),
              "<EOH>\n" + qso("JA1ABC", "0100", "20M", "CW") + qso("W1AW", "0200", "40M", "SSB"));
    write_all(dir.file("ext.adi"),
              "<EOH>\n" + qso("JA1ABC", "0100", "20M", "CW", f("PROP_MODE", "ES")) + qso("W1AW", "0200", "40M", "SSB"));
    // Both imports share this summary because its counts are not looked at here; the test judges
    // by the files alone.
    ImportSummary s;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("plain.adi"), log_paths(dir.file("plain")), s, error)) << error;
    ASSERT_TRUE(import_log(dir.file("ext.adi"), log_paths(dir.file("ext")), s, error)) << error;
    EXPECT_FALSE(std::ifstream(dir.file("plain/TARNIK.DBX")).good()) << "no row needed, no file made";
    EXPECT_TRUE(std::ifstream(dir.file("ext/TARNIK.DBX")).good());
    // Compared byte by byte: the QSO table, its companion DBR file and the first two indexes. The
    // extension table is left out, as it exists for one of the logs only.
    for (const char* ext : {"DBS", "DBR", "DX0", "DX1"})
        EXPECT_EQ(read_whole_file(dir.file(std::string("plain/TARNIK.") + ext)),
                  read_whole_file(dir.file(std::string("ext/TARNIK.") + ext)))
            << ext;
}

TEST(AdifExtension, AnExportForAServiceTakesOnlyWhatIsNotUploadedAndMarksItWhenComplete) {
    platform::FixedClock clock;
    // 10:00 in Japan is 01:00 UTC on the same day, so the upload marks checked below must read
    // 20250304. The clock has to be fixed before the export that writes them.
    clock.set_jst(2025, 3, 4, 10, 0);
    platform::ScopedClock scoped(clock);
    TempDir dir;
    make_log(dir, "a");
    // Two more QSOs follow the five: JA1XYZ/ becomes record 6 and JA2XYZ record 7. The last is
    // spelled out field by field because it carries a frequency and no band, whereas qso() is
    // given a band.
    write_all(dir.file("theirs.adi"), THEIRS + qso("JA1XYZ/", "0600", "20M", "CW") + f("CALL", "JA2XYZ") +
                                          f("QSO_DATE", "20240101") + f("TIME_ON", "0700") + f("FREQ", "4.63") +
                                          f("MODE", "CW") + "<EOR>\n");
    ImportSummary im;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("theirs.adi"), log_paths(dir.file("a")), im, error)) << error;
    ASSERT_EQ(im.imported, 7u);

    // The second value asks for the exported QSOs to be marked as uploaded; the eQSL export
    // further down passes false and marks none.
    ServiceExport lotw{Service::Lotw, true};
    ExportSummary s;
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("lotw.adi"), 1, 0, s, error, {}, &lotw)) << error;
    // The seven QSOs must be fully accounted for: one already uploaded, one refused and five
    // written and marked.
    EXPECT_EQ(s.already_uploaded, 1u) << "FP/G4EAG came with LOTW_QSL_SENT Y";
    EXPECT_EQ(s.refused_count, 1u) << "a call ending in / is refused by LoTW";
    // The refused QSOs are listed by record number counted from 1, so JA1XYZ/, the sixth record,
    // appears as 6.
    EXPECT_EQ(s.refused_by_service, std::vector<std::uint32_t>{6});
    EXPECT_EQ(s.marked, 5u);
    const std::vector<Record> out = read_adif(dir.file("lotw.adi"));
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].get("CALL"), "8J3OLYMPIC");
    // With FP/G4EAG left out the later records move up, so JA1ABC, the fourth of the log, is
    // out[2] here. Comparing the whole text proves that its GRIDSQUARE was not written, which
    // looking up single fields would miss.
    EXPECT_EQ(texts({out[2]}), texts({[] {
                  Record r;
                  r.add("CALL", "JA1ABC");
                  r.add("QSO_DATE", "20240101");
                  r.add("TIME_ON", "0400");
                  r.add("BAND", "2M");
                  r.add("MODE", "FM");
                  r.add("PROP_MODE", "SAT");
                  r.add("SAT_NAME", "AO-91");
                  return r;
              }()}))
        << "the fields LoTW takes, nothing else";
    EXPECT_EQ(out[4].get("FREQ"), "4.63") << "a frequency of no band goes as FREQ";

    // Marked today (UTC), and a second export for LoTW finds nothing new; eQSL still all.
    ExtensionRows rows;
    ASSERT_EQ(extension_load(dir.file("a/TARNIK.DBX"), rows), err::OK);
    std::size_t sent_today = 0;
    // Each comparison adds 0 or 1. FP/G4EAG keeps its date of 2024 and JA1XYZ/ was never sent,
    // which leaves five of the seven.
    for (const auto& [key, e] : rows) sent_today += e.of(Service::Lotw).sent_date == "20250304";
    EXPECT_EQ(sent_today, 5u);
    ExportSummary again;
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("lotw2.adi"), 1, 0, again, error, {}, &lotw)) << error;
    EXPECT_EQ(again.exported, 0u);
    // The five marked by the first export and FP/G4EAG make six. JA1XYZ/ is not among them,
    // because a refusal leaves no mark.
    EXPECT_EQ(again.already_uploaded, 6u);
    ServiceExport eqsl{Service::Eqsl, false};
    ExportSummary e;
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("eqsl.adi"), 1, 0, e, error, {}, &eqsl)) << error;
    // Upload state is kept for each service separately, so the LoTW marks hold nothing back from
    // eQSL, and JA1XYZ/, which LoTW refused, goes out too.
    EXPECT_EQ(e.exported, 7u);
    EXPECT_EQ(e.marked, 0u);

    // The full export carries the marks.
    ExportSummary full;
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("all.adi"), 1, 0, full, error)) << error;
    const std::vector<Record> all = read_adif(dir.file("all.adi"));
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0].get("LOTW_QSL_SENT"), "Y");
    EXPECT_EQ(all[0].get("LOTW_QSLSDATE"), "20250304");
    EXPECT_EQ(all[2].get("LOTW_QSLSDATE"), "20240102") << "an earlier upload keeps its date";
    // A field that is absent reads as an empty text, so this shows that the refused QSO carries no
    // sent status at all.
    EXPECT_EQ(all[5].get("LOTW_QSL_SENT"), "") << "never given to LoTW";
}

TEST(AdifExtension, ConfirmationsAreRecordedAndTheServicesMarksCanBeTurnedOff) {
    TempDir dir;
    make_log(dir, "a");
    write_all(dir.file("log.adi"), "<EOH>\n" + qso("8J3OLYMPIC", "0100", "20M", "SSB") +
                                       qso("JA1ABC", "0200", "40M", "CW") + qso("W1AW", "0300", "15M", "FT8"));
    ImportSummary im;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("log.adi"), log_paths(dir.file("a")), im, error)) << error;
    // In LoTW's report the plain QSL_RCVD and QSLRDATE speak of LoTW's own confirmation, so they
    // must come out as LOTW_QSL_RCVD and LOTW_QSLRDATE and not as a paper card. The third record
    // names eQSL in its own field instead.
    const std::string lotw = f("APP_LoTW_OWNCALL", "JA1XYZ") + f("QSL_RCVD", "Y") + f("QSLRDATE", "20240305");
    write_all(dir.file("report.adi"), "<PROGRAMID:4>LoTW\n<eoh>\n" + qso("8J3OLYMPIC", "0100", "20M", "SSB", lotw) +
                                          qso("JA1ABC", "0200", "40M", "CW", lotw) +
                                          qso("W1AW", "0300", "15M", "FT8", f("EQSL_QSL_RCVD", "Y")));
    ConfirmOptions cards_only;
    // With this off a confirmation goes to the extension table only, and the RCV mark in the QSO
    // record stays as it was.
    cards_only.service_marks = false;
    ConfirmSummary s;
    ASSERT_TRUE(confirm_log(dir.file("report.adi"), log_paths(dir.file("a")), cards_only, s, error)) << error;
    EXPECT_EQ(s.matched, 3u) << "the whole call of the extension table matches";
    EXPECT_EQ(s.not_found, 0u);

    ExportSummary ex;
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("out.adi"), 1, 0, ex, error)) << error;
    const std::vector<Record> out = read_adif(dir.file("out.adi"));
    ASSERT_EQ(out.size(), 3u);
    for (const Record& r : out) EXPECT_EQ(r.get("QSL_RCVD"), "N") << "no RCV mark was set";
    EXPECT_EQ(out[0].get("LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(out[0].get("LOTW_QSLRDATE"), "20240305");
    EXPECT_EQ(out[1].get("LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(out[2].get("EQSL_QSL_RCVD"), "Y");

    // With the marks on, a second run sets them, counting nothing as new.
    ConfirmSummary marks;
    // The default options have the marks on. All three confirmations are already recorded, so none
    // counts as matched, yet the run must still write the marks into the records.
    ASSERT_TRUE(confirm_log(dir.file("report.adi"), log_paths(dir.file("a")), ConfirmOptions{}, marks, error));
    EXPECT_EQ(marks.matched, 0u);
    EXPECT_EQ(marks.already_confirmed, 3u);
    ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file("out2.adi"), 1, 0, ex, error)) << error;
    const std::vector<Record> out2 = read_adif(dir.file("out2.adi"));
    ASSERT_EQ(out2.size(), 3u);
    EXPECT_EQ(out2[0].get("QSL_RCVD"), "") << "LoTW's mark L is LOTW_QSL_RCVD, not a card";
}

TEST(AdifExtension, ATextShiftJisCannotHoldComesBackWholeUntilTheRecordIsEdited) {
    // The u8 literals are made of char8_t, which std::string does not take, so their bytes are
    // passed on as plain char.
    auto s8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    // The input is built as ADX because these texts are not ASCII, which an ADI file cannot carry.
    auto rec = [](const std::string& call, const std::string& time, const std::string& texts) {
        return "<RECORD><CALL>" + call + "</CALL><QSO_DATE>20240301</QSO_DATE><TIME_ON>" + time +
               "</TIME_ON><BAND>20M</BAND><MODE>CW</MODE>" + texts + "</RECORD>";
    };
    // Four characters outside Shift-JIS: 𠮷 and 𩸽 kept (two records), 𠀋 in a name edited
    // later, and 𠮷 in a comment too long for the row's 200 characters.
    // (Kept out of the checks' macros, which spell their arguments in the CP932 of the build.)
    const std::string yoshi = s8(u8"𠮷"), yoshida = s8(u8"𠮷田"), hokke_machi = s8(u8"𩸽町"), geta = s8(u8"〓");
    // The text has 4 + 190 = 194 bytes. In the row's form it would follow "<COMMENT_INTL:194:=",
    // eight digits of digest and ">", 28 characters, so it needs 222 where 200 fit.
    const std::string long_comment = yoshi + std::string(190, 'x');
    TempDir dir;
    make_log(dir, "a");
    write_all(
        dir.file("in.adx"),
        "<?xml version=\"1.0\"?><ADX><HEADER><ADIF_VER>3.1.4</ADIF_VER></HEADER><RECORDS>" +
            rec("JA1AAA", "0100",
                "<NAME_INTL>" + yoshida + "</NAME_INTL><QTH_INTL>" + hokke_machi + "</QTH_INTL><NOTES>n</NOTES>") +
            rec("JA1BBB", "0200", "<NAME_INTL>" + s8(u8"𠀋子") + "</NAME_INTL>") +
            rec("JA1CCC", "0300", "<COMMENT_INTL>" + long_comment + "</COMMENT_INTL>") + "</RECORDS></ADX>");
    ImportSummary im;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("in.adx"), log_paths(dir.file("a")), im, error)) << error;
    ASSERT_EQ(im.imported, 3u);
    EXPECT_EQ(im.notes.replaced_characters, 1u) << "only the comment's U+20BB7 is lost";
    {
        // The row's form (docs/ADIF.md): the field, its length, the digest of the stored 〓田.
        ExtensionRows rows;
        ASSERT_EQ(extension_load(dir.file("a/TARNIK.DBX"), rows), err::OK);
        std::size_t found = 0;
        // The length counts UTF-8 bytes: 4 for the first character and 3 for the second make the
        // 7. The digest ties the original to the text stored in the record, so a later edit of the
        // name can be noticed.
        for (const auto& [key, e] : rows)
            found += e.fields.find("<NAME_INTL:7:=749c4ede>" + yoshida) != std::string::npos;
        EXPECT_EQ(found, 1u);
    }

    // The operator types a new name for JA1BBB on the entry screen (the record's NAME bytes).
    {
        // The edit is made in the QSO table alone and the extension row is left untouched. It
        // still holds the old original, now with a digest that no longer fits the stored name.
        DbfTable t;
        ASSERT_EQ(dbf_open(dir.file("a/TARNIK.DBS"), t), err::OK);
        std::vector<std::uint8_t> data(t.data_length());
        // Records are numbered from 1, and the last number is the record count itself.
        for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
            ASSERT_EQ(dbf_read(t, n, data.data()), err::OK);
            QsoRecord q;
            qso_unpack(data.data(), q);
            // The call comes back padded with blanks to seven characters, so the comparison needs
            // the trailing blank.
            if (q.call_sign() != "JA1BBB ") continue;
            // Six letters and six blanks overwrite twelve bytes, so nothing of the old name is
            // left behind the new one.
            const std::string name = "SUZUKI      ";
            std::copy(name.begin(), name.end(), q.name.begin());
            qso_pack(q, data.data());
            ASSERT_EQ(dbf_write(t, n, data.data()), err::OK);
        }
        ASSERT_EQ(dbf_close(t), err::OK);
    }

    ExportSummary ex;
    // The same log is written in both formats, as the expectations differ: ADX can carry the
    // originals, while ADI must leave such texts out.
    for (const char* file : {"out.adx", "out.adi"}) {
        SCOPED_TRACE(file);
        const bool adx = std::string(file) == "out.adx";
        ASSERT_TRUE(export_log(log_paths(dir.file("a")), dir.file(file), 1, 0, ex, error)) << error;
        const std::vector<Record> out = read_adif(dir.file(file));
        ASSERT_EQ(out.size(), 3u);
        for (const Record& r : out) {
            for (const std::string& fault : adif_check::faults(r)) ADD_FAILURE() << r.get("CALL") << ": " << fault;
            if (r.get("CALL") == "JA1AAA") {
                // ADI holds no text but ASCII: neither the original nor the 〓 text is written.
                EXPECT_EQ(r.get("NAME_INTL"), adx ? yoshida : "");
                EXPECT_EQ(r.get("QTH_INTL"), adx ? hokke_machi : "");
                EXPECT_EQ(r.find("NAME"), nullptr);
                EXPECT_EQ(r.get("NOTES"), "n") << "the homeless field beside the originals";
            } else if (r.get("CALL") == "JA1BBB") {
                EXPECT_EQ(r.get("NAME"), "SUZUKI") << "the edited text, never the stale original";
                // Looking for the field itself, not its value, tells a missing NAME_INTL from an
                // empty one. The new name is ASCII and so belongs in NAME in both formats.
                EXPECT_EQ(r.find("NAME_INTL"), nullptr);
            } else {
                // The original did not fit the row: 〓 as before, the comment cut where the
                // remarks end.
                const std::string c = r.get("COMMENT_INTL");
                // The substitute character takes three bytes in UTF-8, hence the first three. In
                // the ADI case the field is missing, and the start of an empty text is empty as
                // well.
                EXPECT_EQ(c.substr(0, 3), adx ? geta : "");
                EXPECT_EQ(c.find(yoshi), std::string::npos);
            }
        }
    }

    // Our ADX into an empty log and out again: the originals still come back.
    make_log(dir, "b");
    ImportSummary back;
    // The ADX export has to be the source here, since the ADI one has already dropped the texts
    // this round trip is about.
    ASSERT_TRUE(import_log(dir.file("out.adx"), log_paths(dir.file("b")), back, error)) << error;
    EXPECT_EQ(back.notes.replaced_characters, 0u) << "the 〓 of the comment is a character of its own now";
    ASSERT_TRUE(export_log(log_paths(dir.file("b")), dir.file("b.adx"), 1, 0, ex, error)) << error;
    EXPECT_EQ(texts(read_adif(dir.file("b.adx"))), texts(read_adif(dir.file("out.adx"))));
}
