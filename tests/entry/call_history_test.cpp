#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "entry/call_history.h"
#include "entry/entry_state.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

class CallHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        hc.console.idle_hook = [this] { rows3.push_back(hc.text_at(3, 2, 8)); };
    }
    CallHistory& history() { return entry_state().call_history; }
    // A call sign typed into the entry-mode editor and left with Return.
    void enter(const char* call) {
        std::string text(7, ' ');
        hc.push_text(call);
        hc.push_key(KEY_RETURN);
        EXPECT_EQ(edit_call_with_history(true, text), KEY_RETURN);
    }
    // A key while the editor waits (the row-3 label of that moment goes to rows3).
    void key(KeyCode k, bool shift = false) {
        hc.push_idle();
        hc.push_key(k, shift);
    }
    std::string entry(int n) { return history().entries[static_cast<std::size_t>(n - 1)]; }

    testing::HeadlessConsole hc;
    std::vector<std::u8string> rows3;
};

TEST_F(CallHistoryTest, ReturnAddsTheCallUnlessItEqualsEntryOne) {
    enter("JA1ABC");
    enter("JA2XYZ");
    enter("JA1ABC");
    enter("JA1ABC");  // a repeat of entry 1 is not added
    EXPECT_EQ(entry(1), "JA1ABC ");
    EXPECT_EQ(entry(2), "JA2XYZ ");
    EXPECT_EQ(entry(3), "JA1ABC ");
    EXPECT_EQ(entry(4), "       ");

    // Neither a text beginning with two blanks nor another ending key is kept.
    std::string text = "  ABC  ";
    hc.push_key(KEY_RETURN);
    edit_call_with_history(true, text);
    text = "JA3QRP ";
    hc.push_key(KEY_ESC);
    EXPECT_EQ(edit_call_with_history(true, text), KEY_ESC);
    text = "JA4QRP ";
    hc.push_key(KEY_ARROW_DOWN);
    EXPECT_EQ(edit_call_with_history(true, text), KEY_ARROW_DOWN);
    EXPECT_EQ(entry(1), "JA1ABC ");
    EXPECT_EQ(entry(4), "       ");
}

TEST_F(CallHistoryTest, SixteenCallsDropTheOldest) {
    for (int i = 0; i < 16; ++i) {
        char call[8];
        std::snprintf(call, sizeof call, "JA1A%02d", i);
        enter(call);
    }
    EXPECT_EQ(entry(1), "JA1A15 ");
    EXPECT_EQ(entry(15), "JA1A01 ");
}

TEST_F(CallHistoryTest, StepsWrapRoundBothWays) {
    CallHistory& h = history();
    call_history_start(h);
    struct Case {
        int from;
        bool older;
        int to;
    } cases[] = {{0, true, 1}, {0, false, 15}, {1, true, 2}, {15, true, 1}, {1, false, 15}, {7, false, 6}};
    for (const Case& c : cases) {
        h.position = c.from;
        call_history_step(h, c.older);
        EXPECT_EQ(h.position, c.to) << c.from << (c.older ? " older" : " newer");
    }
}

TEST_F(CallHistoryTest, ShiftArrowsBrowseInEntryModeAndReturnMovesTheChoiceUp) {
    enter("JA1AAA");
    enter("JA2BBB");
    enter("JA3CCC");
    std::string text(7, ' ');
    key(KEY_ARROW_UP, true);    // entry 1
    key(KEY_ARROW_UP, true);    // entry 2
    key(KEY_ARROW_DOWN, true);  // entry 1 again
    key(KEY_ARROW_DOWN, true);  // before entry 1 comes entry 15 (blank)
    key(KEY_ARROW_UP, true);    // past 15 comes entry 1
    key(KEY_ARROW_UP, true);    // entry 2
    key(KEY_RETURN);
    EXPECT_EQ(edit_call_with_history(true, text), KEY_RETURN);
    EXPECT_EQ(text, "JA2BBB ");
    EXPECT_EQ(rows3, (std::vector<std::u8string>{u8"        ", u8"ﾋｽﾄﾘｰ: 1", u8"ﾋｽﾄﾘｰ: 2", u8"ﾋｽﾄﾘｰ: 1", u8"ﾋｽﾄﾘｰ:15",
                                                 u8"ﾋｽﾄﾘｰ: 1", u8"ﾋｽﾄﾘｰ: 2"}));
    EXPECT_EQ(hc.text_at(8, 4, 7), u8"JA2BBB ");
    EXPECT_EQ(entry(1), "JA2BBB ");
    EXPECT_EQ(entry(2), "JA3CCC ");
    EXPECT_EQ(entry(3), "JA2BBB ");

    // The browse position is unset again when the next edit starts; plain ↑ ends the edit.
    rows3.clear();
    key(KEY_ARROW_UP, true);
    key(KEY_ARROW_UP);
    EXPECT_EQ(edit_call_with_history(true, text), KEY_ARROW_UP);
    EXPECT_EQ(text, "JA2BBB ");
    EXPECT_EQ(rows3.at(1), u8"ﾋｽﾄﾘｰ: 1");
}

TEST_F(CallHistoryTest, SearchModeBrowsesWithPlainArrows) {
    enter("JA1AAA");
    enter("JA2BBB");
    std::string text(7, ' ');
    key(KEY_ARROW_UP);
    key(KEY_ARROW_UP);
    key(KEY_ESC);
    EXPECT_EQ(edit_call_with_history(false, text), KEY_ESC);
    EXPECT_EQ(text, "JA1AAA ");
    EXPECT_EQ(rows3.back(), u8"ﾋｽﾄﾘｰ: 2");
    // Seven characters typed end the search's edit as Return, and it is remembered.
    text.assign(7, ' ');
    hc.push_text("JA3CCCX");
    EXPECT_EQ(edit_call_with_history(false, text), KEY_RETURN);
    EXPECT_EQ(entry(1), "JA3CCCX");
}

}  // namespace
}  // namespace tarnik
