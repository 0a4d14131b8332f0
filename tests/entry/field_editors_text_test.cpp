// The free-text fields, the clipboard, the help topics, the plain fields and the dispatcher.
#include "entry/field_editors.h"

#include <vector>

#include "fep/fep.h"
#include "field_test_support.h"

namespace tarnik::testing {
namespace {

// Fixture for fields of both kinds: text fields need typed_after_start() before their keys, while
// the others can have their keys queued straight away.
class FieldText : public FieldEditorTest {
protected:
    // Text fields drop the type-ahead when they start: what follows is typed after that.
    void typed_after_start() { hc.push_idle(); }
};

TEST_F(FieldText, ClipboardCarriesANameToTheNextQso) {
    form().set(form::NAME, "SATO");
    typed_after_start();
    hc.push_key(KEY_ROLL_DOWN, true);  // empty clipboard: nothing changes
    // A clipboard key starts the editor again, and that start drops the type-ahead too. Each
    // further key therefore needs its own typed_after_start(), or it would be lost.
    typed_after_start();
    hc.push_key(KEY_ROLL_UP, true);  // stored; the field is edited again
    typed_after_start();
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_name_field(tarnik::testing::test_run_context()), LETTER_QTH);
    EXPECT_EQ(text(form::NAME), "SATO        ");

    // Blanked so that SATO can only come back from the clipboard.
    form().set(form::NAME, "");  // the next QSO
    typed_after_start();
    hc.push_key(KEY_ROLL_DOWN, true);
    typed_after_start();
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_name_field(tarnik::testing::test_run_context()), LETTER_QTH);
    EXPECT_EQ(text(form::NAME), "SATO        ");
    EXPECT_EQ(hc.text_at(10, 17, 12), u8"SATO        ");
}

TEST_F(FieldText, ClipboardKeysInTheOtherFields) {
    // CODE and G·L have entries; HIS has none (the key only edits it again).
    form().set(form::CODE, "0101");
    form().set(form::GL, "PM95");
    // CODE and G·L keep their type-ahead, so the clipboard key and the Return can be queued
    // together. Both fields are stored before either is fetched, which would show up a slot shared
    // between them.
    hc.push_key(KEY_ROLL_UP, true);
    hc.push_keys({KEY_RETURN});
    edit_code_field(tarnik::testing::test_run_context());
    hc.push_key(KEY_ROLL_UP, true);
    hc.push_keys({KEY_RETURN});
    edit_gl_field(tarnik::testing::test_run_context());
    form().set(form::CODE, "");
    form().set(form::GL, "");
    hc.push_key(KEY_ROLL_DOWN, true);
    hc.push_keys({KEY_RETURN});
    edit_code_field(tarnik::testing::test_run_context());
    hc.push_key(KEY_ROLL_DOWN, true);
    hc.push_keys({KEY_RETURN});
    edit_gl_field(tarnik::testing::test_run_context());
    EXPECT_EQ(text(form::CODE), "0101  ");
    EXPECT_EQ(text(form::GL), "PM95  ");
    EXPECT_EQ(entry_state().clipboard.text[CLIP_GL], "PM95  ");

    entry_state().letter = LETTER_HIS;
    // No Return is queued: HIS ends on this key and returns its own letter, which leaves it to the
    // caller to edit the field again.
    hc.push_key(KEY_ROLL_UP, true);
    EXPECT_EQ(edit_his_field(tarnik::testing::test_run_context()), LETTER_HIS);
}

TEST_F(FieldText, HelpTopics) {
    struct Case {
        FieldLetter (*editor)(RunContext&);
        FieldLetter letter;
        int topic;  // 0: the topic of the last request stays
        // True for the editors that drop the type-ahead when they start; their HELP key must come
        // after typed_after_start().
        bool text;
    };
    const Case cases[] = {
        {edit_remarks2_field, LETTER_REMARKS2, 86, true},
        {edit_remarks1_field, LETTER_REMARKS1, 86, true},
        {edit_qth_field, LETTER_QTH, 72, true},
        {edit_name_field, LETTER_NAME, 0, true},
        {edit_his_field, LETTER_HIS, 0, false},
        {edit_my_field, LETTER_MY, 0, false},
        {edit_gl_field, LETTER_GL, 0, false},
        {edit_ign_field, LETTER_IGN, 37, false},
        {edit_code_field, LETTER_CODE, 54, false},
        {edit_qsl_field, LETTER_QSL, 79, false},
        {edit_send_field, LETTER_SEND, 96, false},
        {edit_rcv_field, LETTER_RCV, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.letter));
        // 5 is a marker that no case in the table uses. An editor without a topic of its own must
        // leave it in place, so a 0 in the table is checked as 5.
        entry_state().help_topic = 5;
        if (c.text) typed_after_start();
        hc.push_keys({KEY_HELP_KEY});
        EXPECT_EQ(c.editor(tarnik::testing::test_run_context()), with_help_flag(c.letter));
        EXPECT_EQ(entry_state().help_topic, c.topic ? c.topic : 5);
    }
}

