#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "db/extension_table.h"
#include "entry/entry_screen.h"
#include "record_browse_test_support.h"

namespace tarnik {
namespace {

using testing::BrowseTest;

// Four QSOs whose call signs and codes sort differently from their numbers:
//   by call: 2 4 3 1     by code: 4 1 3 2     by number: 1 2 3 4
class BrowseOrderTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        add("JA1CCC", "100101");
        add("JA1AAA", "1002");
        add("JA1BBB", "100101");
        add("JA1AAA", "0101");
    }
};

TEST_F(BrowseOrderTest, StepsInEachOrderAndStopsAtBothEnds) {
    struct Case {
        int order;
        std::uint32_t start;
        std::vector<KeyCode> keys;
        std::uint32_t shown_last;
    };
    const Case cases[] = {
        {BROWSE_BY_CALL, 2, {KEY_ARROW_DOWN, KEY_ARROW_DOWN}, 3},
        {BROWSE_BY_CALL, 4, {KEY_ARROW_DOWN}, 3},  // the second of two equal keys
        {BROWSE_BY_CALL, 3, {KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN}, 1},
        {BROWSE_BY_CALL, 3, {KEY_ROLL_UP, KEY_ARROW_DOWN}, 4},
        {BROWSE_BY_CODE, 1, {KEY_ARROW_DOWN, KEY_ARROW_DOWN}, 2},
        {BROWSE_BY_CODE, 1, {KEY_ARROW_UP, KEY_ARROW_UP}, 4},
        {BROWSE_BY_CODE, 4, {KEY_ROLL_DOWN}, 2},
        {BROWSE_BY_NUMBER, 2, {KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN}, 4},
        {BROWSE_BY_NUMBER, 3, {KEY_ROLL_UP, KEY_ARROW_DOWN}, 2},
    };
    for (const Case& c : cases) {
        for (KeyCode k : c.keys) key(k);
        key(KEY_ESC);
        browse(c.order, c.start);
        EXPECT_EQ(current(), c.shown_last) << "order " << c.order << " from " << c.start;
        EXPECT_EQ(entry_state().mode, EntryMode::Entry);
    }
}

