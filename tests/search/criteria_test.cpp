// The matching rules of the compound search, one QSO against one set of criteria.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/qso_record.h"
#include "search/search_criteria.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::sjis;

// The call is up to seven characters: record_of puts the first six in calls and the seventh in
// ign. The qsl text must hold at least three characters, since it is read by index 0 to 2.
struct Qso {
    std::string call = "JA1ABC ";
    std::string freq = "7.025";
    std::string date = "240115";
    std::string name;
    std::string qsl = "   ";  // route, SEND, RCV
    std::string code = "1001";
    std::string qth;
};

// Time, reports and mode are fixed because no test here searches by them. The QTH is left out:
// matches passes it separately as companion text.
QsoRecord record_of(const Qso& q) {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, q.call.substr(0, 6));
    r.ign = q.call.size() > 6 ? q.call[6] : ' ';
    r.freq = freq_pack(q.freq);
    EXPECT_TRUE(date_from_text(q.date, r.date));
    r.time = time_encode(12, 0, false);
    r.rst = {5, '9', 5, '9'};
    set_field(r.mode, "SSB");
    set_field(r.name, q.name);
    set_field(r.code, q.code);
    for (std::size_t i = 0; i < 3; ++i) r.qsl[i] = q.qsl[i];
    return r;
}

// A criterion: the form field (or "FROM"/"TO" for the date range) and its text.
struct Criterion {
    EntryFieldSpan field;
    std::string text;
};

// An empty criteria list cannot be tested through here, because prepare_criteria must succeed. The
// record test comes first, and the companion text is consulted only when the prepared criteria ask
// for it, so both halves have to agree for a match.
bool matches(const std::vector<Criterion>& cs, const Qso& q, const std::string& from = "000000",
             const std::string& to = "491231") {
    SearchCriteria c;
    clear_criteria(c, to);
    c.date_from = from;
    for (const Criterion& x : cs) c.form.set(x.field, x.text);
    PreparedCriteria p;
    EXPECT_TRUE(prepare_criteria(c, p));
    const CompanionEntry texts = companion_build(q.qth, "", "");
    return record_matches(p, record_of(q)) && (!p.needs_texts() || texts_match(p, texts));
}

// A date range only narrows a search and does not count as a criterion; a field of blanks counts
// as empty too.
TEST(SearchCriteria, NothingFilledIsNoSearchEvenWithADateRange) {
    SearchCriteria c;
    clear_criteria(c, "240131");
    c.date_from = "240101";
    PreparedCriteria p;
    EXPECT_FALSE(prepare_criteria(c, p));
    c.form.set(form::NAME, "   ");
    EXPECT_FALSE(prepare_criteria(c, p));
}

// Calls are written with seven characters so that the last one reaches ign: JA1ABCD fails on
// JA1ABC because D meets a blank there. Without a band the frequency matches from its start, so
// 135 takes 1350 but not 1.35.
TEST(SearchCriteria, CallSignAndFrequency) {
    struct Case {
        const char* call_criterion;
        const char* freq_criterion;
        const char* call;
        const char* freq;
        bool match;
    } cases[] = {
        {"JA1", "7", "JA1ABC ", "7.025", true},
        {"JA1", "7", "JA1ZZZ ", "7.100", true},
        {"JA1", "7", "JA1ABC ", "14.200", false},  // another band
        {"JA1", "7", "JA2ABC ", "7.025", false},
        {"JA1", "7.025", "JA1ABC ", "7.199", true},  // 7.025 names the 7 MHz band
        {"   ABC", "", "JH1ABC ", "7.025", true},    // blanks are wildcards
        {"   ABC", "", "JH1ABD ", "7.025", false},
        {"JA1ABCD", "", "JA1ABC ", "7.025", false},  // the seventh character counts too
        {"", "135", "JA1ABC ", "135", true},         // no band: compared as text
        {"", "135", "JA1ABC ", "1350", true},
        {"", "135", "JA1ABC ", "1.35", false},
    };
    for (const Case& k : cases) {
        std::vector<Criterion> cs;
        // An empty string in the table means the field is not set at all, so the other criterion
        // is tested alone.
        if (*k.call_criterion) cs.push_back({form::CALLSIGN, k.call_criterion});
        if (*k.freq_criterion) cs.push_back({form::FREQ, k.freq_criterion});
        Qso q;
        q.call = k.call;
        q.freq = k.freq;
        EXPECT_EQ(matches(cs, q), k.match)
            << k.call_criterion << "/" << k.freq_criterion << " on " << k.call << " " << k.freq;
    }
}

