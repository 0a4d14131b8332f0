#include <gtest/gtest.h>

#include "code_window_fixture.h"
#include "console/key_codes.h"
#include "entry/entry_screen.h"
#include "entry/qsos_by_code.h"

namespace tarnik {
namespace {

using testing::EntryLog;
using testing::form_text;
using testing::HeadlessConsole;
using testing::log_qso;
using testing::LoggedQso;
using testing::ScreenLog;
using testing::SeededMasterFiles;
using testing::utf8;

class QsosByCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        testing::reset_test_settings();
        field_byte(tarnik::testing::test_settings().main, settings_field::QSO_WRITE_TIMING) =
            '*';  // no commit after every QSO
        qsos_by_code_choice() = 1;
        log = std::make_unique<EntryLog>();
        master = std::make_unique<SeededMasterFiles>();
        // Tokyo 23 wards (city 1001) with two of its wards, a county and a town that happen
        // to begin with 1001, another city, and a DX QSO.
        add("JA1AAA", "1001  ", "7.050", "SSB");      // 1
        add("JA1BBB", "100105", "14.200", "CW");      // 2
        add("JA1CCC", "10010 ", "7.010", "CW");       // 3
        add("JA1DDD", "100110", "7.100", "CW", "3");  // 4
        add("JA1EEE", "10010A", "7.020", "SSB");      // 5
        add("JA1FFF", "1002  ", "7.050", "SSB");      // 6
        add("KH6XX", "583A  ", "14.020", "CW");       // 7
        EntryForm& f = entry_state().form;
        f.set(form::CALLSIGN, "JA1ZZZ");
        f.set(form::FREQ, "7.000");
        f.set(form::MODE, "CW");
        f.set(form::CODE, "100105");
        f.set(form::NAME, "HANAKO");
    }
    void TearDown() override {
        master.reset();
        log.reset();
        testing::reset_test_settings();
    }
    static void add(const char* call, const char* code, const char* freq, const char* mode, const char* suffix = "") {
        LoggedQso q;
        q.call = call;
        q.code = code;
        q.freq = freq;
        q.mode = mode;
        q.suffix = suffix;
        log_qso(q);
    }
    // The menu's key, then keys for the list once the walk is over (the walk polls the
    // keyboard once per QSO, and a key it finds ends the operation).
    void keys(KeyCode choice, std::initializer_list<KeyCode> list_keys) {
        hc.push_idle();
        hc.push_key(choice);
        for (int i = 0; i < 32; ++i) hc.push_idle();
        for (KeyCode k : list_keys) {
            hc.push_idle();
            hc.push_key(k);
        }
    }
    // Runs the list; rows 4-24 and the form must be as they were afterwards.
    int run(bool wide) {
        const platform::ScreenCells before = hc.screen();
        const EntryForm form = entry_state().form;
        const int result = qsos_by_code(tarnik::testing::test_run_context(), wide);
        for (int row = 4; row <= 24; ++row)
            EXPECT_EQ(hc.row_text(row), testing::as_u8(testing::shot_text(before, row, 1, 80))) << row;
        EXPECT_EQ(entry_state().form.bytes, form.bytes) << "the form keeps the QSO being typed";
        EXPECT_EQ(hc.terminal.keys_left(), 0u);
        return result;
    }
    // The calls listed on rows 16-23 of the first copy that shows the list.
    std::vector<std::string> listed(const ScreenLog& log) {
        std::vector<std::string> calls;
        const platform::ScreenCells* s = log.find(15, 2, u8" No   ＣＡＬＬ");
        if (!s) return calls;
        for (int row = 16; row <= 23; ++row) {
            const std::string call = testing::shot_text(*s, row, 7, 6);
            if (call != "      ") calls.push_back(call);
        }
        return calls;
    }

    HeadlessConsole hc;
    ScreenLog shots{hc};
    std::unique_ptr<EntryLog> log;
    std::unique_ptr<SeededMasterFiles> master;
};

TEST(QsosByCodeKey, ShortenedByTheKindOfTheCode) {
    struct Case {
        const char* code;
        bool wide;
        const char* key;
    } cases[] = {
        {"100105", false, "1001"},  {"1001  ", false, "1001"},   {"01001 ", false, "01001"},
        {"01001A", false, "01001"}, {"583A  ", false, "583A  "}, {"ABC   ", false, "ABC   "},
        {"100105", true, "100105"}, {"1001  ", true, "1001  "},
    };
    for (const Case& c : cases) EXPECT_EQ(qsos_by_code_key(c.code, c.wide), c.key) << c.code << c.wide;
}

