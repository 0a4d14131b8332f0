#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "console/charset.h"
#include "console/key_codes.h"
#include "entry/entry_screen.h"
#include "entry/entry_screen_steps.h"
#include "test_log_files.h"
#include "entry/entry_state.h"
#include "entry_test_support.h"
#include "platform/file.h"

namespace tarnik {
namespace {

using testing::EntryLog;
using testing::KeyPerField;

class EntryScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state outlives a fixture: without this, the current page, forms, band memories and
        // the opened-before mark of one test would decide how the next one starts.
        reset_entry_state();
        testing::reset_test_settings();
        log = std::make_unique<EntryLog>();
        entry_state().hooks = testing::bare_entry_hooks();  // each test puts in the windows it needs
        // The lambda holds the fixture's address while the hooks live in the shared state, so
        // TearDown has to take it out before the fixture is destroyed.
        entry_state().hooks.edit_field_by_letter = [this](RunContext&, FieldLetter l) { return editors(l); };
    }
    void TearDown() override {
        entry_state().hooks = testing::bare_entry_hooks();
        log.reset();
        testing::reset_test_settings();
    }
    // A call sign typed in the call-sign step. The step discards the type-ahead first, and a
    // Roll key or a pause before it does so too: each idle mark stops one discard.
    void call(const char* text, KeyCode end = KEY_RETURN) {
        hc.push_idle();
        hc.push_idle();
        hc.push_text(text);
        hc.push_key(end);
    }
    // One idle mark, against two in call(): this serves the keys of fields, of the confirmation
    // and of the question asked on leaving.
    void key(KeyCode k) {
        hc.push_idle();
        hc.push_key(k);
    }
    // Leaves the screen from the call-sign step with no other page under way.
    void leave() { call("", KEY_ESC); }
    std::uint32_t records() const { return log->qso.record_count(); }

    // Declared first, so the console is built before the log and the editors and destroyed after
    // them.
    testing::HeadlessConsole hc;
    std::unique_ptr<EntryLog> log;
    // Tests preset values by field letter and read visited, the letters in the order the screen
    // asked for them, repeats included.
    KeyPerField editors;
};

// The shortest full path: call sign, IGN, confirmation, register. The form is then blank again for
// the next QSO, so leave() ends the loop without a question.
TEST_F(EntryScreenTest, EmptyTableFirstQsoRegistered) {
    call("JA1ABC");
    key(KEY_F1);      // from IGN to the confirmation
    key(KEY_RETURN);  // register
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());

    ASSERT_EQ(records(), 1u);
    std::uint8_t data[QSO_DATA_LENGTH];
    ASSERT_EQ(dbf_read(log->qso, 1, data), err::OK);
    QsoRecord r;
    qso_unpack(data, r);
    EXPECT_EQ(r.call_sign(), "JA1ABC ");
    // DATE and TIME from the clock (2024-05-06 12:00 JST), band and mode from the settings.
    EXPECT_EQ(date_text(r.date.data()), "240506");
    EXPECT_EQ(time_text(r.time.data()), "1200J");
    EXPECT_EQ(freq_text(r.freq.data()), "7      ");
    EXPECT_EQ(std::string(r.mode.data(), 3), "SSB");
    EXPECT_EQ(report_text(r.rst.data()), "59 ");
    // The index has to be written along with the record: the six characters of the call sign lead
    // to record 1.
    EXPECT_EQ(ndx_seek(log->calls, "JA1ABC", 6), 1u);
    // With an empty table there was no first-QSO message: the leaving screen shows the box now.
    EXPECT_EQ(hc.text_at(18, 2, 7), u8"JA1ABC ");
}