// The same criteria are prepared twice into one PreparedCriteria, so the second call must also
// replace the band left by the first.
TEST(SearchCriteria, FrequencyCriterionWithABandIsNotComparedAsText) {
    SearchCriteria c;
    clear_criteria(c, "991231");
    c.form.set(form::FREQ, "7.025");
    PreparedCriteria p;
    ASSERT_TRUE(prepare_criteria(c, p));
    EXPECT_EQ(p.band, band_of_frequency("7"));
    c.form.set(form::FREQ, "135");
    ASSERT_TRUE(prepare_criteria(c, p));
    EXPECT_EQ(p.band, NO_BAND);
}

TEST(SearchCriteria, NameIsFoundByWholeCharacters) {
    const std::string pattern = sjis(u8"田中");
    Qso q;
    q.name = sjis(u8"山田中");
    EXPECT_TRUE(matches({{form::NAME, pattern}}, q));
    q.name = sjis(u8"田中");
    EXPECT_TRUE(matches({{form::NAME, "  " + pattern + "  "}}, q));  // trimmed
    // 遠 ends in the byte 田 begins with; "遠c中" holds the bytes of 田中 from its second byte.
    q.name = sjis(u8"遠c中");
    // Guards the test itself: in Shift-JIS the name is 89 93 63 92 86 and the pattern 93 63 92 86,
    // so a plain byte search hits at offset 1. Only then does the refusal below prove that
    // character boundaries are respected.
    ASSERT_NE(q.name.find(pattern), std::string::npos);
    EXPECT_FALSE(matches({{form::NAME, pattern}}, q));
    q.name = "";
    EXPECT_FALSE(matches({{form::NAME, pattern}}, q));
}

// The record built here carries no QTH, so the match can only come from the companion text.
TEST(SearchCriteria, QthIsFoundInTheCompanionText) {
    Qso q;
    q.qth = sjis(u8"東京都千代田区");
    EXPECT_TRUE(matches({{form::QTH, sjis(u8"千代田")}}, q));
    EXPECT_FALSE(matches({{form::QTH, sjis(u8"大阪")}}, q));
}

// For SEND and RCV a dash asks for a blank mark, while a letter accepts a mark other than itself:
// Y and X both take an asterisk. The route is compared by its letter, so J does not take B.
TEST(SearchCriteria, SentAndReceivedMarks) {
    struct Case {
        const char* qsl;
        EntryFieldSpan field;
        const char* criterion;
        bool match;
    } cases[] = {
        {"   ", form::SEND, "-", true},  {" Y ", form::SEND, "-", false}, {" Y ", form::SEND, "Y", true},
        {" *  ", form::SEND, "Y", true}, {"   ", form::SEND, "Y", false}, {"  *", form::RCV, "-", false},
        {"  *", form::RCV, "X", true},   {"J  ", form::QSL, "J", true},   {"B  ", form::QSL, "J", false},
    };
    for (const Case& k : cases) {
        Qso q;
        q.qsl = k.qsl;
        EXPECT_EQ(matches({{k.field, k.criterion}}, q), k.match) << "[" << k.qsl << "] " << k.criterion;
    }
}

// The call criterion J is needed because a range alone is no search. Both end dates belong to the
// range.
TEST(SearchCriteria, DateRange) {
    const std::vector<Criterion> any_ja = {{form::CALLSIGN, "J"}};
    Qso q;
    for (const char* d : {"240101", "240115", "240131"}) {
        q.date = d;
        EXPECT_TRUE(matches(any_ja, q, "240101", "240131")) << d;
    }
    for (const char* d : {"231231", "240201", "990101"}) {
        q.date = d;
        EXPECT_FALSE(matches(any_ja, q, "240101", "240131")) << d;
    }
    // Compared as plain text, 990101 would come after 240131 and fail, so this case shows that the
    // century is taken into account.
    q.date = "990101";  // 1999 lies before 2024: no lower limit takes it
    EXPECT_TRUE(matches(any_ja, q, "000000", "240131"));
}

// Blanks leave their positions open: two leading blanks and 01 ask for January of whatever year.
TEST(SearchCriteria, PositionalDateText) {
    Qso q;
    q.date = "240115";
    EXPECT_TRUE(matches({{form::DATE, "24    "}}, q));
    EXPECT_TRUE(matches({{form::DATE, "  01"}}, q));
    EXPECT_FALSE(matches({{form::DATE, "23"}}, q));
}

}  // namespace
}  // namespace tarnik