TEST_F(QsosByCodeTest, WardCodeListsTheWholeCityButNotACountyWithTheSameDigits) {
    keys('1', {KEY_ESC});
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(listed(shots), (std::vector<std::string>{"JA1AAA", "JA1BBB", "JA1DDD"}));

    // The frame: heading centred on row 14 with the master's name of the city, the guide.
    EXPECT_TRUE(shots.seen(14, 25, u8" 1001 東京23区 <通常コード検索> "));
    EXPECT_TRUE(shots.seen(15, 42, u8"<通常コード検索>"));
    EXPECT_TRUE(shots.seen(16, 42, u8"1. そのまま検索"));
    EXPECT_TRUE(shots.seen(24, 30, u8"[↑]・[↓]キーで前後"));
    EXPECT_TRUE(shots.seen(4, 1, u8" No              "));
    const platform::ScreenCells* s = shots.find(15, 2, u8" No   ＣＡＬＬ");
    ASSERT_NE(s, nullptr);
    // (the ruled line ┃ has no Unicode form in the screen text: "?")
    EXPECT_EQ(testing::shot_text(*s, 15, 2, 78),
              utf8(u8" No   ＣＡＬＬ  ?ＤＡＴＥ? TIME ?FREQ?MODE? CODE ? ＮＡＭＥ   ?Q?S?R "));
    EXPECT_EQ(s->at(15, 18).kind, platform::CellKind::WideLeft);
    EXPECT_EQ(s->at(15, 18).code, s->at(15, 28).code);
    // The last line listed is highlighted first; the suffix stands after the call.
    EXPECT_EQ(testing::shot_text(*s, 18, 2, 78),
              utf8(u8"  3  JA1DDD/3     24-01-01  12:00J  7.10   CW   100110") + std::string(24, ' '));
    EXPECT_EQ(s->at(18, 2).attr, 0xA5);
    EXPECT_EQ(s->at(17, 2).attr, 0xE1);
    EXPECT_EQ(hc.text_at(25, 1, 6), u8" 登録 ");  // the function-key guide again
}

TEST_F(QsosByCodeTest, WideListsOnlyTheExactCode) {
    keys('1', {KEY_ESC});
    EXPECT_EQ(run(true), 0);
    EXPECT_EQ(listed(shots), (std::vector<std::string>{"JA1BBB"}));
    EXPECT_TRUE(shots.seen(15, 42, u8"<区・町・村検索>"));
}

TEST_F(QsosByCodeTest, CountyKeyListsTheCountyAndItsTownsButNotWards) {
    entry_state().form.set(form::CODE, "10010A");
    keys('1', {KEY_ESC});
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(listed(shots), (std::vector<std::string>{"JA1CCC", "JA1EEE"}));
}

TEST_F(QsosByCodeTest, ChoicesNarrowToTheFormsBandAndMode) {
    // The form is on 7 MHz CW.
    struct Case {
        KeyCode choice;
        std::vector<std::string> calls;
    } cases[] = {
        {'2', {"JA1AAA", "JA1DDD"}},
        {'3', {"JA1BBB", "JA1DDD"}},
        {'4', {"JA1DDD"}},
    };
    for (const Case& c : cases) {
        ScreenLog log(hc);
        keys(c.choice, {KEY_ESC});
        EXPECT_EQ(run(false), 0);
        EXPECT_EQ(listed(log), c.calls) << static_cast<char>(c.choice);
        EXPECT_EQ(qsos_by_code_choice(), c.choice - '0') << "kept for the run";
    }
    // ↓ in the menu moves from the kept choice (4) round to 1; any other key starts.
    ScreenLog log(hc);
    hc.push_idle();
    hc.push_key(KEY_ARROW_DOWN);
    hc.push_idle();
    hc.push_key(KEY_RETURN);
    for (int i = 0; i < 32; ++i) hc.push_idle();
    hc.push_key(KEY_ESC);
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(qsos_by_code_choice(), 1);
    EXPECT_EQ(listed(log).size(), 3u);
}

TEST_F(QsosByCodeTest, MovingShowsEachQsoOnTheFormAndClicksAtTheEnds) {
    // From the last line (JA1DDD): ↓ at the end, then up to JA1BBB.
    keys('1', {KEY_ARROW_DOWN, KEY_ARROW_UP, KEY_ESC});
    EXPECT_EQ(run(false), 0);
    EXPECT_TRUE(shots.seen(8, 4, u8"JA1DDD"));
    EXPECT_TRUE(shots.seen(8, 4, u8"JA1BBB"));
    EXPECT_TRUE(shots.seen(4, 6, u8"2     "));  // its record number
    EXPECT_TRUE(shots.seen(8, 47, u8"14.200"));
    EXPECT_FALSE(shots.seen(8, 4, u8"JA1AAA"));
    const platform::ScreenCells* s = shots.find(8, 4, u8"JA1BBB");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->at(17, 2).attr, 0xA5);
}

TEST_F(QsosByCodeTest, NoMatchingCodeGivesOneAndNothingPassingTheChoiceAMessage) {
    entry_state().form.set(form::CODE, "0101  ");
    EXPECT_EQ(run(false), 1);  // no key read, nothing drawn
    EXPECT_EQ(shots.count(), 0u);

    // 1002 has one QSO, on SSB: the mode choice lists nothing.
    entry_state().form.set(form::CODE, "1002  ");
    hc.push_idle();
    hc.push_key('3');
    for (int i = 0; i < 32; ++i) hc.push_idle();
    hc.push_key(KEY_ESC);
    EXPECT_EQ(run(false), 0);
    EXPECT_TRUE(shots.seen(16, 2, u8"                         -- 該当データがありません --"));
}

TEST_F(QsosByCodeTest, KeyDuringTheWalkEndsTheWholeOperation) {
    hc.push_idle();
    hc.push_key('1');
    hc.push_key('X');  // waiting when the walk polls
    EXPECT_EQ(run(false), 0);
    EXPECT_FALSE(shots.seen(24, 30, u8"[↑]・[↓]キーで前後"));
}

TEST_F(QsosByCodeTest, EscInTheMenuLeaves) {
    hc.push_idle();
    hc.push_key(KEY_ESC);
    EXPECT_EQ(run(false), 0);
    EXPECT_FALSE(shots.seen(15, 2, u8" No   ＣＡＬＬ"));
}

}  // namespace
}  // namespace tarnik
