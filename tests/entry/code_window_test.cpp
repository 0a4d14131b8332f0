#include <gtest/gtest.h>

#include "code_window_fixture.h"
#include "console/key_codes.h"
#include "db/master_record.h"
#include "entry/code_window.h"
#include "entry/field_editors.h"
#include "entry/field_hooks.h"
#include "fep/fep.h"

namespace tarnik {
namespace {

using testing::form_text;
using testing::HeadlessConsole;
using testing::ScreenLog;
using testing::SeededMasterFiles;
using testing::utf8;

constexpr std::uint8_t KANA_SA = 0xBB, KANA_SMALL_TSU = 0xAF, KANA_N = 0xDD;

class CodeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        testing::reset_test_settings();
        code_window_area() = '1';
        master = std::make_unique<SeededMasterFiles>();
        set_form("JA1ABC", "   ", "1200J");
        entry_state().form.set(form::FREQ, "7.050");
    }
    void TearDown() override {
        master.reset();
        testing::reset_test_settings();
    }
    void set_form(const char* call, const char* suffix, const char* time) {
        EntryForm& f = entry_state().form;
        f.set(form::CALLSIGN, call);
        f.set(form::IGN, suffix);
        f.set(form::TIME, time);
    }
    // Keys typed one at a time, each after the system waited a moment (the editors discard
    // the type-ahead as they start, and the screen log takes its copy in the wait).
    void type(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) {
            hc.push_idle();
            hc.push_idle();
            hc.push_key(k);
        }
    }
    // Runs the window with the keys; the screen outside the window must come back as it was.
    int run(int n, std::initializer_list<KeyCode> keys) {
        type(keys);
        const platform::ScreenCells before = hc.screen();
        const int result = code_window(tarnik::testing::test_run_context(), n);
        EXPECT_TRUE(hc.screen().cells == before.cells) << "the saved rows come back";
        EXPECT_EQ(hc.terminal.keys_left(), 0u) << "every key was read";
        return result;
    }

    HeadlessConsole hc;
    ScreenLog shots{hc};
    std::unique_ptr<SeededMasterFiles> master;
};

TEST_F(CodeWindowTest, AreaDigitProposedFromSuffixCallSignAndArea1List) {
    struct Case {
        const char* call;
        const char* suffix;
        const char* list;
        char current;
        char expected;
    } cases[] = {
        {"JA1ABC", "   ", "", '5', '1'},
        {"JA1ABC", "3  ", "", '5', '3'},             // an area digit after the slash
        {"JA1ABC", "KH6", "", '5', '6'},             // a prefix with its digit third
        {"7K4XYZ", "   ", "7K 7L 7M 7N", '5', '1'},  // a prefix of the area-1 list
        {"JR1ABC", "   ", "JR1", '5', '1'},
        {"JA4ABC", "   ", "7K 7L 7M 7N", '5', '4'},
        {"ABC", "   ", "", '5', '5'},      // nothing says: the area stays
        {"", "   ", "       ", '7', '7'},  // a blank call is never in the list
    };
    for (const Case& c : cases) {
        set_form(c.call, c.suffix, "1200J");
        std::string list(c.list);
        list.resize(128, ' ');
        EXPECT_EQ(propose_area_digit(entry_state().form, list, c.current), c.expected) << c.call << "/" << c.suffix;
    }
}

TEST_F(CodeWindowTest, ReturnWithNothingTypedSwitchesToPrefecturesOfTheArea) {
    // First letters first: the title, the prompt and no prefecture list.
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KEY_ESC}), CODE_WINDOW_ESC);
    EXPECT_TRUE(shots.seen(13, 33, u8"【 １エリア・ＪＣＣウインドウ 】"));
    EXPECT_TRUE(shots.seen(17, 35, u8"頭文字を入力  => [   ]"));
    EXPECT_TRUE(shots.seen(23, 28, u8"[↑]･[↓]・[Roll UP]･[Roll DOWN]キーで前後"));
    EXPECT_FALSE(shots.seen(10, 25, u8"10 東京都"));

    // Then the prefectures 10-17 on rows 10-11, four to a row.
    ScreenLog log(hc);
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KEY_RETURN, KEY_ESC}), CODE_WINDOW_ESC);
    EXPECT_TRUE(log.seen(17, 35, u8"都道府県ナンバー [   ]"));
    EXPECT_TRUE(log.seen(10, 25, u8"10 東京都   11 神奈川   12 千葉県   13 埼玉県"));
    EXPECT_TRUE(log.seen(11, 25, u8"14 茨城県   15 栃木県   16 群馬県   17 山梨県"));
    EXPECT_EQ(form_text(form::CODE), "      ");
}