TEST_F(EntryScreenTest, EmptyTableNoBoxNoLookUpButDateAndTime) {
    call("JA1ABC");
    key(KEY_F2);  // back to the call sign: look at the screen there
    leave();
    // Setting the clock after queuing the keys is fine, as no key is handled before the loop runs.
    hc.clock.set_jst(2024, 5, 6, 12, 0, 0);
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(hc.row_text(2).find(u8"１ｓｔ"), std::u8string::npos);
    // The box of recent QSOs has its entries from row 18 on; a blank row 17 shows that not even
    // its top was drawn.
    EXPECT_EQ(hc.text_at(17, 1, 80), std::u8string(80, u8' '));
    EXPECT_EQ(hc.text_at(8, 17, 8), u8"24-05-06");
    EXPECT_EQ(hc.text_at(8, 27, 6), u8"12:00J");
}

// Six records against a box of five: JA6AAA is on row 18, JA2AAA on row 22, and JA1AAA no longer
// fits. The call sign typed is in none of them, which makes it a first QSO.
TEST_F(EntryScreenTest, FirstQsoAndRecentBoxWithRecords) {
    for (int i = 1; i <= 6; ++i)
        log->add("JA" + std::to_string(i) + "AAA", "24010" + std::to_string(i), "QTH" + std::to_string(i));
    call("JH1XYZ");
    key(KEY_F2);
    leave();
    std::u8string row2;
    // Takes row 2 while the screen is at IGN, before F2 goes back to the call sign. It must still
    // pass the letter on to editors, which supplies the key that moves the screen along.
    entry_state().hooks.edit_field_by_letter = [&](RunContext&, FieldLetter l) {
        row2 = hc.text_at(2, 4, 20);
        return editors(l);
    };
    entry_screen_loop(tarnik::testing::test_run_context());
    // Widths are counted in columns: these ten double-width characters take all 20.
    EXPECT_EQ(row2, u8"１ｓｔ－ＱＳＯです．");
    // Newest first, five of them.
    EXPECT_EQ(hc.text_at(18, 2, 7), u8"JA6AAA ");
    EXPECT_EQ(hc.text_at(18, 13, 8), u8"24-01-06");
    EXPECT_EQ(hc.text_at(18, 62, 4), u8"QTH6");
    EXPECT_EQ(hc.text_at(22, 2, 7), u8"JA2AAA ");
    EXPECT_EQ(hc.attr_at(18, 2), 0xC1);
}

// The station is in the log, so there is no first-QSO message, and with no window hooked in the
// screen goes straight on to IGN.
TEST_F(EntryScreenTest, KnownStationWithoutTheEarlierWindowGoesOn) {
    log->add("JA1ABC");
    call("JA1ABC");
    key(KEY_F2);
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(hc.row_text(2).find(u8"１ｓｔ"), std::u8string::npos);
    EXPECT_EQ(editors.visited, std::vector<FieldLetter>{LETTER_IGN});
}

