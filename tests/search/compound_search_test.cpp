// Letter F: the criteria form and the walk over the matches in both directions.
#include "search_test_support.h"

namespace tarnik::testing {
namespace {

class CompoundSearch : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        add(q("JA1AAA", "7.025"));   // 1
        add(q("JA2BBB", "7.000"));   // 2
        add(q("JA1CCC", "14.200"));  // 3
        add(q("JA1DDD", "7.100"));   // 4
    }
    static TestQso q(const char* call, const char* freq) {
        TestQso t;
        t.call = call;
        t.freq = freq;
        return t;
    }
    // JA1 in the call sign, 7 in the frequency (f･5 leads there), f･1 executes.
    void ja1_on_7mhz() {
        form_opens();
        text("JA1");
        key(KEY_F5);
        text("7");
        key(KEY_F1);
    }
    // The form discards pending keys as it opens.
    void form_opens() { hc.push_idle(); }
    std::u8string counter() const { return shown_text(21, 64, 9); }
};

TEST_F(CompoundSearch, WalksFromTheNewestTowardsOlderAndBackWithArrowUp) {
    ja1_on_7mhz();
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), 4);
    EXPECT_EQ(counter(), u8"     1 件");

    hc.terminal = platform::HeadlessTerminal{};
    ja1_on_7mhz();
    key(KEY_RETURN);
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), 1);  // 3 is on 14 MHz, 2 is JA2
    EXPECT_EQ(counter(), u8"     2 件");

    hc.terminal = platform::HeadlessTerminal{};
    ja1_on_7mhz();
    keys({KEY_RETURN, KEY_ARROW_UP});
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), 4);
    EXPECT_EQ(counter(), u8"     1 件");

    hc.terminal = platform::HeadlessTerminal{};
    ja1_on_7mhz();
    keys({KEY_RETURN, KEY_ARROW_UP, KEY_ARROW_UP});
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_text(19, 10, 40), u8"  ＥＯＦ・これ以上データはありません．  ");
}

TEST_F(CompoundSearch, PastTheOldestMatchIsTheBeginning) {
    form_opens();
    text("JA2");
    keys({KEY_F1, KEY_RETURN});
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_text(19, 10, 40), u8"  ＢＯＦ・これ以上データはありません．  ");
}

TEST_F(CompoundSearch, NoCriterionKeepsTheForm) {
    form_opens();
    key(KEY_F1);
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), 0);
    EXPECT_EQ(shown_text(19, 14, 12), u8"★  検索デー");
}

TEST_F(CompoundSearch, EscDuringTheWalkGoesBackToTheForm) {
    form_opens();
    text("JA1");
    hc.push_key(KEY_F1);
    hc.push_key(KEY_ESC);  // waiting when the walk starts
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), 0);
    EXPECT_EQ(shown_text(19, 14, 12), u8"★  検索デー");
}

TEST_F(CompoundSearch, EscInTheFormLeaves) {
    form_opens();
    text("JA1");
    key(KEY_ESC);
    compound_search(tarnik::testing::test_run_context());
}

TEST_F(CompoundSearch, DateRangeIsTypedOnRow17) {
    TestQso old = q("JA1EEE", "7.050");
    old.date = "231231";
    add(old);  // 5
    // Date-from is reached from RCV; 240101 leaves out the QSO of 2023.
    form_opens();
    text("JA1");
    key(KEY_ARROW_UP);  // before the call sign: the date-to field
    key(KEY_ARROW_UP);  // the date-from field
    text("240101");
    key(KEY_F1);
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), 4);
}

// An end date of 26-13-99 is refused as the entry screen refuses it: f･1 does not run the
// search and the field is edited again; once it is right, f･1 runs.
TEST_F(CompoundSearch, AWrongDateOfTheRangeIsEditedAgain) {
    form_opens();
    text("JA1");
    key(KEY_ARROW_UP);  // the date-to field
    text("261399");
    key(KEY_F1);
    // The last wait while the wrong date still stands: after the refusal, before the new date.
    int bells = -1;
    long shown = -1;
    hc.console.idle_hook = [&] {
        if (hc.text_at(17, 45, 8) != u8"26-13-99") return;
        bells = hc.bells();
        shown = shown_record();
    };
    hc.push_idle();
    text("491231");
    key(KEY_F1);
    run_until_waiting([] { compound_search(tarnik::testing::test_run_context()); });
    EXPECT_GE(bells, 1);
    EXPECT_EQ(shown, 0);  // no match shown: the search did not run
    EXPECT_EQ(shown_record(), 4);
}

}  // namespace
}  // namespace tarnik::testing