TEST_F(CodeWindowTest, PrefectureNumberListsItsCitiesAndTheCursorChoosesOne) {
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KEY_RETURN, '1', '0', KEY_ARROW_DOWN, KEY_RETURN}), CODE_WINDOW_CHOSEN);
    EXPECT_EQ(form_text(form::CODE), "1002  ");

    // The list as it waited for the first cursor key: the first entry highlighted.
    const platform::ScreenCells* s = shots.find(10, 25, u8" 1001     東京23区");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(testing::shot_text(*s, 10, 43, 31), std::string(20, ' ') + utf8(u8"  ﾄｳ  1    "));
    EXPECT_EQ(testing::shot_text(*s, 11, 25, 18), utf8(u8" 1002     八王子市"));
    EXPECT_EQ(s->at(10, 25).attr, 0xC5);
    EXPECT_EQ(s->at(11, 25).attr, 0xE1);
    EXPECT_EQ(s->at(9, 24).attr, 0x61);  // the frame
    EXPECT_EQ(s->at(24, 75).attr, 0x61);
}

TEST_F(CodeWindowTest, CursorScrollsPastTheLastRowAndStaysAtTheEndOfTheIndex) {
    // Prefecture 10 fills the 14 rows with 1001-1014; the 15th step scrolls 1002 up to row 10.
    type({KEY_RETURN, '1', '0'});
    for (int i = 0; i < 14; ++i) type({KEY_ARROW_DOWN});
    type({KEY_RETURN});
    EXPECT_EQ(code_window(tarnik::testing::test_run_context(), CODE_WINDOW_CITY), CODE_WINDOW_CHOSEN);
    EXPECT_EQ(form_text(form::CODE), "1015  ");
    EXPECT_TRUE(shots.seen(10, 25, u8" 1002 "));
    EXPECT_TRUE(shots.seen(23, 25, u8" 1015 "));

    // In code order from the first code of the master: ↑ finds nothing before it.
    entry_state().form.set(form::CODE, "01001 ");
    EXPECT_EQ(run(CODE_WINDOW_FROM_INDEX, {KEY_ARROW_UP, KEY_RETURN}), CODE_WINDOW_CHOSEN);
    EXPECT_EQ(form_text(form::CODE), "01001 ");
}

TEST_F(CodeWindowTest, FromTheCodeIndexListsInCodeOrderAndOtherKeysLeave) {
    entry_state().form.set(form::CODE, "100101");
    EXPECT_EQ(run(CODE_WINDOW_FROM_INDEX, {KEY_ARROW_DOWN, KEY_RETURN}), CODE_WINDOW_CHOSEN);
    EXPECT_EQ(form_text(form::CODE), "100102");
    EXPECT_TRUE(shots.seen(10, 25, u8" 100101   千代田区"));
    EXPECT_TRUE(shots.seen(11, 25, u8" 100102   中央区"));
    EXPECT_FALSE(shots.seen(13, 33, u8"【"));  // no prompt in code order

    entry_state().form.set(form::CODE, "100101");
    EXPECT_EQ(run(CODE_WINDOW_FROM_INDEX, {'X'}), CODE_WINDOW_ESC);
    EXPECT_EQ(form_text(form::CODE), "100101");
}