// JA1ABC is in records 1 and 3. The window must be called once, with 1, the earliest of them.
TEST_F(EntryScreenTest, TheEarlierWindowGetsTheFirstQsoOfTheStation) {
    log->add("JA1ABC");
    log->add("JA2XYZ");
    log->add("JA1ABC");
    std::vector<std::uint32_t> shown;
    entry_state().hooks.show_earlier_qsos = [&](RunContext&, std::uint32_t n) {
        shown.push_back(n);
        // The returned letter decides where the screen goes next, so no field editor is reached
        // and visited stays empty.
        return LETTER_CALLSIGN;  // back to the call sign at once
    };
    call("JA1ABC");
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(shown, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(editors.visited.empty());
}

TEST_F(EntryScreenTest, ReferenceHitsFillBlankFieldsOnly) {
    // Another station's record: the first-QSO message checked below does not appear with an empty
    // table.
    log->add("JA9ZZZ");
    std::vector<std::string> asked;
    entry_state().hooks.reference_lookup = [&](RunContext&, std::string_view call6) {
        asked.emplace_back(call6);
        // The first set fills name, code, QTH and the second remark, and its GL: mark supplies the
        // grid. The second set finds those fields taken, so only its remark gets in, in the first
        // remark field.
        EntryReferenceHit v{"V", 0xC5, "HANAKO", "100105", "Chiyoda", "club member GL:PM95TQ"};
        EntryReferenceHit w{"W", 0xA5, "OTHER", "110101", "Elsewhere", "second set"};
        return std::vector<EntryReferenceHit>{v, w};
    };
    // With a default text in this field it would not be blank, and the second set's remark would
    // have nowhere to go.
    set_field_text(tarnik::testing::test_settings().remarks, settings_field::REMARKS1_DEFAULT, "");
    call("JA1ABCD");
    key(KEY_F2);
    call("JA1XYZ");  // now with a suffix: a portable station gets no code, QTH or grid
    key(KEY_F2);
    leave();
    std::vector<EntryForm> forms;
    std::u8string row2, tags;
    entry_state().hooks.edit_field_by_letter = [&](RunContext&, FieldLetter l) {
        // The copy is taken before the fields are cleared below, so forms[0] keeps what the first
        // look-up filled in.
        forms.push_back(entry_state().form);
        // Only on the first visit: blanking the fields lets the second look-up fill them again, so
        // those still blank in forms[1] were withheld on purpose. The 3 in IGN is the suffix that
        // makes the station portable.
        if (forms.size() == 1) {
            row2 = hc.text_at(2, 3, 20);
            tags = hc.text_at(3, 59, 1) + hc.text_at(4, 59, 1);
            entry_state().form.set(form::CODE, "");
            entry_state().form.set(form::QTH, "");
            entry_state().form.set(form::GL, "");
            entry_state().form.set(form::NAME, "");
            entry_state().form.set(form::REMARKS1, "");
            entry_state().form.set(form::REMARKS2, "");
            entry_state().form.set(form::IGN, "3");
        }
        return editors(l);
    };
    entry_screen_loop(tarnik::testing::test_run_context());
    // The look-up is asked with six characters at most: JA1ABCD goes out as JA1ABC.
    EXPECT_EQ(asked, (std::vector<std::string>{"JA1ABC", "JA1XYZ"}));
    ASSERT_EQ(forms.size(), 2u);
    const EntryForm& fixed = forms[0];
    EXPECT_EQ(std::string(fixed.text(form::NAME)), "HANAKO      ");
    EXPECT_EQ(std::string(fixed.text(form::CODE)), "100105");
    EXPECT_EQ(std::string(fixed.text(form::QTH)).substr(0, 8), "Chiyoda ");
    EXPECT_EQ(std::string(fixed.text(form::GL)), "PM95TQ");
    EXPECT_EQ(std::string(fixed.text(form::REMARKS2)).substr(0, 21), "club member GL:PM95TQ");
    EXPECT_EQ(std::string(fixed.text(form::REMARKS1)).substr(0, 11), "second set ");  // the second set's remark
    EXPECT_EQ(tags, u8"VW");
    EXPECT_TRUE(row2.starts_with(u8"1st-QSO") || row2.starts_with(u8"１ｓｔ－ＱＳＯなので"));
    const EntryForm& portable = forms[1];
    EXPECT_EQ(std::string(portable.text(form::NAME)), "HANAKO      ");
    EXPECT_TRUE(portable.is_blank(form::CODE));
    EXPECT_TRUE(portable.is_blank(form::QTH));
    EXPECT_TRUE(portable.is_blank(form::GL));
}

// Checked in both places, as the moved text has to reach the screen and the form alike.
TEST_F(EntryScreenTest, SuffixOnlyCallMovesToPositionsFourToSix) {
    call("ABC");
    key(KEY_F2);
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(hc.text_at(8, 4, 7), u8"   ABC ");
    EXPECT_EQ(std::string(entry_state().form.text(form::CALLSIGN)), "   ABC ");
}

// Two or three letters at the left edge followed by blanks move three places to the right. A digit
// (A1B), leading blanks or five letters leave the text as it is.
TEST_F(EntryScreenTest, SuffixRule) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"ABC    ", "   ABC "}, {"JA1ABC ", "JA1ABC "}, {"A1B    ", "A1B    "},
                 {"AB     ", "   AB  "}, {"  ABC  ", "  ABC  "}, {"ABCDE  ", "ABCDE  "}};
    for (const Case& c : cases) {
        std::string call = c.in;
        // Changes the seven characters in place, so the length stays the same. The local string
        // hides the fixture's call() inside this loop.
        place_suffix_only_call(call.data());
        EXPECT_EQ(call, c.out) << c.in;
    }
}

