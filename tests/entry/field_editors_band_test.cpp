// FREQ, MODE and the report rule on the headless console.
#include "entry/field_editors.h"

#include "field_test_support.h"

namespace tarnik::testing {
namespace {

class FieldBand : public FieldEditorTest {
protected:
    FieldBand() {
        // Six memories of four characters each, blank-padded and counted from 0: 430, 1200, CW,
        // SSB, 7, FM. SHIFT+F2 takes memory 0 and SHIFT+F5 memory 3.
        set_field_text(tarnik::testing::test_settings().main, settings_field::BAND_MEMORY, "430 1200CW  SSB 7   FM  ");
        set_field_text(tarnik::testing::test_settings().main, settings_field::MAIN_BAND, "21");
    }
};

TEST_F(FieldBand, FreqIsNormalisedWhenLeft) {
    struct Case {
        const char* typed;
        const char* freq;
    };
    // A point with nothing after it is dropped and a blank ends the number, so "14 025" keeps only
    // 14. Decimals that were typed stay, even a zero as in "7.0".
    const Case cases[] = {{"7.", "7      "}, {"14 025", "14     "}, {"1296.10", "1296.10"}, {"7.0", "7.0    "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form().set(form::FREQ, "");
        hc.push_text(c.typed);
        // Seven characters fill FREQ and end it by themselves. A Return after "1296.10" would stay
        // in the queue and be read by the next case.
        if (std::string(c.typed).size() < 7) hc.push_keys({KEY_RETURN});
        EXPECT_EQ(edit_freq_field(tarnik::testing::test_run_context()), LETTER_MODE);
        EXPECT_EQ(text(form::FREQ), c.freq);
        EXPECT_EQ(hc.text_at(8, 47, 7), as_u8(c.freq));
    }
}

TEST_F(FieldBand, FreqWithoutBandDigitTakesTheMainBandAndIsEditedAgain) {
    hc.push_text("0");
    hc.push_keys({KEY_RETURN});  // FREQ "0": the main band comes in, FREQ again
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_freq_field(tarnik::testing::test_run_context()), LETTER_MODE);
    EXPECT_EQ(text(form::FREQ), "21     ");
}

TEST_F(FieldBand, BandMemoryInFreqPlacesTheCursor) {
    form().set(form::FREQ, "7.025");
    hc.push_key(KEY_F2, true);  // memory 0 "430": the cursor on the first blank
    // The memory replaces the whole of 7.025, and typing goes on right behind the 430, which gives
    // 430.1.
    hc.push_text(".1");
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_freq_field(tarnik::testing::test_run_context()), LETTER_MODE);
    EXPECT_EQ(text(form::FREQ), "430.1  ");
    EXPECT_EQ(text(form::MODE), "SSB");
}

TEST_F(FieldBand, ModeMemoryIsIgnoredInFreqButSetsMode) {
    hc.push_key(KEY_F5, true);  // memory 3 "SSB": nothing in FREQ
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_freq_field(tarnik::testing::test_run_context()), LETTER_MODE);
    EXPECT_EQ(text(form::FREQ), "7      ");

    form().set(form::MODE, "CW");
    form().set(form::HIS, "599");
    // No Return is queued here: in MODE the memory key both sets the text and ends the field. The
    // change from CW to SSB also takes the tone digit off HIS, 599 becoming 59.
    hc.push_key(KEY_F5, true);
    EXPECT_EQ(edit_mode_field(tarnik::testing::test_run_context()), LETTER_CODE);  // taken as Return
    EXPECT_EQ(text(form::MODE), "SSB");
    EXPECT_EQ(text(form::HIS), "59 ");
    EXPECT_EQ(hc.text_at(8, 60, 3), u8"SSB");
}

TEST_F(FieldBand, BandMemoriesAreShownOnRow24WhileEditing) {
    std::u8string row24;
    // The hook copies the row while the editor is waiting for a key, because the line is gone
    // again once edit_mode_field() returns.
    hc.console.idle_hook = [&] { row24 = hc.row_text(24); };
    hc.push_idle();
    hc.push_keys({KEY_RETURN});
    edit_mode_field(tarnik::testing::test_run_context());
    // substr() counts UTF-8 bytes: the arrow takes three, so these 18 characters are 20 bytes
    // long.
    EXPECT_EQ(row24.substr(0, 20), u8"SHIFT →430    1200");
    EXPECT_EQ(hc.row_text(24), std::u8string(80, u8' '));  // cleared when the field is left
}

TEST_F(FieldBand, ReportToneFollowsCwAndSsb) {
    form().set(form::MODE, "CW");
    form().set(form::HIS, "599");
    form().set(form::MY, "579");
    // Three characters fill MODE, so no Return is needed. For the same reason "CW " is typed below
    // with its trailing blank.
    hc.push_text("SSB");
    EXPECT_EQ(edit_mode_field(tarnik::testing::test_run_context()), LETTER_CODE);
    EXPECT_EQ(text(form::HIS), "59 ");
    EXPECT_EQ(text(form::MY), "57 ");
    EXPECT_EQ(hc.text_at(8, 36, 3), u8"59 ");

    // Going back to CW puts a 9 in the empty third place: 59 becomes 599 and 57 becomes 579.
    hc.push_text("CW ");
    edit_mode_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::HIS), "599");
    EXPECT_EQ(text(form::MY), "579");
    EXPECT_EQ(hc.text_at(8, 42, 3), u8"579");

    // With the option set, the mode still changes to SSB but the report keeps its third digit.
    entry_state().options.report_auto_off = true;  // option -o
    hc.push_text("SSB");
    edit_mode_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::HIS), "599");
}

TEST_F(FieldBand, HelpInFreqAndMode) {
    hc.push_keys({KEY_HELP_KEY});
    EXPECT_EQ(edit_mode_field(tarnik::testing::test_run_context()), with_help_flag(LETTER_MODE));
    EXPECT_EQ(entry_state().help_topic, HELP_TOPIC_FREQ_MODE);
    // Cleared so that the last check can only pass if FREQ sets the topic itself.
    entry_state().help_topic = 0;
    hc.push_keys({KEY_HELP_KEY});
    EXPECT_EQ(edit_freq_field(tarnik::testing::test_run_context()), with_help_flag(LETTER_FREQ));
    EXPECT_EQ(entry_state().help_topic, HELP_TOPIC_FREQ_MODE);
}

}  // namespace
}  // namespace tarnik::testing
