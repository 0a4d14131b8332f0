// A duplicate of an ADIF import gives the service state and card mark it carries to the QSO
// the log holds, raising and never lowering, and the summary counts those QSOs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "exchange/adif_files.h"
#include "exchange/adif_log.h"
#include "adif_text_records.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

using tarnik::adif::testing::f;
using tarnik::adif::testing::qso;
using tarnik::adif::testing::rcv_marks;
using tarnik::adif::testing::write_all;

ImportSummary import(const TempDir& dir, const std::string& name, const std::string& text) {
    write_all(dir.file(name), "<EOH>\n" + text);
    ImportSummary s;
    std::string error;
    EXPECT_TRUE(import_log(dir.file(name), log_paths(dir.file("log")), s, error)) << error;
    return s;
}

// The exported records by call.
std::map<std::string, Record> exported(const TempDir& dir) {
    ExportSummary ex;
    std::string error;
    EXPECT_TRUE(export_log(log_paths(dir.file("log")), dir.file("out.adi"), 0, 0, ex, error)) << error;
    int err = 0;
    auto reader = open_reader(dir.file("out.adi"), Format::Adi, err);
    std::map<std::string, Record> out;
    Record r;
    while (reader && reader->next(r)) out[r.get("CALL")] = r;
    return out;
}

}  // namespace

TEST(AdifMerge, ADuplicateGivesItsConfirmationsToTheQsoOfTheLogAndNeverLowersOne) {
    TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("log") + "'").c_str()), 0);
    ASSERT_EQ(synthetic::write_log(dir.file("log"), 0, 1), err::OK);
    // The log: a QSO with nothing, one with a paper card, one uploaded to LoTW, a long call.
    ImportSummary first =
        import(dir, "log.adi",
               qso("JA1ABC", "1200", "20M", "FT8") + qso("W1AW", "1300", "40M", "CW", f("QSL_RCVD", "Y")) +
                   qso("K1ABC", "1400", "20M", "SSB", f("LOTW_QSL_SENT", "Y") + f("LOTW_QSLSDATE", "20240102")) +
                   qso("8J3OLYMPIC", "1500", "15M", "SSB"));
    ASSERT_EQ(first.imported, 4u);
    ASSERT_EQ(rcv_marks(dir.file("log/TARNIK.DBS")), " *  ");

    // Another program's backup of the same QSOs (its times a minute off), knowing more.
    const std::string backup = qso("JA1ABC", "1201", "20M", "FT8",
                                   f("LOTW_QSL_RCVD", "Y") + f("LOTW_QSLRDATE", "20240301") + f("EQSL_QSL_SENT", "Y")) +
                               qso("W1AW", "1300", "40M", "CW", f("LOTW_QSL_RCVD", "Y")) +
                               qso("K1ABC", "1359", "20M", "SSB", f("LOTW_QSL_SENT", "N")) +
                               qso("8J3OLYMPIC", "1500", "15M", "SSB", f("CLUBLOG_QSO_UPLOAD_STATUS", "Y")) +
                               // Within the file: the second is a duplicate of the first, which it confirms.
                               qso("N0XYZ", "1000", "20M", "CW") +
                               qso("N0XYZ", "1001", "20M", "CW", f("EQSL_QSL_RCVD", "Y"));
    const ImportSummary s = import(dir, "backup.adi", backup);
    EXPECT_EQ(s.imported, 1u);
    EXPECT_EQ(s.duplicates, 5u);
    EXPECT_EQ(s.merged, 4u) << "JA1ABC, W1AW, 8J3OLYMPIC and N0XYZ; K1ABC's N lowers nothing";
    // The RCV marks: LoTW's over a blank, the card's kept, none set by a "not sent".
    EXPECT_EQ(rcv_marks(dir.file("log/TARNIK.DBS")), "L*  E");

    std::map<std::string, Record> out = exported(dir);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out["JA1ABC"].get("LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(out["JA1ABC"].get("LOTW_QSLRDATE"), "20240301");
    EXPECT_EQ(out["JA1ABC"].get("EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(out["W1AW"].get("LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(out["W1AW"].get("QSL_RCVD"), "Y") << "the paper card stays";
    EXPECT_EQ(out["K1ABC"].get("LOTW_QSL_SENT"), "Y");
    EXPECT_EQ(out["K1ABC"].get("LOTW_QSLSDATE"), "20240102");
    EXPECT_EQ(out["8J3OLYMPIC"].get("CLUBLOG_QSO_UPLOAD_STATUS"), "Y") << "the whole call's row";
    EXPECT_EQ(out["N0XYZ"].get("EQSL_QSL_RCVD"), "Y");

    // Once merged, the same backup brings nothing new.
    const ImportSummary again = import(dir, "again.adi", backup);
    EXPECT_EQ(again.imported, 0u);
    EXPECT_EQ(again.duplicates, 6u);
    EXPECT_EQ(again.merged, 0u);
    EXPECT_EQ(rcv_marks(dir.file("log/TARNIK.DBS")), "L*  E");
}