// Pages Ａ, Ｃ and Ｅ get the same call sign, with the empty pages Ｂ and Ｄ between them. On Ｅ the
// message has to name the other two, and neither Ｅ itself nor the empty ones.
TEST_F(EntryScreenTest, SameCallOnOtherPages) {
    log->add("JA9ZZZ");
    call("JA1ABC");
    key(KEY_ROLL_DOWN);       // IGN of page Ａ: to page Ｂ
    call("", KEY_ROLL_DOWN);  // Ｂ to Ｃ
    call("JA1ABC");
    key(KEY_ROLL_DOWN);       // Ｃ to Ｄ
    call("", KEY_ROLL_DOWN);  // Ｄ to Ｅ
    call("JA1ABC");
    key(KEY_F2);  // IGN of Ｅ: back to the call sign
    leave();
    key(KEY_RETURN);  // Ａ and Ｃ are under way: leave all the same
    std::u8string row24;
    std::uint8_t attr = 0;
    entry_state().hooks.edit_field_by_letter = [&](RunContext&, FieldLetter l) {
        // Pages count from 0, so 4 is Ｅ. The row is taken at its IGN, while the message is up.
        if (entry_state().current_page == 4) {
            row24 = hc.row_text(24);
            attr = hc.attr_at(24, 3);
        }
        return editors(l);
    };
    entry_screen_loop(tarnik::testing::test_run_context());
    const std::u8string text = u8"  [Ａ][Ｃ]入力画面で同一のコールサインを編集中です";
    EXPECT_EQ(row24.substr(0, text.size()), text);
    EXPECT_EQ(row24.find(u8"入力画面", text.size()), std::u8string::npos);  // one copy only
    EXPECT_EQ(attr, 0x85);
}

TEST_F(EntryScreenTest, EachPageOpensWithTheReportOfItsOwnMode) {
    // Page Ａ on CW, page Ｂ on FM, as a later opening in the run brings them back.
    EntryState& st = entry_state();
    // Makes the loop treat this as a later opening, which takes band and mode from the page
    // memories filled below and not from the settings.
    st.opened_before = true;
    for (std::string& line : st.memo.lines) line.assign(40, ' ');
    for (int i = 0; i < ENTRY_PAGE_COUNT; ++i) {
        EntryForm f;
        f.set(form::FREQ, "7      ");
        f.set(form::MODE, i == 0 ? "CW " : "FM ");
        // Frequency and mode lie together in the form, frequency first, and are copied as one
        // block of bytes in the layout of the memory.
        std::memcpy(st.band_mode_defaults[static_cast<std::size_t>(i)].data(), f.field(form::BAND_AND_MODE),
                    sizeof(BandAndMode));
    }
    std::u8string page_a_row8;
    hc.console.idle_hook = [&] {
        // Keeps the first sample only. It has to be taken here, because row 8 shows the report of
        // page Ｂ by the time the loop returns.
        if (st.current_page == 0 && page_a_row8.empty()) page_a_row8 = hc.text_at(8, 36, 3) + hc.text_at(8, 42, 3);
    };
    call("", KEY_ROLL_DOWN);  // Ａ to Ｂ
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    // Both reports side by side: 599 for CW on page Ａ, against 59 and a blank for FM on page Ｂ.
    EXPECT_EQ(page_a_row8, u8"599599");
    EXPECT_EQ(st.current_page, 1);
    EXPECT_EQ(std::string(st.form.text(form::HIS)), "59 ");
    EXPECT_EQ(std::string(st.form.text(form::MY)), "59 ");
    EXPECT_EQ(hc.text_at(8, 36, 3) + hc.text_at(8, 42, 3), u8"59 59 ");
    EXPECT_EQ(hc.text_at(8, 60, 3), u8"FM ");
}

