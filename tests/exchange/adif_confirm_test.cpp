// tarnik_adif confirm: a LoTW or eQSL download marks the matching QSOs of the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "exchange/adif_confirm.h"
#include "exchange/adif_log.h"
#include "adif_text_records.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

using tarnik::adif::testing::f;
using tarnik::adif::testing::qso;
using tarnik::adif::testing::rcv_marks;
using tarnik::adif::testing::write_all;

}  // namespace

// Runs one report through confirm_log twice against a log of five QSOs. Each report record is made
// to end in one of the four counters, and the received marks in the table show which QSOs were
// changed.
TEST(AdifConfirm, ADownloadMarksTheMatchingQsosAndNeverLowersAMark) {
    TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("log") + "'").c_str()), 0);
    ASSERT_EQ(synthetic::write_log(dir.file("log"), 0, 1), err::OK);
    {
        // Builds the index files for the new table. The slots are closed at the end of the block,
        // because import_log and confirm_log are given only paths and open the log themselves.
        StandardIndexPaths paths;
        paths.qso_table = dir.file("log/TARNIK.DBS");
        for (int i = 0; i < INDEX_SLOT_COUNT; ++i) paths.index[i] = dir.file("log/TARNIK.DX" + std::to_string(i));
        IndexSlots slots;
        IndexRebuildContext ctx;
        ctx.starting_up = true;
        rebuild_standard_indexes(slots, paths, 3, ctx);
        index_slots_close(slots);
    }
    // The log: five QSOs, the third with a paper card already.
    write_all(dir.file("log.adi"), "<EOH>\n" + qso("JA1ABC", "1200", "20M", "FT8") + qso("W1AW", "1300", "40M", "CW") +
                                       qso("K1ABC", "1400", "20M", "SSB", f("QSL_RCVD", "Y")) +
                                       qso("JA1ABC", "1500", "40M", "CW") + qso("DL2XX", "1600", "15M", "RTTY"));
    ImportSummary im;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("log.adi"), log_paths(dir.file("log")), im, error)) << error;
    ASSERT_EQ(im.imported, 5u);
    // One character for each QSO in log order: only the third, imported with QSL_RCVD Y, has the
    // mark of a paper card.
    ASSERT_EQ(rcv_marks(dir.file("log/TARNIK.DBS")), "  *  ");

    const std::string lotw = f("APP_LoTW_OWNCALL", "JA1XYZ") + f("QSL_RCVD", "Y");
    // The times need not agree exactly: 120015 matches 1200, 1310 matches 1300 and 1555 matches
    // 1600. The call sign W1AW/4 matches W1AW as well.
    write_all(dir.file("report.adi"),
              "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<eoh>\n" +
                  qso("JA1ABC", "120015", "20M", "FT8", lotw) +                   // matched
                  qso("W1AW/4", "1310", "40M", "CW", lotw) +                      // the same station, ten minutes on
                  qso("K1ABC", "1400", "20M", "SSB", lotw) +                      // has a card: stays a card
                  qso("JA1ABC", "1200", "20M", "CW", lotw) +                      // another mode group
                  qso("DL1XYZ", "1200", "20M", "FT8", lotw) +                     // not in the log
                  qso("JA1ABC", "1500", "40M", "CW", f("QSL_RCVD", "N")) +        // confirms nothing
                  qso("DL2XX", "1555", "15M", "RTTY", f("EQSL_QSL_RCVD", "Y")) +  // eQSL
                  qso("JA1ABC", "1201", "20M", "FT8", lotw));                     // the same confirmation again
    ConfirmSummary s;
    ASSERT_TRUE(confirm_log(dir.file("report.adi"), log_paths(dir.file("log")), ConfirmOptions{}, s, error)) << error;
    // The four counters below add up to the eight records read. Matched are the first, second and
    // seventh; already confirmed are the third, which has a card, and the eighth, which repeats
    // the first; not found are the fourth and fifth; the sixth, with QSL_RCVD N, is no
    // confirmation.
    EXPECT_EQ(s.read, 8u);
    EXPECT_EQ(s.matched, 3u);
    EXPECT_EQ(s.already_confirmed, 2u);
    EXPECT_EQ(s.not_found, 2u);
    EXPECT_EQ(s.not_confirmations, 1u);
    // The first two QSOs now have the LoTW mark L, the third keeps its *, the fourth stays blank
    // and the fifth has the eQSL mark.
    EXPECT_EQ(rcv_marks(dir.file("log/TARNIK.DBS")), std::string("LL* ") + EQSL_MARK);
    EXPECT_EQ(s.not_found_file, dir.file("report.notfound.adi"));
    const std::string nf = read_whole_file(dir.file("report.notfound.adi"));
    EXPECT_NE(nf.find("<CALL:6>DL1XYZ"), std::string::npos);
    // The number is the record's place in the report, counted from 1.
    EXPECT_NE(nf.find("# 4: "), std::string::npos) << "the CW QSO is not the FT8 one";

    // A second run changes nothing.
    ConfirmSummary again;
    ASSERT_TRUE(confirm_log(dir.file("report.adi"), log_paths(dir.file("log")), ConfirmOptions{}, again, error));
    EXPECT_EQ(again.matched, 0u);
    // The three matched in the first run now join the two that were confirmed before, 3 + 2 = 5.
    EXPECT_EQ(again.already_confirmed, 5u);
    EXPECT_EQ(rcv_marks(dir.file("log/TARNIK.DBS")), std::string("LL* ") + EQSL_MARK);
}
