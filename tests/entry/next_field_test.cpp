/*
 * Checks where next_field sends the operator: from a key and the letters of the fields before and
 * after, it returns the letter of the field to edit next. The fixture makes HIS the current field,
 * and many calls pass TIME and MY as its neighbours, so HIS as the answer means staying put. The
 * tests then vary one condition at a time: switched-off fields, correction mode, missing
 * neighbours, a hook.
 */
#include <gtest/gtest.h>

#include "console/field_editor.h"
#include "test_log_files.h"
#include "entry/entry_state.h"
#include "entry/next_field.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

class NextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        testing::reset_test_settings();
        entry_state().letter = LETTER_HIS;
    }
    // The settings are shared between tests, so flags blanked by switch_off must not outlive the
    // test.
    void TearDown() override { testing::reset_test_settings(); }
    // Switches off the fields of FIELD_ORDER named in `letters`.
    void switch_off(const char* letters) {
        // Each letter becomes its position in the field order, which indexes the flags. Calls
        // within one test add up, as nothing is switched on again before TearDown.
        for (const char* c = letters; *c; ++c)
            tarnik::testing::test_settings().edit_item_flags[static_cast<std::size_t>(field_order_index(*c))] = ' ';
    }
    testing::HeadlessConsole hc;
};

TEST_F(NextFieldTest, KeysWithAllFieldsSwitchedOn) {
    struct Case {
        KeyCode key;
        FieldLetter expected;
    } cases[] = {
        {KEY_RETURN, LETTER_MY},
        {KEY_ARROW_DOWN, LETTER_MY},
        {KEY_SHIFT_FLAG | KEY_ARROW_DOWN, LETTER_MY},
        {KEY_ARROW_UP, LETTER_TIME},
        {KEY_ARROW_RIGHT, LETTER_MY},
        {KEY_TAB, LETTER_NEW_ENTRY},
        {KEY_ESC, LETTER_HIS},  // edited again
        {'A', LETTER_HIS},
        {KEY_SHIFT_FLAG | KEY_RETURN, LETTER_HIS},
        {KEY_F1, LETTER_CONFIRM},
        {KEY_F2, LETTER_CALLSIGN},
        {KEY_F3, LETTER_TIME},
        {KEY_F4, LETTER_HIS},
        {KEY_F5, LETTER_FREQ},
        {KEY_F6, LETTER_CODE},
        {KEY_F7, LETTER_GL},
        {KEY_F8, LETTER_NAME},
        {KEY_F9, LETTER_QTH},
        {KEY_F10, LETTER_REMARKS1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_field(tarnik::testing::test_run_context(), c.key, LETTER_TIME, LETTER_MY), c.expected) << c.key;
}

TEST_F(NextFieldTest, SwitchedOffFieldsAreWalkedOverButFunctionKeysReachThem) {
    switch_off("YF");  // MY and FREQ
    // The walk starts at MY, passes it and FREQ, and stops at MODE.
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_RETURN, LETTER_TIME, LETTER_MY),
              LETTER_MODE);  // Return in HIS
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_ARROW_UP, LETTER_FREQ, LETTER_CODE),
              LETTER_HIS);  // ↑ in MODE
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_F5, LETTER_TIME, LETTER_MY), LETTER_FREQ);
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_ARROW_RIGHT, LETTER_TIME, LETTER_MY),
              LETTER_MY);  // → does not skip

    // MY and FREQ stay off as well. Up from TIME now passes DATE and ends at IGN; Return towards
    // DATE passes TIME and stops at HIS, which is still on.
    switch_off("DT");
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_ARROW_UP, LETTER_TIME, LETTER_MY),
              LETTER_IGN);  // below the first
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_RETURN, LETTER_CALLSIGN, LETTER_DATE), LETTER_HIS);
}

TEST_F(NextFieldTest, TheEndOfTheFormIsTheConfirmation) {
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_RETURN, LETTER_SEND, LETTER_CONFIRM),
              LETTER_CONFIRM);  // Return in RCV
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_RETURN, LETTER_REMARKS1, LETTER_SEND), LETTER_SEND);
    // With both off, the walk from SEND finds no field left and ends at the confirmation instead
    // of wrapping to the start.
    switch_off("SV");
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_RETURN, LETTER_REMARKS1, LETTER_SEND),
              LETTER_CONFIRM);  // Return in REMARKS2
}

TEST_F(NextFieldTest, CorrectionModeSkipsNothingAndKeepsThePage) {
    switch_off("YF");
    entry_state().mode = EntryMode::Correction;
    // The flags are still blank, so getting MY shows that Return ignores them in this mode.
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_RETURN, LETTER_TIME, LETTER_MY), LETTER_MY);
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_ROLL_DOWN, LETTER_TIME, LETTER_MY), LETTER_HIS);
}

TEST_F(NextFieldTest, LeftAndBackspaceStartTheEditorAtTheEnd) {
    for (KeyCode k : {KEY_ARROW_LEFT, KEY_BS}) {
        // Set to 0 in each round, so that -1 can come only from the call below and not from the
        // round before.
        field_editor_state().edit_start_position = 0;
        EXPECT_EQ(next_field(tarnik::testing::test_run_context(), k, LETTER_TIME, LETTER_MY), LETTER_TIME);
        EXPECT_EQ(field_editor_state().edit_start_position, -1);
    }
    // SetUp does not call the field editor's own reset, so the start position is put back by hand.
    field_editor_state().edit_start_position = 0;
}

TEST_F(NextFieldTest, WithoutNeighboursEveryOtherKeyGivesTheSuffix) {
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_F6, NO_NEIGHBOUR, NO_NEIGHBOUR), LETTER_CODE);
    // Esc gives IGN here although the current letter is still HIS; with neighbours it gives HIS.
    for (KeyCode k : {KEY_RETURN, KEY_ESC, KEY_ARROW_UP, KEY_TAB})
        EXPECT_EQ(next_field(tarnik::testing::test_run_context(), k, NO_NEIGHBOUR, NO_NEIGHBOUR), LETTER_IGN) << k;
}

TEST_F(NextFieldTest, ShiftF1AppendsTheStationLine) {
    int appended = 0;
    // The lambda refers to a local counter, so the hook has to be replaced before the test
    // returns.
    entry_state().hooks.append_station_line = [&] { ++appended; };
    EXPECT_EQ(next_field(tarnik::testing::test_run_context(), KEY_SHIFT_FLAG | KEY_F1, LETTER_TIME, LETTER_MY),
              LETTER_HIS);
    EXPECT_EQ(appended, 1);
    entry_state().hooks = testing::bare_entry_hooks();
}

}  // namespace
}  // namespace tarnik
