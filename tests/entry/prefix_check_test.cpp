/*
 * Drives the DX prefix lookup with queued keys and checks the code taken, the list drawn and the
 * form afterwards. One test calls look_up_dx_prefix directly; the others go through edit_ign_field
 * with the code window hooks installed. Keys must be queued before the call, which reads them
 * itself before it returns. The list is gone from the screen by then, so its looks are checked on
 * the copies kept by the screen log.
 */
#include <gtest/gtest.h>

#include "code_window_fixture.h"
#include "console/key_codes.h"
#include "entry/code_window.h"
#include "entry/field_editors.h"
#include "entry/field_hooks.h"
#include "entry/prefix_check.h"

namespace tarnik {
namespace {

using testing::form_text;
using testing::HeadlessConsole;
using testing::ScreenLog;
using testing::SeededMasterFiles;
using testing::utf8;

class PrefixCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        testing::reset_test_settings();
        master = std::make_unique<SeededMasterFiles>();
    }
    // The field hooks are global, so those installed by the IGN tests are taken out here before
    // the next test.
    void TearDown() override {
        field_hooks() = testing::bare_field_hooks();
        master.reset();
    }
    void type(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) {
            hc.push_idle();
            hc.push_key(k);
        }
    }
    // look_up_dx_prefix with the candidate list on the screen.
    int look_up(const char* call, const char* suffix, DxChoice& choice) {
        MasterFiles m = tarnik::testing::test_run_context().log().master_files();
        return look_up_dx_prefix(m, call, suffix, choice, choose_dx_candidate);
    }

    HeadlessConsole hc;
    // Declared after hc because it is built from it; members are initialised in the order of
    // declaration.
    ScreenLog shots{hc};
    std::unique_ptr<SeededMasterFiles> master;
};

TEST_F(PrefixCheckTest, SeveralEntitiesAreListedAndTheHighlightWraps) {
    // VP2: Anguilla, British Virgin Islands, Montserrat.
    struct Case {
        // With three candidates, Down three times goes 549A, 571A and back to 509A. Result 0 does
        // not mean a code was taken: 'X' also gives 0 and leaves the blanks, while Esc gives 27.
        std::vector<KeyCode> keys;
        int result;
        const char* code;  // taken, or blanks (nothing taken)
    } cases[] = {
        {{KEY_RETURN}, 0, "509A  "},
        {{KEY_ARROW_DOWN, KEY_RETURN}, 0, "549A  "},
        {{KEY_ARROW_UP, KEY_RETURN}, 0, "571A  "},  // ↑ from the first wraps to the last
        {{KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_RETURN}, 0, "509A  "},
        {{KEY_ESC}, 27, "      "},
        {{'X'}, 0, "      "},
    };
    for (const Case& c : cases) {
        for (KeyCode k : c.keys) type({k});
        // Taken before the lookup draws its box, to compare with the screen once the box is
        // closed.
        const platform::ScreenCells before = hc.screen();
        DxChoice choice;
        // Blanks beforehand make "nothing taken" visible as six spaces.
        choice.code.fill(' ');
        EXPECT_EQ(look_up("VP2MAA ", "   ", choice), c.result);
        EXPECT_EQ(std::string(choice.code.data(), 6), c.code) << c.keys.size();
        EXPECT_TRUE(hc.screen().cells == before.cells) << "the saved rows come back";
    }

    // The list as it waited for its first key: a rounded box from row 2, column 22 to column 69
    // of the row under the last candidate, one candidate a row, the first highlighted.
    const platform::ScreenCells* s = shots.find(3, 23, u8" VP2   Anguilla");
    // Stops the test here if no copy shows the list, since the lines below dereference the
    // pointer.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->at(2, 22).code, 0x9C);
    // Three candidates fill rows 3 to 5, so the bottom edge falls on row 6.
    EXPECT_EQ(s->at(6, 69).code, 0x9F);
    EXPECT_EQ(s->at(2, 22).attr, 0x41);
    EXPECT_EQ(testing::shot_text(*s, 3, 23, 45), utf8(u8" VP2   Anguilla                       509A   "));
    EXPECT_EQ(testing::shot_text(*s, 5, 23, 45), utf8(u8" VP2   Montserrat                     571A   "));
    EXPECT_EQ(s->at(3, 23).attr, 0xA5);
    EXPECT_EQ(s->at(4, 23).attr, 0xE1);
}

TEST_F(PrefixCheckTest, IgnDownArrowTakesTheOneEntityOfTheSuffix) {
    // JA1ABC/KH6: operating from Hawaii, the suffix is the prefix; one candidate, no list.
    install_code_window_hooks();
    EntryForm& f = entry_state().form;
    f.set(form::CALLSIGN, "JA1ABC");
    f.set(form::IGN, "KH6");
    f.set(form::DATE, "240101");
    f.set(form::TIME, "0830J");
    // One key is enough, as a single candidate is taken without asking.
    type({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_ign_field(tarnik::testing::test_run_context()), LETTER_DATE);
    EXPECT_EQ(form_text(form::CODE), "583A  ");
    EXPECT_EQ(form_text(form::QTH).substr(0, 6), "Hawaii");
    EXPECT_FALSE(shots.seen(3, 23, u8" KH6"));
}

TEST_F(PrefixCheckTest, IgnDownArrowWithSeveralEntitiesAsksOnTheScreen) {
    install_code_window_hooks();
    EntryForm& f = entry_state().form;
    f.set(form::CALLSIGN, "VP2MAA");
    f.set(form::DATE, "240101");
    f.set(form::TIME, "0830U");
    // IGN is left unset, so the prefix comes from the call sign. The first Down starts the lookup
    // from the field, the second moves the highlight from 509A to 549A, and Return takes it.
    type({KEY_ARROW_DOWN, KEY_ARROW_DOWN, KEY_RETURN});
    EXPECT_EQ(edit_ign_field(tarnik::testing::test_run_context()), LETTER_DATE);
    EXPECT_EQ(form_text(form::CODE), "549A  ");
    EXPECT_EQ(form_text(form::QTH).substr(0, 22), "British Virgin Islands");
}

}  // namespace
}  // namespace tarnik
