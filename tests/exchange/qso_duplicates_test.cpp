// The duplicate check of an import: the same call sign (whole, when the record holds only a
// part of it), band and mode at most two minutes apart, whichever four-minute spans the two
// times fall in, before 1970 as after.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "adif_text_records.h"
#include "db/qso_record.h"
#include "exchange/adif_log.h"
#include "exchange/qso_adif.h"
#include "exchange/qso_duplicates.h"
#include "platform/file.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

QsoRecord qso(int year, int hour, int minute, const char* freq = "7.025", const char* mode = "CW") {
    QsoRecord r = QsoRecord::blank();
    const std::string call = "JA1ABC ";
    for (int i = 0; i < 6; ++i) r.calls[static_cast<std::size_t>(i)] = call[static_cast<std::size_t>(i)];
    r.ign = call[6];
    r.date = date_encode(year, 5, 1);
    r.time = time_encode(hour, minute, true);
    r.freq = freq_pack(freq);
    set_field(r.mode, mode);
    return r;
}

TEST(QsoDuplicates, TwoMinutesApartInAnySpanIsTheSameContactAndThreeIsNot) {
    for (int year : {1955, 1969, 2024}) {
        for (int start = 0; start < 8; ++start) {
            SCOPED_TRACE(std::to_string(year) + " 12:0" + std::to_string(start));
            Duplicates d;
            d.add(qso(year, 12, start + 10));
            for (int delta = -4; delta <= 4; ++delta) {
                const bool same = delta >= -2 && delta <= 2;
                EXPECT_EQ(d.contains(qso(year, 12, start + 10 + delta)), same) << delta;
                EXPECT_EQ(same_contact(qso(year, 12, start + 10), qso(year, 12, start + 10 + delta)), same) << delta;
            }
        }
    }
}

TEST(QsoDuplicates, CallBandModeAndWholeCallEachTellContactsApart) {
    Duplicates d;
    d.add(qso(2024, 12, 0));
    d.add(qso(2024, 13, 0), "JA1ABCDEF");
    EXPECT_TRUE(d.contains(qso(2024, 12, 1)));
    EXPECT_TRUE(d.contains(qso(2024, 12, 0, "7.030")));  // the same band
    EXPECT_FALSE(d.contains(qso(2024, 12, 0, "14.025")));
    EXPECT_FALSE(d.contains(qso(2024, 12, 0, "7.025", "SSB")));
    EXPECT_FALSE(d.contains(qso(2024, 12, 0), "JA1ABCXYZ"));
    EXPECT_TRUE(d.contains(qso(2024, 13, 1), "JA1ABCDEF"));
    EXPECT_FALSE(d.contains(qso(2024, 13, 1), "JA1ABCDEG"));
    EXPECT_FALSE(d.contains(qso(2024, 13, 1)));  // the part the record holds is not the whole call
    EXPECT_FALSE(d.contains(qso(2025, 12, 0)));
}

// A check whose memory is full puts its entries into sorted runs on disk: every answer stays
// the one a check with all of them in memory gives (many runs, lookups across block edges,
// QSOs of the log added before the file's); and when no work file can be made, everything
// stays in memory with the same answers.
TEST(QsoDuplicates, AfterItsMemoryGoesToDiskEveryAnswerIsTheSame) {
    TempDir dir;
    Duplicates small(dir.path(), 1024), whole, nowhere(dir.file("missing"), 1024);
    std::mt19937 rng(26);
    const char* const freqs[] = {"7.025", "14.025", "1200", "10G", "144.2"};
    const char* const modes[] = {"CW", "FT8", "SSB"};
    const char* const wholes[] = {"", "", "", "8J3OLYMPIC", "FP/G4EAG"};
    std::vector<bool> a, b, c;
    for (int i = 0; i < 30000; ++i) {
        QsoRecord r = qso(1960 + static_cast<int>(rng() % 3) * 30, static_cast<int>(rng() % 2),
                          static_cast<int>(rng() % 60), freqs[rng() % 5], modes[rng() % 3]);
        r.calls[5] = static_cast<char>('A' + rng() % 26);
        const std::string whole_call = wholes[rng() % 5];
        if (i < 3000) {
            small.add(r, whole_call);
            whole.add(r, whole_call);
            nowhere.add(r, whole_call);
            continue;
        }
        a.push_back(small.insert(r, whole_call));
        b.push_back(whole.insert(r, whole_call));
        c.push_back(nowhere.insert(r, whole_call));
    }
    EXPECT_GT(small.runs(), 10u);
    EXPECT_EQ(whole.runs(), 0u);
    EXPECT_EQ(nowhere.runs(), 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(c, b);
    const auto duplicates = static_cast<std::size_t>(std::count(b.begin(), b.end(), false));
    EXPECT_GT(duplicates, b.size() / 10);  // the sequence has duplicates to find
    EXPECT_LT(duplicates, b.size() * 9 / 10);
}

}  // namespace

// A run killed while its duplicate check had gone to disk leaves its work file beside the
// log; the next import removes it, and never the work file of a run still going on.
TEST(QsoDuplicates, TheWorkFileOfAKilledImportIsRemovedByTheNextImport) {
    TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("log") + "'").c_str()), 0);
    ASSERT_EQ(synthetic::write_log(dir.file("log"), 0, 1), err::OK);
    // A pid above the kernel's limit never runs; ours does.
    const std::string killed = dir.file("log/ADIFDUP.$$$~99999999-0123456789ab");
    const std::string running = dir.file("log/ADIFDUP.$$$~" + std::to_string(::getpid()) + "-0123456789ab");
    for (const std::string& p : {killed, running}) ASSERT_EQ(platform::write_whole_file_atomic(p, "x", 1), 0);
    tarnik::adif::testing::write_all(dir.file("in.adi"),
                                     "<EOH>\n" + tarnik::adif::testing::qso("JA1ABC", "1200", "20M", "FT8"));
    ImportSummary im;
    std::string error;
    ASSERT_TRUE(import_log(dir.file("in.adi"), log_paths(dir.file("log")), im, error)) << error;
    EXPECT_EQ(im.imported, 1u);
    EXPECT_FALSE(platform::vfs().exists(killed));
    EXPECT_TRUE(platform::vfs().exists(running));
}
