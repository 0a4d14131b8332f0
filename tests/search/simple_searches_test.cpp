// Letters C, J and N: the question, the seek and the hand-over to the record browser.
#include "search_test_support.h"

#include "code_window_fixture.h"
#include "db/ndx_file.h"

namespace tarnik::testing {
namespace {

using SimpleSearch = SearchTest;

// JA1ABC is registered last, as record 3, behind JA1ZZZ in record 2. Both begin with JA1, so
// landing on 3 shows that the seek follows the order of the calls and not that of the record
// numbers.
TEST_F(SimpleSearch, CallPrefixFindsTheFirstCallInCallOrderAndNotesTheOthers) {
    add_call("JA2XYZ");
    add_call("JA1ZZZ");
    const std::uint32_t first = add_call("JA1ABC");
    text("JA1");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_call(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), first);
    EXPECT_EQ(shown_call(), u8"JA1ABC ");
    // Two blanks and twelve double-width characters make the 26 columns read here.
    EXPECT_EQ(shown_text(24, 5, 26), u8"  該当データは複数あります");
}

// JA1ABC is held by records 1 and 3, with JA1XYZ between them in record 2. The index keeps equal
// keys together, so the walk must go 1, 3, 2.
TEST_F(SimpleSearch, SeveralEntriesOfOneKeyStartOnTheFirstOfThem) {
    const std::uint32_t a = add_call("JA1ABC");
    add_call("JA1XYZ");
    const std::uint32_t b = add_call("JA1ABC");
    text("JA1ABC");
    keys({KEY_RETURN});
    run_until_waiting([] { search_by_call(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), a);
    // ↓ in the browser reaches the second JA1ABC (a browser one entry past the hit would
    // show JA1XYZ).
    hc.terminal = platform::HeadlessTerminal{};
    // The fresh terminal has no keys and no picture left from the first run, while the log keeps
    // its three records.
    text("JA1ABC");
    keys({KEY_RETURN, KEY_ARROW_DOWN});
    run_until_waiting([] { search_by_call(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), b);
    EXPECT_EQ(shown_call(), u8"JA1ABC ");
}

// The check for further matches has to look at the next entry, so it must step back afterwards:
// the browser starts from the index position it leaves.
TEST_F(SimpleSearch, NoteSeveralMatchesLeavesTheIndexOnTheHit) {
    const std::uint32_t abc = add_call("JA1ABC");
    add_call("JA1ABC");
    const std::uint32_t xyz = add_call("JA1XYZ");
    add_call("JA2AAA");
    IndexFile& x = log->calls;
    struct Case {
        const char* key;
        std::uint32_t hit;
        bool notice;
    } cases[] = {
        {"JA1ABC", abc, true},   // the next entry shares the key
        {"JA1XYZ", xyz, false},  // there is a next entry with another key
        {"JA2AAA", 4, false},    // the last entry
    };
    for (const Case& c : cases) {
        // Without this, the notice of the first case would still stand on the row and be read as
        // that of the second.
        clear_row(24);
        // The later checks mean nothing unless the index stands on the hit first, hence the
        // assertion that ends the test.
        ASSERT_EQ(ndx_seek(x, c.key, 6), c.hit);
        note_several_matches(tarnik::testing::test_run_context(), 0, c.key);
        EXPECT_EQ(ndx_current_recno(x), c.hit) << c.key;
        // The comparison works both ways: a missing notice fails the first case, an unwanted one
        // the other two. Column 7 skips the two blanks the notice begins with.
        EXPECT_EQ(hc.text_at(24, 7, 6) == u8"該当デ", c.notice) << c.key;
    }
}

TEST_F(SimpleSearch, CallNeverWorkedAsksAgainAndEscLeaves) {
    add_call("JA1ABC");
    text("JA9ZZZ");
    keys({KEY_RETURN});
    run_until_waiting([] { search_by_call(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_text(19, 15, 28), u8" この局とは交信していません ");
    // A key after the notice brings the question back; ESC there leaves.
    hc.terminal = platform::HeadlessTerminal{};
    text("JA9ZZZ");
    keys({KEY_RETURN, KEY_SPACE, KEY_ESC});
    // Called without run_until_waiting: if the screen waited for one more key, the exception for
    // the exhausted script would fail the test.
    search_by_call(tarnik::testing::test_run_context());  // returns to the menu
}

// With no record at all, the seek must end in the same notice as for an unknown call.
TEST_F(SimpleSearch, CallOnAnEmptyLogIsNotWorked) {
    text("JA1ABC");
    keys({KEY_RETURN});
    run_until_waiting([] { search_by_call(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_text(19, 15, 28), u8" この局とは交信していません ");
}

TEST_F(SimpleSearch, ArrowUpBringsBackTheLastCallSearched) {
    add_call("JA1ABC");
    text("JA1ABC");
    // Both questions belong to one call of search_by_call, so a single script has to cover the
    // search, the browser and the second question.
    keys({KEY_RETURN, KEY_RETURN, KEY_ARROW_UP});  // search, leave the browser, ↑ in the question
    run_until_waiting([] { search_by_call(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_call(), u8"JA1ABC ");
}

// Both codes begin with 1001, and 10010 sorts ahead of 100101. A plain prefix seek would therefore
// stop on the county in record 1, and the search has to pass over it to reach the ward in record
// 2.
TEST_F(SimpleSearch, CityCodeLandsOnTheCityOrItsWardsNeverOnACounty) {
    add_call("JA1AAA", "10010");  // a county whose code begins with 1001
    const std::uint32_t ward = add_call("JA1BBB", "100101");
    text("1001");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_code(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), ward);
}

TEST_F(SimpleSearch, CodeNotWorked) {
    add_call("JA1AAA", "10010");  // only a county: the city 1001 itself was never worked
    text("1001");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_code(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_text(19, 15, 30), u8" この地域とは交信していません ");
}

TEST_F(SimpleSearch, RecordNumber) {
    add_call("JA1AAA");
    const std::uint32_t second = add_call("JA1BBB");
    text("2");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_number(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_record(), second);
    EXPECT_EQ(shown_call(), u8"JA1BBB ");

    hc.terminal = platform::HeadlessTerminal{};
    // The log holds two records, so 3 is the first number past its end.
    text("3");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_number(tarnik::testing::test_run_context()); });
    EXPECT_EQ(shown_text(19, 15, 34), u8" このレコードナンバーはありません ");

    hc.terminal = platform::HeadlessTerminal{};
    text("0");
    key(KEY_RETURN);
    search_by_number(tarnik::testing::test_run_context());  // 0 returns to the menu
}

}  // namespace
}  // namespace tarnik::testing

namespace tarnik::testing {
namespace {

TEST_F(SimpleSearch, FunctionKeysOpenTheCodeWindowOfTheirArea) {
    SeededMasterFiles master;
    struct Case {
        KeyCode key;
        bool shift;
        const char8_t* title;
    } cases[] = {
        {KEY_F3, false, u8"【 ３エリア・ＪＣＣウインドウ 】"},
        {KEY_F3, true, u8"【 ３エリア・行政区ウインドウ 】"},
        {KEY_F10, false, u8"【 ０エリア・ＪＣＣウインドウ 】"},
        {KEY_HOME_CLR, false, u8"【 ＤＸＣＣウインドウ 】"},
    };
    // Each round opens one window from a new question; F10 stands for area 0, and SHIFT turns the
    // city window of an area into that of its wards.
    for (const Case& c : cases) {
        hc.terminal = platform::HeadlessTerminal{};
        key(c.key, c.shift);
        run_until_waiting([] { search_by_code(tarnik::testing::test_run_context()); });
        const std::u8string want = c.title;
        // The titles differ in width, 32 columns for the areas and 24 for DXCC, so the title is
        // searched for within 40 columns instead of being compared at a fixed place.
        EXPECT_NE(shown_text(13, 30, 40).find(want), std::u8string::npos) << int(c.key) << c.shift;
    }
}

}  // namespace
}  // namespace tarnik::testing