TEST_F(BrowseTest, RollDownStopsAtTheLastOfTwentyFiveRecords) {
    for (int i = 0; i < 25; ++i) add("JA1AA" + std::string(1, static_cast<char>('A' + i)));
    keys({KEY_ROLL_DOWN, KEY_ROLL_DOWN});
    browse_until_waiting(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(shown_text(4, 6, 6), u8"21    ");

    for (int i = 0; i < 10; ++i) key(KEY_ROLL_DOWN);
    key(KEY_RETURN);
    browse(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(current(), 25u);
}

TEST_F(BrowseTest, ShowsTheRecordOnTheFormAndTheGuideBelow) {
    add("JA1ABC");
    const std::uint32_t n = add("JA1XYZ", "100105", "TARO", "Minato-ku", "P");
    browse_until_waiting(BROWSE_BY_NUMBER, n);

    EXPECT_EQ(shown_text(4, 6, 6), u8"2     ");
    EXPECT_EQ(shown_attr(4, 6), 0xE1);
    EXPECT_EQ(shown_text(8, 4, 7), u8"JA1XYZ ");
    EXPECT_EQ(shown_text(8, 12, 3), u8"P  ");
    EXPECT_EQ(shown_text(8, 17, 8), u8"24-05-06");
    EXPECT_EQ(shown_text(8, 27, 6), u8"12:30J");
    EXPECT_EQ(shown_text(8, 47, 7), u8"7.025  ");
    EXPECT_EQ(shown_text(8, 65, 6), u8"100105");
    EXPECT_EQ(shown_text(10, 17, 4), u8"TARO");
    EXPECT_EQ(shown_text(10, 43, 9), u8"Minato-ku");
    EXPECT_EQ(shown_text(18, 15, 19), u8"[↑]･[↓]キーで前後");
    // The mark keys the guide names are keys a terminal delivers (Insert, Alt+letter).
    EXPECT_EQ(shown_text(20, 15, 52), u8"[HOME]で一覧表示       [INS]or[Alt]+key でQSL受領ﾏｰｸ");
    EXPECT_EQ(shown_attr(17, 12), 0x81);                       // the box
    EXPECT_TRUE(entry_state().form.is_blank(form::CALLSIGN));  // shown, not taken into the form
}

// A call the record holds only in part (an ADIF import of 8J3OLYMPIC, HB0/OK6DJ/P) is shown
// whole from the extension table beside the log, on the form and in the list.
TEST_F(BrowseTest, ACallTheRecordHoldsInPartIsShownWhole) {
    add("JA1ABC");
    const std::uint32_t olympic = add("8J3OLYM");
    const std::uint32_t portable = add("HB0/OK6", "", "", "", "P");
    {
        ExtensionTable x;
        ASSERT_EQ(x.open(extension_path_of(log->qso.path)), err::OK);
        for (const auto& [n, call] : {std::pair{olympic, "8J3OLYMPIC"}, std::pair{portable, "HB0/OK6DJ/P"}}) {
            ExtensionEntry e;
            e.call = call;
            ASSERT_EQ(x.put(extension_key(stored(n)), e), err::OK);
        }
        ASSERT_EQ(x.close(), err::OK);
    }
    key(KEY_ARROW_DOWN);
    browse_until_waiting(BROWSE_BY_NUMBER, olympic);
    EXPECT_EQ(shown_text(8, 4, 11), u8"HB0/OK6DJ/P");
    EXPECT_EQ(shown_text(8, 17, 8), u8"24-05-06") << "the date stays where it is";

    key(KEY_ARROW_UP);
    key(KEY_HOME_CLR);
    browse_until_waiting(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(shown_text(8, 4, 11), u8"JA1ABC /   ") << "a call the record holds, as it is";
    EXPECT_EQ(shown_attr(8, 11), ATTR_ENTRY_FRAME);
    EXPECT_EQ(shown_text(15, 2, 28), u8"1      JA1ABC     24-05-06  ");
    EXPECT_EQ(shown_text(16, 2, 28), u8"2      8J3OLYMPIC 24-05-06  ");
    EXPECT_EQ(shown_text(17, 2, 28), u8"3      HB0/OK6DJ> 24-05-06  ");
}

TEST_F(BrowseTest, ListWindowLinesAndTheHighlightMovesTheBrowser) {
    add("JA1AAA", "100105", "HANAKO-SAN-X", "Chiyoda-ku Tokyo Japan");
    add("JA1BBBB", "0101", "", "", "QRP");
    add("JA1CCC", "", "", "", "P");
    key(KEY_HOME_CLR);
    key(KEY_ARROW_DOWN);
    browse_until_waiting(BROWSE_BY_NUMBER, 1);
    // Line 1 as the list drew it, line 2 highlighted.
    EXPECT_EQ(shown_text(15, 2, 77), u8"1      JA1AAA     24-05-06  7.02  SSB  HANAKO-SAN  100105  Chiyoda-ku Tokyo J");
    EXPECT_EQ(shown_text(16, 2, 18), u8"2      JA1BBBB/QRP");
    EXPECT_EQ(shown_text(17, 2, 18), u8"3      JA1CCC/P   ");
    EXPECT_EQ(shown_attr(16, 2), 0xC5);
    EXPECT_EQ(shown_attr(15, 2), 0xE1);
    EXPECT_EQ(shown_text(4, 6, 6), u8"2     ");  // the highlighted QSO is on the form

    key(KEY_HOME_CLR);
    keys({KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_RETURN});  // the last click stays on 3
    key(KEY_ESC);
    browse(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(current(), 3u);
}

TEST_F(BrowseOrderTest, ListWindowInCodeOrderComesBackToTheHighlightedEntry) {
    key(KEY_HOME_CLR);
    keys({KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_RETURN});
    key(KEY_ARROW_DOWN);  // from the list's choice on, in code order
    key(KEY_ESC);
    browse(BROWSE_BY_CODE, 4);  // code order 4 1 3 2
    EXPECT_EQ(current(), 2u);
}

// ↑ in the call-sign step of the entry screen opens the browser on the newest QSO.
TEST_F(BrowseTest, ArrowUpInTheCallSignStepOpensTheNewestRecord) {
    add("JA1AAA");
    add("JA1BBB");
    entry_state().hooks.correct_record = [](RunContext& run, std::uint32_t n) { correct_newest_record(run, n); };
    hc.push_idle();
    hc.push_idle();
    hc.push_key(KEY_ARROW_UP);
    key(KEY_INS);  // the browser: the QSL-received mark
    key(KEY_ESC);
    hc.push_idle();
    hc.push_idle();
    hc.push_key(KEY_ESC);  // the call-sign step again: leave
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(stored(2).qsl[2], '*');
    EXPECT_EQ(stored(1).qsl[2], ' ');
    EXPECT_EQ(entry_state().mode, EntryMode::Entry);
}

TEST_F(BrowseTest, AnIndexEntryWithoutItsRecordStopsWithCode15) {
    add("JA1AAA");
    add("JA1BBB");
    // A stale entry: a record number the table does not have.
    const std::string key7 = "JA1ZZZ";
    ndx_insert(log->calls, reinterpret_cast<const std::uint8_t*>(key7.data()), 9);
    key(KEY_ARROW_DOWN);
    try {
        browse(BROWSE_BY_CALL, 2);
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::NEEDS_REBUILD);
    }
}

}  // namespace
}  // namespace tarnik
