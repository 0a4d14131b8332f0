#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "entry/qsos_by_code.h"
#include "record_browse_test_support.h"

namespace tarnik {
namespace {

using testing::BrowseTest;

class CorrectionTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        add("JA1ABC", "100101", "TARO", "Minato-ku");
        add("JA1MMM", "0101");
        add("JA1ZZZ", "1002");
    }
    std::uint64_t companion_size() {
        std::uint64_t size = 0;
        EXPECT_TRUE(log->companion.file.size(size).ok());
        return size;
    }
};

TEST_F(CorrectionTest, NameOnlyWritesTheRecordButNeitherTheCompanionNorTheIndexes) {
    const auto calls = walk(log->calls), codes = walk(log->code);
    const std::uint32_t ofs = stored(1).ofs;
    const std::uint64_t size = companion_size();
    key(KEY_F8);
    text("HANAKO");
    key(KEY_RETURN);
    key(KEY_F1);  // in QTH: the confirmation
    key('Y');
    key(KEY_ESC);
    browse(BROWSE_BY_NUMBER, 1);

    EXPECT_EQ(name(1), "HANAKO      ");
    EXPECT_EQ(stored(1).ofs, ofs);
    EXPECT_EQ(companion_size(), size);
    EXPECT_EQ(stored_qth(1), "Minato-ku");
    EXPECT_EQ(walk(log->calls), calls);
    EXPECT_EQ(walk(log->code), codes);
    EXPECT_EQ(entry_state().first_changed_record, 1u);
}

// A switched-off field is still visited in a correction, and option -q (new QSOs without QTH)
// does not take the stored QTH away.
TEST_F(CorrectionTest, ReturnFromNameReachesASwitchedOffQthWhichIsStored) {
    tarnik::testing::test_settings().edit_item_flags[static_cast<std::size_t>(field_order_index(LETTER_QTH))] = ' ';
    entry_state().options.clear_qth_after_copy = true;
    key(KEY_F8);
    key(KEY_RETURN);
    text("Shibuya-ku");
    key(KEY_F1);
    key('Y');
    key(KEY_ESC);
    browse(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(stored_qth(1), "Shibuya-ku");
    EXPECT_EQ(name(1), "TARO        ");
}

TEST_F(CorrectionTest, ACallSignChangeMovesTheCallsKeyButNotForTheSeventhCharacter) {
    using Walk = std::vector<std::pair<std::string, std::uint32_t>>;
    struct Case {
        const char* typed;
        std::string stored_call;
        Walk calls_after;
    };
    const Case cases[] = {
        {"JA1XYZ", "JA1XYZ ", {{"JA1MMM", 2}, {"JA1XYZ", 1}, {"JA1ZZZ", 3}}},
        // Then only the seventh character: the key (six characters) stays.
        {"JA1XYZA", "JA1XYZA", {{"JA1MMM", 2}, {"JA1XYZ", 1}, {"JA1ZZZ", 3}}},
    };
    const auto codes = walk(log->code);
    for (const Case& c : cases) {
        key(KEY_F2);
        text(c.typed);
        key(KEY_F1);  // to the confirmation (after seven characters IGN takes it)
        key('Y');
        key(KEY_ARROW_DOWN);  // on from the corrected QSO in call-sign order
        key(KEY_ESC);
        browse(BROWSE_BY_CALL, 1);
        EXPECT_EQ(current(), 3u);
        EXPECT_EQ(stored(1).call_sign(), c.stored_call);
        EXPECT_EQ(walk(log->calls), c.calls_after) << c.typed;
        EXPECT_EQ(walk(log->code), codes);
    }
}

TEST_F(CorrectionTest, ACodeChangeMovesTheCodeKey) {
    key(KEY_F6);
    text("100102");
    key(KEY_F1);
    key('Y');
    key(KEY_ARROW_DOWN);  // on in code order from the corrected QSO
    key(KEY_ESC);
    browse(BROWSE_BY_CODE, 1);
    using Walk = std::vector<std::pair<std::string, std::uint32_t>>;
    EXPECT_EQ(walk(log->code), (Walk{{"0101  ", 2}, {"100102", 1}, {"1002  ", 3}}));
    EXPECT_EQ(current(), 3u);
}

TEST_F(CorrectionTest, DroppedCorrectionsLeaveTheDiskAndShowTheStoredValues) {
    const std::vector<KeyCode> drops[] = {{KEY_TAB}, {KEY_F1, 'N'}};
    for (const auto& drop : drops) {
        key(KEY_F8);
        text("HANAKO");
        for (KeyCode k : drop) key(k);
        browse_until_waiting(BROWSE_BY_NUMBER, 1);
        EXPECT_EQ(name(1), "TARO        ");
        EXPECT_EQ(shown_text(10, 17, 12), u8"TARO        ");
        EXPECT_EQ(entry_state().form.text(form::NAME), "TARO        ");
        EXPECT_EQ(entry_state().first_changed_record, 0u);
    }
}

// Nothing changed: no question; the ESC that follows is the browser's.
TEST_F(CorrectionTest, AnUnchangedCorrectionAsksNothingAndWritesNothing) {
    key(KEY_F8);
    key(KEY_F1);
    key(KEY_ESC);
    browse(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(entry_state().first_changed_record, 0u);
}

TEST_F(CorrectionTest, TheQuestionGoesBackToAFieldAndAsksAgainForOtherKeys) {
    key(KEY_F8);
    text("HANAKO");
    key(KEY_F1);
    key(KEY_F8);  // back to HIS NAME, nothing written
    text("JIRO  ");
    key(KEY_F1);
    key('X');  // asked again
    key('y');
    key(KEY_ESC);
    browse(BROWSE_BY_NUMBER, 1);
    EXPECT_EQ(name(1), "JIRO        ");
}

// The list of QSOs by code moves the "CODE" index; after the correction the browser goes on
// from the corrected QSO in code order.
TEST_F(BrowseTest, CodeOrderContinuesAtTheCorrectedQsoAfterTheListOfQsosByCode) {
    add("JA1AAA", "100101");
    add("JA1BBB", "100101");
    add("JA1CCC", "100102");
    add("JA1DDD", "100101");
    field_hooks().qsos_by_code = [](RunContext& run, bool wide) { return qsos_by_code(run, wide); };
    key(KEY_F8);
    text("HANAKO");
    key(KEY_RETURN);
    key(KEY_ARROW_DOWN);                         // in QTH: the list
    key('1');                                    // as found
    for (int i = 0; i < 5; ++i) hc.push_idle();  // the list is walked to its end
    key(KEY_ESC);                                // and then left
    key(KEY_F1);                                 // QSL
    key('Y');
    key(KEY_ARROW_DOWN);
    key(KEY_ESC);
    browse(BROWSE_BY_CODE, 2);  // code order 1 2 4 3
    EXPECT_EQ(current(), 4u);
    EXPECT_EQ(name(2), "HANAKO      ");
}

}  // namespace
}  // namespace tarnik