TEST_F(EntryScreenTest, RollKeysWrapAndShowTheIndicators) {
    call("", KEY_ROLL_UP);  // Ａ to Ｊ
    call("JA1ABC");         // Ｊ gets an entry under way
    key(KEY_ROLL_DOWN);     // IGN of Ｊ: wraps to Ａ
    leave();
    key(KEY_RETURN);  // leave although Ｊ is under way
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(entry_state().current_page, 0);
    EXPECT_EQ(hc.text_at(1, 51, 1), u8"Ａ");
    // The indicators are two columns apart from column 51: Ｊ, with index 9, is at 51 + 2 * 9 = 69.
    EXPECT_EQ(hc.text_at(1, 69, 1), u8"Ｊ");
    // Three states, three attributes: Ａ is the current page, Ｊ has an entry under way, and Ｂ in
    // column 53 is neither.
    EXPECT_EQ(hc.attr_at(1, 51), 0xC1);
    EXPECT_EQ(hc.attr_at(1, 69), 0xA7);
    EXPECT_EQ(hc.attr_at(1, 53), 0xE5);
}

TEST_F(EntryScreenTest, EscWithAnotherPageUnderWayStartsANewEntry) {
    call("JA1ABC");
    key(KEY_ROLL_DOWN);  // Ａ under way, now on Ｂ
    call("JA2XYZ", KEY_ESC);
    key('X');  // not Return: a new entry on Ｂ, the screen stays
    call("", KEY_ESC);
    key(KEY_RETURN);  // now leave
    int asked = 0;
    // Counts the idle moments with the question on the screen. key() queues one mark before each
    // answer, so two questions give 2; a question left standing during the next call-sign step
    // would give more.
    hc.console.idle_hook = [&] {
        if (hc.text_at(16, 10, 27) == u8" 編集中のデータがあります。") ++asked;
    };
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(entry_state().current_page, 1);
    EXPECT_TRUE(entry_state().form.is_blank(form::CALLSIGN));  // Ｂ was cleared
    EXPECT_FALSE(entry_state().pages_open());
}

TEST_F(EntryScreenTest, EscAtTheConfirmationDropsTheEntryAndKeepsBandAndMode) {
    editors.values[LETTER_IGN] = "";
    call("JA1ABC");
    key(KEY_F5);  // to FREQ
    // The keys are only queued at this point, so the value is in place before the loop starts,
    // wherever it stands among them.
    editors.values[LETTER_FREQ] = "14.025";
    key(KEY_F1);  // FREQ's key: to the confirmation
    key(KEY_ESC);
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(records(), 0u);
    EXPECT_TRUE(entry_state().form.is_blank(form::CALLSIGN));
    // Esc clears the call sign but keeps the 14.025 typed for the dropped entry, ready for the
    // next one.
    EXPECT_EQ(std::string(entry_state().form.text(form::FREQ)), "14.025 ");
    EXPECT_EQ(std::string(entry_state().form.text(form::MODE)), "SSB");
}

// F1 without a call sign rings and stays at the call sign. With one it opens the confirmation,
// from where F8 and the up arrow lead back to a field.
TEST_F(EntryScreenTest, ConfirmationKeysAndNoCallSign) {
    call("", KEY_F1);  // the confirmation without a call sign
    call("JA1ABC", KEY_F1);
    key(KEY_F8);  // to HIS NAME
    key(KEY_F1);
    key(KEY_ARROW_UP);  // to RCV
    key(KEY_F1);
    key(KEY_TAB);  // dropped
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(editors.visited, (std::vector<FieldLetter>{LETTER_NAME, LETTER_RCV}));
    // Exactly one bell also shows that the later keys, Tab included, do not ring.
    EXPECT_EQ(hc.bells(), 1);  // the call-sign message
}

