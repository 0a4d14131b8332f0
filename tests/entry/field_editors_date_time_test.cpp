// DATE, TIME and IGN on the headless console.
#include "entry/field_editors.h"

#include <optional>
#include <vector>

#include "db/master_lookup.h"
#include "field_test_support.h"

namespace tarnik::testing {
namespace {

using FieldDateTime = FieldEditorTest;

// Six digits fill DATE, so each entry is judged without a Return. The first draws the notice and
// the field starts again; the second leaves for TIME.
TEST_F(FieldDateTime, WrongDateIsReportedAndEditedAgain) {
    hc.push_text("241331");  // month 13: refused
    hc.push_idle();          // what follows is typed after the notice
    hc.push_text("240231");  // no check of the month's length: accepted
    EXPECT_EQ(edit_date_field(tarnik::testing::test_run_context()), LETTER_TIME);
    EXPECT_EQ(text(form::DATE), "240231");
    EXPECT_NE(paused_row(16).find(u8" 日 付 の 指 定 が 違 い ま す "), std::u8string::npos);
    EXPECT_EQ(paused_screen.at(15, 18).attr, 0x45);  // the box
    EXPECT_EQ(hc.bells(), 1);
    EXPECT_EQ(hc.text_at(16, 16, 37), std::u8string(37, u8' '));  // the area is restored
    EXPECT_EQ(hc.text_at(8, 17, 8), u8"24-02-31");
}

TEST_F(FieldDateTime, TabSkipsTheDateCheckAndHelpSetsTheTopic) {
    // Month 99 would be refused if the date were checked. It stays in the form for the HELP key
    // too, so the zero bells at the end show that neither way out of the field checks it.
    form().set(form::DATE, "249999");
    hc.push_keys({KEY_TAB});
    EXPECT_EQ(edit_date_field(tarnik::testing::test_run_context()), LETTER_NEW_ENTRY);
    hc.push_keys({KEY_HELP_KEY});
    EXPECT_EQ(edit_date_field(tarnik::testing::test_run_context()), with_help_flag(LETTER_DATE));
    EXPECT_EQ(entry_state().help_topic, HELP_TOPIC_DATE_TIME);
    EXPECT_EQ(hc.bells(), 0);
}

TEST_F(FieldDateTime, WrongTimeIsRefusedZoneLetterIsNot) {
    // Hour 24 and minute 60 are both out of range. In the second entry only the zone letter is
    // unusual, and X is accepted as it stands. Five characters fill the field, so no Return
    // follows.
    hc.push_text("2460J");
    hc.push_idle();
    hc.push_text("2359X");
    EXPECT_EQ(edit_time_field(tarnik::testing::test_run_context()), LETTER_HIS);
    EXPECT_EQ(text(form::TIME), "2359X");
    EXPECT_NE(paused_row(16).find(u8" 時 間 の 指 定 が 違 い ま す "), std::u8string::npos);
    EXPECT_EQ(hc.text_at(8, 27, 6), u8"23:59X");
}

TEST_F(FieldDateTime, DownTakesTheClockShiftDownTheOtherZone) {
    // 08:30 JST is 23:30 UTC of the day before, so taking the other zone has to change DATE as
    // well as TIME, here back into 2023. The seconds are not kept.
    hc.clock.set_jst(2024, 1, 1, 8, 30, 15);
    hc.push_keys({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_time_field(tarnik::testing::test_run_context()), LETTER_HIS);
    EXPECT_EQ(text(form::DATE), "240101");
    EXPECT_EQ(text(form::TIME), "0830J");

    // SHIFT+↓ gives the zone that is not the one in the settings. That is UTC here, and JST once
    // the setting is changed below.
    hc.push_key(KEY_ARROW_DOWN, true);
    EXPECT_EQ(edit_time_field(tarnik::testing::test_run_context()), LETTER_HIS);
    EXPECT_EQ(text(form::DATE), "231231");
    EXPECT_EQ(text(form::TIME), "2330U");
    EXPECT_EQ(hc.text_at(8, 17, 8), u8"23-12-31");

    field_byte(tarnik::testing::test_settings().main, settings_field::TIME_ZONE) =
        '*';  // the setting's zone is UTC: SHIFT+↓ gives JST
    hc.push_key(KEY_ARROW_DOWN, true);
    edit_time_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::TIME), "0830J");
}

// Nine hours are taken off 0830J, which crosses midnight and the turn of the year: 240101 0830J
// becomes 231231 2330U. The conversion does not depend on the prefix being found in the master
// data.
TEST_F(FieldDateTime, IgnDownConvertsADomesticEntryToUtc) {
    form().set(form::DATE, "240101");
    form().set(form::TIME, "0830J");
    hc.push_keys({KEY_ARROW_DOWN});
    // No master entry for the prefix: reported, and the entry goes on.
    EXPECT_EQ(edit_ign_field(tarnik::testing::test_run_context()), LETTER_DATE);
    EXPECT_NE(paused_row(16).find(u8" このプリフィックスはマスターデータにありません "), std::u8string::npos);
    EXPECT_EQ(text(form::DATE), "231231");
    EXPECT_EQ(text(form::TIME), "2330U");
    EXPECT_EQ(hc.text_at(8, 17, 8), u8"23-12-31");
    EXPECT_EQ(hc.text_at(8, 27, 6), u8"23:30U");

    // A second ↓ finds a UTC entry and changes nothing more.
    hc.push_idle();
    hc.push_keys({KEY_ARROW_DOWN});
    edit_ign_field(tarnik::testing::test_run_context());
    // The U in TIME stops the conversion from running twice; another nine hours off would have
    // given 1430U.
    EXPECT_EQ(text(form::TIME), "2330U");
}

// A year from 48 to 79 gets only its zone letter changed: 0830J becomes 0830U with the hour and
// the date as they were. With a blank date not even the letter changes.
TEST_F(FieldDateTime, IgnDownLeavesYears48To79AndBrokenDatesAlone) {
    form().set(form::DATE, "600101");
    form().set(form::TIME, "0830J");
    hc.push_keys({KEY_ARROW_DOWN});
    edit_ign_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::DATE), "600101");
    EXPECT_EQ(text(form::TIME), "0830U");

    form().set(form::DATE, "      ");
    form().set(form::TIME, "0830J");
    hc.push_idle();
    hc.push_keys({KEY_ARROW_DOWN});
    edit_ign_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::DATE), "      ");
    EXPECT_EQ(text(form::TIME), "0830J");
}