TEST_F(CodeWindowTest, KindAndAreaKeysWrapAround) {
    struct Case {
        const char* call;
        std::vector<KeyCode> keys;
        const char8_t* title;
    } cases[] = {
        {"JA0ABC", {KEY_ROLL_DOWN}, u8"【 ９エリア・ＪＣＣウインドウ 】"},
        {"JA9ABC", {KEY_ROLL_UP}, u8"【 ０エリア・ＪＣＣウインドウ 】"},
        {"JA1ABC", {KEY_ARROW_UP}, u8"【 １エリア・<村>ウインドウ 】"},
        {"JA1ABC", {KEY_ARROW_UP, KEY_ARROW_DOWN}, u8"【 １エリア・ＪＣＣウインドウ 】"},
        {"JA1ABC", {KEY_ARROW_DOWN, KEY_ARROW_DOWN}, u8"【 １エリア・行政区ウインドウ 】"},
        {"JA1ABC", {KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN}, u8"【 １エリア・<町>ウインドウ 】"},
    };
    for (const Case& c : cases) {
        set_form(c.call, "   ", "1200J");
        ScreenLog log(hc);
        for (KeyCode k : c.keys) type({k});
        type({KEY_ESC});
        EXPECT_EQ(code_window(tarnik::testing::test_run_context(), CODE_WINDOW_CITY), CODE_WINDOW_ESC);
        EXPECT_TRUE(log.seen(13, 33, c.title)) << c.call << " " << c.keys.size();
    }
    EXPECT_EQ(code_window_area(), '1') << "the area is kept for the run";
}

TEST_F(CodeWindowTest, LettersOnlyInOtherAreasAreListedAfterTheAreaMessage) {
    set_form("JA6ABC", "   ", "1200J");
    const int bells = hc.bells();
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KANA_SA, KANA_SMALL_TSU, KEY_ARROW_DOWN, KEY_RETURN}), CODE_WINDOW_CHOSEN);
    EXPECT_TRUE(shots.seen(23, 34, u8" ６エリアのデータはありません "));
    EXPECT_GT(hc.bells(), bells);
    // Listed without the area condition, by area: 幸手市 (1) before 札幌市 (8).
    EXPECT_TRUE(shots.seen(10, 25, u8" 1340     幸手市"));
    EXPECT_TRUE(shots.seen(11, 25, u8" 0101     札幌市"));
    EXPECT_EQ(form_text(form::CODE), "0101  ");
    EXPECT_EQ(code_window_area(), '6');
}

TEST_F(CodeWindowTest, LettersOfTheAreaAreListedUntilTheAreaOrLettersChange) {
    // Area 8: 札幌市 only (the county 札幌郡 is another kind, 幸手市 another area).
    set_form("JA8ABC", "   ", "1200J");
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KANA_SA, KANA_SMALL_TSU, KEY_ESC}), CODE_WINDOW_ESC);
    const platform::ScreenCells* s = shots.find(10, 25, u8" 0101     札幌市");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(testing::shot_text(*s, 11, 25, 50), std::string(50, ' '));
    EXPECT_FALSE(shots.seen(23, 34, u8" ８エリア"));
}

TEST_F(CodeWindowTest, OneLetterTypedListsTheNamesBeginningWithIt) {
    // No city's first letters are ｻ and a blank: the cities beginning with ｻ come, any area.
    set_form("JA8ABC", "   ", "1200J");
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KANA_SA, KEY_RETURN, KEY_ARROW_DOWN, KEY_RETURN}), CODE_WINDOW_CHOSEN);
    EXPECT_FALSE(shots.seen(16, 34, u8" 該当データがありません "));
    const platform::ScreenCells* s = shots.find(10, 65, u8"ｻ");
    ASSERT_NE(s, nullptr);
    for (int row = 10; row <= 23; ++row) EXPECT_EQ(testing::shot_text(*s, row, 65, 1), utf8(u8"ｻ")) << row;
    EXPECT_NE(form_text(form::CODE), "      ");
}

TEST_F(CodeWindowTest, NothingFoundShowsTheMessageAndAsksAgain) {
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KANA_N, KANA_N, 'x', KEY_ESC}), CODE_WINDOW_ESC);
    EXPECT_TRUE(shots.seen(16, 34, u8" 該当データがありません "));
    EXPECT_EQ(form_text(form::CODE), "      ");
}