TEST_F(EntryScreenTest, ReopeningBringsBackEachPagesBandAndModeButNotTheForms) {
    call("JA1ABC");
    editors.values[LETTER_IGN] = "";
    key(KEY_F5);
    editors.values[LETTER_FREQ] = "21";
    key(KEY_ROLL_DOWN);  // FREQ of Ａ: to Ｂ
    call("", KEY_ESC);
    key(KEY_RETURN);
    entry_screen_loop(tarnik::testing::test_run_context());
    // Open again: Ａ has 21 MHz, Ｂ the main band; no call sign.
    leave();
    // The state is not reset between the two runs. The first was left from page Ｂ, yet the second
    // opens on Ａ.
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(entry_state().current_page, 0);
    EXPECT_EQ(std::string(entry_state().form.text(form::FREQ)), "21     ");
    EXPECT_TRUE(entry_state().form.is_blank(form::CALLSIGN));
    EXPECT_EQ(std::string(entry_state().band_mode_defaults[1].data(), 7), "7      ");
}

// Return and the arrow pass over both switched-off fields, HIS to MODE and back, while the
// function key of FREQ still reaches it.
TEST_F(EntryScreenTest, SwitchedOffFieldsAreSkippedOnTheScreen) {
    tarnik::testing::test_settings().edit_item_flags[3] = ' ';  // MY
    tarnik::testing::test_settings().edit_item_flags[4] = ' ';  // FREQ
    call("JA1ABC");
    key(KEY_RETURN);    // IGN
    key(KEY_RETURN);    // DATE
    key(KEY_RETURN);    // TIME
    key(KEY_RETURN);    // HIS: to MODE
    key(KEY_ARROW_UP);  // MODE: back to HIS
    key(KEY_F5);        // FREQ after all
    key(KEY_F2);
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(editors.visited, (std::vector<FieldLetter>{LETTER_IGN, LETTER_DATE, LETTER_TIME, LETTER_HIS, LETTER_MODE,
                                                         LETTER_HIS, LETTER_FREQ}));
}

TEST_F(EntryScreenTest, FormFrameAndKeyGuide) {
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    // Builds the double-byte Shift JIS code from its second byte, 0xB1 giving 0x86B1, and converts
    // it to JIS, the form in which the cells hold their characters.
    auto ruled = [](std::uint8_t second) { return sjis_to_jis_any(static_cast<std::uint16_t>(0x8600 | second)); };
    EXPECT_EQ(hc.cell(5, 1).code, ruled(0xB1));    // ┏
    EXPECT_EQ(hc.cell(5, 15).code, ruled(0xD1));   // ┯
    EXPECT_EQ(hc.cell(7, 57).code, ruled(0xCE));   // ┬
    EXPECT_EQ(hc.cell(9, 71).code, ruled(0xE1));   // ┿
    EXPECT_EQ(hc.cell(11, 29).code, ruled(0xD6));  // ┴
    EXPECT_EQ(hc.cell(14, 79).code, ruled(0xBD));  // ┛
    EXPECT_EQ(hc.text_at(6, 3, 12), u8" CALLSIGN   ");
    EXPECT_EQ(hc.text_at(8, 54, 3), u8"MHz");
    EXPECT_EQ(hc.text_at(10, 31, 10), u8" ＱＴＨ =>");
    EXPECT_EQ(hc.attr_at(6, 3), 0xA1);
    EXPECT_EQ(hc.text_at(25, 1, 6), u8" 登録 ");
    EXPECT_EQ(hc.text_at(25, 65, 6), u8" RMKS ");
    EXPECT_EQ(hc.attr_at(25, 65), 0xE5);
    EXPECT_NE(hc.row_text(4).find(u8"《  Ｑ Ｓ Ｏ デ ー タ の 入 力  》"), std::u8string::npos);
}