TEST_F(FieldDateTime, IgnDownFillsCodeAndQthOfTheDxEntity) {
    // With the master data loaded, VE3ABC leads to the entity's code and name, and the time is
    // converted in the same step. No bell means that no notice was shown.
    use_master();
    form().set(form::CALLSIGN, "VE3ABC");
    form().set(form::DATE, "240101");
    form().set(form::TIME, "0830J");
    hc.push_keys({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_ign_field(tarnik::testing::test_run_context()), LETTER_DATE);
    EXPECT_EQ(text(form::CODE), "500A  ");
    EXPECT_EQ(text(form::QTH).substr(0, 7), "Canada ");
    EXPECT_EQ(hc.text_at(8, 65, 6), u8"500A  ");
    EXPECT_EQ(hc.text_at(10, 43, 6), u8"Canada");
    EXPECT_EQ(text(form::TIME), "2330U");
    EXPECT_EQ(hc.bells(), 0);
}

TEST_F(FieldDateTime, IgnDownWithSeveralEntitiesAsksAndEscLeavesTheTimeAlone) {
    // Two entities share KH and 6, so KH6XYZ fits both and the choice goes to the hook.
    use_master(u8"502A  \t3\tKH\t6\tHawaii\t110\t\n503A  \t3\tKH\t6\tKure\t138\t\n");
    form().set(form::CALLSIGN, "KH6XYZ");
    form().set(form::DATE, "240101");
    form().set(form::TIME, "0830J");
    std::size_t offered = 0;
    bool escape = true;
    // The hook holds escape by reference, so the same hook answers ESC in the first run and picks
    // a candidate in the second.
    field_hooks().choose_dx_candidate = [&](const std::vector<DxCandidate>& c,
                                            bool& escaped) -> std::optional<std::size_t> {
        offered = c.size();
        escaped = escape;
        if (escape) return std::nullopt;
        // Candidates count from 0, so 1 is the second one offered, Kure with code 503A.
        return 1;
    };
    hc.push_keys({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_ign_field(tarnik::testing::test_run_context()), LETTER_DATE);
    EXPECT_EQ(offered, 2u);
    // ESC gives up the conversion and the code together, yet the entry still goes on to DATE. As
    // TIME is still 0830J, the second run has something to convert.
    EXPECT_EQ(text(form::TIME), "0830J");
    EXPECT_TRUE(form().is_blank(form::CODE));

    escape = false;
    hc.push_keys({KEY_ARROW_DOWN});
    edit_ign_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::CODE), "503A  ");
    EXPECT_EQ(text(form::TIME), "2330U");
}

TEST_F(FieldDateTime, IgnIsTypedAndItsPromptShown) {
    // One character does not fill the three of IGN, so a Return has to end the field.
    hc.push_text("3");
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_ign_field(tarnik::testing::test_run_context()), LETTER_DATE);
    EXPECT_EQ(text(form::IGN), "3  ");
    EXPECT_EQ(hc.row_text(16), std::u8string(80, u8' '));  // the prompt is gone again
    EXPECT_EQ(hc.attr_at(6, 9), 0xA1);                     // and the label restored
}

}  // namespace
}  // namespace tarnik::testing