TEST_F(FieldText, QthDownListsTheQsosWithTheCode) {
    std::vector<bool> asked;
    // Stands in for the list and notes which kind was asked for: false for ↓, true for SHIFT+↓.
    // Its result of 1 brings up the "no data" line checked below.
    field_hooks().qsos_by_code = [&](RunContext&, bool wide) {
        asked.push_back(wide);
        return 1;  // nothing found
    };
    // The record count is what the editor goes by when it decides whether to ask for a list, so no
    // table has to be opened. run keeps a pointer to log, which is declared first and so outlives
    // it.
    LogFiles log;  // a log of one QSO (its table not open)
    log.qso.header.record_count = 1;
    RunContext run;
    run.files = &log;
    run.settings = tarnik::testing::test_settings();

    // The code must begin in the first two places. With both blank the hook is not called, and ↓
    // simply moves on to QSL.
    form().set(form::CODE, "  01");  // CODE beginning with two blanks: no list
    typed_after_start();
    hc.push_keys({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_qth_field(run), LETTER_QSL);
    EXPECT_TRUE(asked.empty());

    form().set(form::CODE, "0101");
    typed_after_start();
    hc.push_keys({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_qth_field(run), LETTER_QSL);
    typed_after_start();
    hc.push_key(KEY_ARROW_DOWN, true);
    edit_qth_field(run);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(hc.text_at(16, 34, 32), u8"  この地域のデータはありません. ");
    EXPECT_EQ(hc.attr_at(16, 36), 0xA5);

    log.qso.header.record_count = 0;  // an empty log: no list
    typed_after_start();
    hc.push_keys({KEY_ARROW_DOWN});
    edit_qth_field(run);
    // asked still has the two entries from before, so the hook was not called for the empty log.
    EXPECT_EQ(asked.size(), 2u);
}

// An input method held in memory: the state byte last written is the one read back, so a test can
// tell from state whether the input method is on.
class RecordingFep final : public FepDevice {
public:
    std::uint8_t read_state() override { return state; }
    void write_state(std::uint8_t s) override {
        state = s;
        writes.push_back(s);
    }
    std::uint8_t state = 0;
    std::vector<std::uint8_t> writes;
};

TEST_F(FieldText, InputMethodForDomesticTextFieldsThatAskForIt) {
    RecordingFep fep;
    ScopedFepDevice scoped(fep);
    fep_start(false);
    // NAME and REMARKS2 ask for the input method. REMARKS1 is left out on purpose, to be the field
    // that must stay without it.
    field_byte(tarnik::testing::test_settings().main, settings_field::FEP_FIELDS) = FEP_NAME | FEP_RMKS2;
    bool on_while_editing = false;
    // Samples the state at idle steps, and the last sample wins. The extra push_idle() before the
    // Return gives it one while the field is being edited; after the editor returns, the state is
    // already off.
    hc.console.idle_hook = [&] { on_while_editing = fep_state_is_on(fep.state); };

    typed_after_start();
    hc.push_idle();
    hc.push_keys({KEY_RETURN});
    edit_name_field(tarnik::testing::test_run_context());
    EXPECT_TRUE(on_while_editing);
    EXPECT_FALSE(fep_state_is_on(fep.state));  // off again after the field

    typed_after_start();
    hc.push_idle();
    hc.push_keys({KEY_RETURN});
    edit_remarks1_field(tarnik::testing::test_run_context());  // switch off for REMARKS1
    EXPECT_FALSE(on_while_editing);

    // The U in TIME is what makes this a DX entry. NAME still has its switch set, so only the zone
    // can keep the input method off.
    form().set(form::TIME, "0300U");  // a DX entry: never on
    typed_after_start();
    hc.push_idle();
    hc.push_keys({KEY_RETURN});
    edit_name_field(tarnik::testing::test_run_context());
    EXPECT_FALSE(on_while_editing);
}

TEST_F(FieldText, PlainFieldsTakeOneUpperCaseCharacter) {
    // One character fills QSL, so the field ends without a Return, and the small letter is stored
    // as a capital.
    hc.push_text("j");
    EXPECT_EQ(edit_qsl_field(tarnik::testing::test_run_context()), LETTER_REMARKS1);
    EXPECT_EQ(text(form::QSL), "J");
    hc.push_text("599");  // filling the report moves on
    EXPECT_EQ(edit_his_field(tarnik::testing::test_run_context()), LETTER_MY);
    EXPECT_EQ(text(form::HIS), "599");
    // A refused character takes no place: the 7 lands in the second position and the + fills the
    // third, which ends the field.
    hc.push_text("5A7+");  // "A" is refused by "99#"
    EXPECT_EQ(edit_my_field(tarnik::testing::test_run_context()), LETTER_FREQ);
    EXPECT_EQ(text(form::MY), "57+");
}

TEST_F(FieldText, DispatcherChainsEditorsUntilAnotherStep) {
    // One Return for SEND and one for RCV. The step after RCV is not a field editor, so the chain
    // ends there, with the shared letter still on the last field edited.
    hc.push_keys({KEY_RETURN, KEY_RETURN});
    EXPECT_EQ(edit_field_by_letter(tarnik::testing::test_run_context(), LETTER_SEND), LETTER_CONFIRM);
    EXPECT_EQ(entry_state().letter, LETTER_RCV);

    hc.push_keys({KEY_ARROW_UP});  // ↑ in HIS goes back to TIME ...
    hc.push_keys({KEY_HELP_KEY});  // ... where HELP stops the chain
    EXPECT_EQ(edit_field_by_letter(tarnik::testing::test_run_context(), LETTER_HIS), with_help_flag(LETTER_TIME));
    // A letter without an editor comes straight back and no key is read, so nothing is queued for
    // these two calls. A letter with the help flag counts as such, even though HIS alone has an
    // editor.
    EXPECT_EQ(edit_field_by_letter(tarnik::testing::test_run_context(), LETTER_CALLSIGN),
              LETTER_CALLSIGN);  // not a field editor
    EXPECT_EQ(edit_field_by_letter(tarnik::testing::test_run_context(), with_help_flag(LETTER_HIS)),
              with_help_flag(LETTER_HIS));
}

}  // namespace
}  // namespace tarnik::testing