// A file system that reports the free space a test sets.
class FreeSpaceVfs final : public platform::Vfs {
public:
    std::uint64_t free = 0;
    // The operations other than free_space go on to the real file system, so the log files keep
    // working while this one is in place.
    std::unique_ptr<platform::FileHandle> open(const std::string& p, platform::OpenMode m, int& e) override {
        return platform::posix_vfs().open(p, m, e);
    }
    int remove(const std::string& p) override { return platform::posix_vfs().remove(p); }
    int rename(const std::string& a, const std::string& b) override { return platform::posix_vfs().rename(a, b); }
    bool exists(const std::string& p) override { return platform::posix_vfs().exists(p); }
    int sync_dir(const std::string& d) override { return platform::posix_vfs().sync_dir(d); }
    // The path is ignored: whichever directory the status line asks about, it gets the test's
    // figure.
    int free_space(const std::string&, std::uint64_t& bytes) override {
        bytes = free;
        return 0;
    }
    std::string resolve(const std::string& p) override { return platform::posix_vfs().resolve(p); }
};

TEST_F(EntryScreenTest, StatusLineFreeSpaceAndItsThreshold) {
    FreeSpaceVfs fs;
    // Declared after fs, so it is undone before the object it refers to is destroyed.
    platform::ScopedVfs scoped(fs);
    log->add("JA1ABC");
    struct Case {
        std::uint64_t free;
        bool enough;
        const char8_t* shown;
    } cases[] = {{0, false, u8"ディスク容量 0Kﾊﾞｲﾄ"},
                 {51200, false, u8"ディスク容量 50Kﾊﾞｲﾄ"},
                 {51201, true, u8"ディスク容量 50Kﾊﾞｲﾄ"},
                 {1u << 30, true, u8"ディスク容量 1048576Kﾊﾞｲﾄ"}};
    // The limit is on bytes, the display in whole Kbytes: 51200 is 50 * 1024 and not yet enough,
    // 51201 is, and both show 50K. 1 << 30 bytes divided by 1024 gives 1048576K.
    for (const Case& c : cases) {
        fs.free = c.free;
        EXPECT_EQ(show_status_line(tarnik::testing::test_run_context()), c.enough) << c.free;
        std::u8string row = hc.row_text(15);
        EXPECT_NE(row.find(u8"レコード件数 1件"), std::u8string::npos);
        EXPECT_NE(row.find(c.shown), std::u8string::npos) << c.free;
    }
    EXPECT_EQ(hc.attr_at(15, 40), 0xC1);
}

TEST_F(EntryScreenTest, ANewQsoTakesFrequencyAndModeFromTheRadio) {
    int asked = 0;
    bool answers = true;
    // Both strings are filled in even when the hook returns false, so the second run also shows
    // that the return value decides whether they are used.
    entry_state().hooks.radio_reading = [&](std::string& freq, std::string& mode) {
        ++asked;
        freq = "7.025";
        mode = "CW";
        return answers;
    };
    call("JA1ABC");
    key(KEY_F1);
    key(KEY_RETURN);  // registered with the radio's frequency and mode
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    ASSERT_EQ(records(), 1u);
    std::uint8_t data[QSO_DATA_LENGTH];
    ASSERT_EQ(dbf_read(log->qso, 1, data), err::OK);
    QsoRecord r;
    qso_unpack(data, r);
    EXPECT_EQ(freq_text(r.freq.data()), "7.025  ");
    EXPECT_EQ(std::string(r.mode.data(), 3), "CW ");
    EXPECT_EQ(report_text(r.rst.data()), "599") << "the report follows the radio's mode";
    // Once for the entry that is registered and once for the blank one that follows it.
    EXPECT_EQ(asked, 2) << "asked for each new QSO";

    // A radio that does not answer leaves the band memories and says so once, quietly.
    answers = false;
    // The lambda refers to answers, so the change above takes effect in this second run without
    // putting in the hook again.
    call("JA1XYZ", KEY_F2);
    leave();
    entry_screen_loop(tarnik::testing::test_run_context());
    EXPECT_EQ(hc.text_at(25, 72, 9), u8"無線機ｴﾗｰ");
}

}  // namespace
}  // namespace tarnik