TEST_F(CodeWindowTest, DxEntryGetsTheDxccWindowAndAPrefixEntryGivesItsACode) {
    set_form("KH0ABC", "   ", "0300U");
    // Lower case is taken as upper case; WH0 (Mariana Islands, a struck-out prefix entry) is
    // the first of the WH entries.
    EXPECT_EQ(run(CODE_WINDOW_COUNTY, {'w', 'h', KEY_RETURN}), CODE_WINDOW_CHOSEN);
    EXPECT_TRUE(shots.seen(13, 36, u8"【 ＤＸＣＣウインドウ 】"));
    EXPECT_TRUE(shots.seen(17, 35, u8"プリフィックス =>[   ]"));
    EXPECT_TRUE(shots.seen(10, 25, u8" 626D     Mariana Islands"));
    EXPECT_EQ(form_text(form::CODE), "626A  ");

    // Nothing typed leaves the DXCC window whatever the key.
    EXPECT_EQ(run(CODE_WINDOW_CITY, {KEY_RETURN}), CODE_WINDOW_ESC);
}

TEST_F(CodeWindowTest, EachEntryShowsItsMarkOnTheFormsBand) {
    // 1001 worked on 7 MHz and confirmed on 144 MHz.
    MasterFiles m = tarnik::testing::test_run_context().log().master_files();
    ASSERT_NE(ndx_seek(m.by_code, "1001  ", 6), 0u);
    const std::uint32_t recno = ndx_current_recno(m.by_code);
    ASSERT_EQ(master_write_marks(m.table, recno, BandMarks{std::uint16_t{1 << 10}, std::uint16_t{1 << 2}}), err::OK);
    struct Case {
        const char* freq;
        const char8_t* mark;
    } cases[] = {{"7.050", u8"W"}, {"144.10", u8"C"}, {"14.200", u8" "}, {"135", u8" "}};
    for (const Case& c : cases) {
        entry_state().form.set(form::FREQ, c.freq);
        ScreenLog log(hc);
        entry_state().form.set(form::CODE, "1001  ");
        EXPECT_EQ(run(CODE_WINDOW_FROM_INDEX, {KEY_ESC}), CODE_WINDOW_ESC);
        EXPECT_TRUE(log.seen(10, 72, c.mark)) << c.freq;
    }
    ASSERT_EQ(master_write_marks(m.table, recno, BandMarks{}), err::OK);
}

// An input method whose state the test can see.
class RecordingFep final : public FepDevice {
public:
    std::uint8_t read_state() override { return state; }
    void write_state(std::uint8_t s) override { state = s; }
    std::uint8_t state = 0;
};

TEST_F(CodeWindowTest, InputMethodIsOnForFirstLettersOnlyAndOffAfterTheWindow) {
    RecordingFep fep;
    ScopedFepDevice use(fep);
    fep_start(false);
    field_byte(tarnik::testing::test_settings().main, settings_field::FEP_FIELDS) = FEP_CODE;
    std::vector<bool> on_while_waiting;
    hc.console.idle_hook = [&] { on_while_waiting.push_back(fep_state_is_on(fep.state)); };
    type({KEY_RETURN, KEY_ESC});  // first letters, then prefectures
    EXPECT_EQ(code_window(tarnik::testing::test_run_context(), CODE_WINDOW_CITY), CODE_WINDOW_ESC);
    ASSERT_GE(on_while_waiting.size(), 2u);
    EXPECT_TRUE(on_while_waiting.front());
    EXPECT_FALSE(on_while_waiting.back());
    EXPECT_FALSE(fep_state_is_on(fep.state));

    // Without the switch it stays off.
    field_byte(tarnik::testing::test_settings().main, settings_field::FEP_FIELDS) = 0;
    on_while_waiting.clear();
    type({KEY_ESC});
    EXPECT_EQ(code_window(tarnik::testing::test_run_context(), CODE_WINDOW_CITY), CODE_WINDOW_ESC);
    ASSERT_FALSE(on_while_waiting.empty());
    EXPECT_FALSE(on_while_waiting.front());
}

TEST_F(CodeWindowTest, InsInTheCodeFieldOpensTheCityWindowAndTakesItsChoice) {
    install_code_window_hooks();
    type({KEY_INS, KEY_RETURN, '1', '0', KEY_RETURN});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
    EXPECT_EQ(form_text(form::CODE), "1001  ");
    EXPECT_EQ(form_text(form::QTH).substr(0, utf8(u8"東京23区").size()), utf8(u8"東京23区"));
    EXPECT_TRUE(shots.seen(13, 33, u8"【 １エリア・ＪＣＣウインドウ 】"));
    field_hooks() = testing::bare_field_hooks();
}

}  // namespace
}  // namespace tarnik
