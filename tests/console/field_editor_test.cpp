/*
 * Drives edit_fixed, edit_template and edit_text with scripted keys and checks the key code each
 * returns, the text handed back to the caller and what is drawn. The whole key sequence is queued
 * before the call, because an editor keeps reading until a leaving key or, in some modes, a full
 * field ends it. Insert mode and start position sit in a state shared by the editors, so the
 * fixture resets it around each test. Idle entries in the key queue serve two ends: they trigger a
 * screen snapshot in the middle of an edit, and they separate type-ahead, which edit_text
 * discards, from the keys it should see.
 */
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "support/headless_console.h"
#include "platform/key_decoder.h"

namespace tarnik {
namespace {

using testing::HeadlessConsole;

// Shift-JIS bytes (what the keyboard sends and fields hold) of a u8"" text.
std::string sj(std::u8string_view utf8) { return testing::sjis(utf8); }

class FieldEditorTest : public ::testing::Test {
protected:
    FieldEditorTest() { reset_field_editor_state(); }
    ~FieldEditorTest() override { reset_field_editor_state(); }

    // The bytes of a double-width character are queued one after the other, so an editor has to
    // join lead and trail itself.
    void type(const std::string& sjis) { hc.push_text(sjis); }
    void key(KeyCode k, bool shift = false) { hc.push_key(k, shift); }

    // What the screen and cursor look like while the editor waits: the idle hook runs on a
    // scripted timeout (push_idle) and records them.
    struct Snapshot {
        platform::CursorState cursor;
        platform::ScreenCells screen;
        std::u8string text_at(int row, int col, int len) const {
            return testing::as_u8(testing::cells_to_utf8(screen, row, col, len));
        }
    };
    void watch() {
        // Both members are stored by value, so a snapshot keeps the state at its idle entry while
        // the live screen goes on changing.
        hc.console.idle_hook = [this] { snapshots.push_back({hc.console.cursor(), hc.screen()}); };
    }

    HeadlessConsole hc;
    std::vector<Snapshot> snapshots;
};

// ---------------------------------------------------------------- edit_fixed

struct MaskCase {
    const char* mask;
    const char* text;
    // Index into text counted from 0, not a screen column: start 2 in "599" puts the typed key on
    // the last 9.
    int start;
    std::string typed;
    std::string expected;
};

TEST_F(FieldEditorTest, FixedMasksTakeOnlyTheirCharacters) {
    const MaskCase cases[] = {
        {"99#", "599", 2, "+", "59+"},
        {"99#", "599", 2, ".", "59."},
        {"99#", "599", 2, " ", "59 "},
        {"99#", "599", 2, "A", "599"},
        {"99#", "599", 0, "+", "599"},  // "9" takes digits only
        {"999999", "000000", 0, "a", "000000"},
        {"999999", "000000", 0, "7", "700000"},
        {"!!!", "CW ", 0, "s", "SW "},                        // letters are upper-cased
        {"!!!", "CW ", 0, sj(u8"ﾀ"), "QW "},                  // the katakana of a key top is its Latin letter
        {"!!!", "CW ", 0, "\xA6", "\xA6W "},                  // a katakana without a key top stays as it is
        {"!!!", "CW ", 0, sj(u8"ア"), "CW "},                 // no double-width: lead and trail ("A") both go
        {"9##!!!", "01    ", 3, sj(u8"Ａ") + "x", "01 X  "},  // the key after the pair still counts
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " typed " + c.typed);
        std::string text = c.text;
        field_editor_state().edit_start_position = c.start;
        type(c.typed);
        key(KEY_RETURN);
        // The first argument carries the mode in its high byte and the column in its low byte, so
        // 0x0100 | 10 is mode 1 at column 10. Mode 1 does not end on a full field, hence the
        // Return queued after the typed text.
        EXPECT_EQ(edit_fixed(0x0100 | 10, position_word(5), c.mask, text), KEY_RETURN);
        EXPECT_EQ(text, c.expected);
        // An edit that ended too early would leave the Return in the queue, even where the text
        // happens to match.
        EXPECT_EQ(hc.terminal.keys_left(), 0u);
    }
}

TEST_F(FieldEditorTest, FixedModeZeroEndsWhenFilledModeOneStays) {
    std::string text = "000";
    type("12");
    key('3', true);  // SHIFT held with the last digit: filling the field carries no flag
    // No Return is queued here: in mode 0 the third digit fills the field, and the editor itself
    // answers KEY_RETURN.
    EXPECT_EQ(edit_fixed(10, position_word(5), "999", text), KEY_RETURN);
    EXPECT_EQ(text, "123");

    text = "000";
    // The digits 1, 2 and 3 fill the field, then 4 overwrites the 3 and gives "124".
    type("1234");  // the cursor stays on the last position
    key(KEY_RETURN);
    EXPECT_EQ(edit_fixed(0x0100 | 10, position_word(5), "999", text), KEY_RETURN);
    EXPECT_EQ(text, "124");
    EXPECT_EQ(hc.text_at(5, 10, 3), u8"124");
}

struct LeaveCase {
    const char* what;
    // Each pair is a key and whether SHIFT is held with it.
    std::vector<std::pair<KeyCode, bool>> keys;
    KeyCode result;
    const char* text;  // after editing "ABC", typing x (stored as X) first
};

TEST_F(FieldEditorTest, FixedLeavingKeysAndWriteBack) {
    // The typed x moves the cursor to index 1, so the first left arrow returns to index 0 and the
    // second one leaves. A right arrow past the end drops its SHIFT flag, while the down arrow and
    // f1 keep theirs.
    const LeaveCase cases[] = {
        {"left at the start", {{KEY_ARROW_LEFT, false}, {KEY_ARROW_LEFT, false}}, KEY_ARROW_LEFT, "XBC"},
        {"BS at the start", {{KEY_ARROW_LEFT, false}, {KEY_BS, false}}, KEY_BS, "XBC"},
        {"ESC keeps the old text", {{KEY_ESC, false}}, KEY_ESC, "ABC"},
        {"SHIFT+down", {{KEY_ARROW_DOWN, true}}, KEY_ARROW_DOWN + KEY_SHIFT_FLAG, "XBC"},
        {"SHIFT+f1", {{KEY_F1, true}}, KEY_F1 + KEY_SHIFT_FLAG, "XBC"},
        {"right past the end", {{KEY_CTRL_F, false}, {KEY_ARROW_RIGHT, true}}, KEY_ARROW_RIGHT, "XBC"},
        {"TAB", {{KEY_TAB, false}}, KEY_TAB, "XBC"},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "ABC";
        type("x");
        for (auto [k, shift] : c.keys) key(k, shift);
        EXPECT_EQ(edit_fixed(0x0100 | 10, position_word(5), "!!!", text), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(hc.text_at(5, 10, 3), testing::as_u8(c.text));  // drawn again from the caller's text
    }
}

TEST_F(FieldEditorTest, FixedInsertDeleteAndBackspace) {
    std::string text = "ABCDE";
    // → INS X: insert at 1; the last byte is lost.
    key(KEY_ARROW_RIGHT);
    // INS switches the mode and does not end the edit. The mode outlives the call, so the second
    // edit has to press INS again to get back to overwriting.
    key(KEY_INS);
    type("X");
    key(KEY_RETURN);
    EXPECT_EQ(edit_fixed(0x0100 | 10, position_word(5), "!!!!!", text), KEY_RETURN);
    EXPECT_EQ(text, "AXBCD");
    EXPECT_EQ(field_editor_state().insert_mode, INSERT_MODE_INSERT);  // kept for the next field

    watch();
    text = "ABCDE";
    key(KEY_INS);  // back to overwrite
    hc.push_idle();
    // Traced on "ABCDE": CTRL+F goes to index 4 and DEL gives "ABCD "; CTRL+A and two right arrows
    // reach index 2; BS gives "ACD  " with the cursor on index 1; DEL there gives "AD   ". Removed
    // bytes are made up with blanks at the end, so the length stays 5.
    key(KEY_CTRL_F);
    key(KEY_DEL);  // DEL on the last byte
    key(KEY_CTRL_A);
    key(KEY_ARROW_RIGHT);
    key(KEY_ARROW_RIGHT);
    key(KEY_BS);  // BS at 2 takes the B, the cursor goes to 1
    hc.push_idle();
    key(KEY_DEL);  // DEL at 1 takes the C
    key(KEY_RETURN);
    EXPECT_EQ(edit_fixed(0x0100 | 10, position_word(5, 0xC1), "!!!!!", text), KEY_RETURN);
    EXPECT_EQ(text, "AD   ");
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].cursor.shape, platform::CursorShape::Overwrite);
    // The field starts in column 10, so index 1 is column 11.
    EXPECT_EQ(snapshots[1].cursor.col, 11);
    EXPECT_EQ(hc.attr_at(5, 10), 0xC1);  // the field in the position word's attribute
}

TEST_F(FieldEditorTest, FixedShiftEscEmptiesTheFieldAndGoesOn) {
    std::string text = "599";
    key(KEY_ARROW_RIGHT);
    // The cursor stands on index 1 at this point. The 5 ends up in the first byte, so SHIFT+ESC
    // also takes the cursor back to the start.
    key(KEY_ESC, true);
    type("5");
    key(KEY_RETURN);
    EXPECT_EQ(edit_fixed(0x0100 | 36, position_word(8), "99#", text), KEY_RETURN);
    EXPECT_EQ(text, "5  ");
}

TEST_F(FieldEditorTest, ShiftEscAlternativeOfTheTerminal) {
    // The terminal cannot report SHIFT+ESC everywhere; Alt+Esc (ESC ESC in one burst) stands in.
    platform::KeyDecoder decoder;
    decoder.feed("\x1b\x1b");
    decoder.expire();  // nothing followed the burst
    auto ev = decoder.next();
    ASSERT_TRUE(ev.has_value());
    EXPECT_EQ(ev->code, KEY_ESC);
    EXPECT_TRUE(ev->shift);

    hc.push_idle();  // edit_text drops the type-ahead first
    hc.terminal.push_key(ev->code, ev->shift);
    type("JA1");
    key(KEY_RETURN);
    std::string text = "JR2XYZ  ";
    EXPECT_EQ(edit_text(10, 12, text), KEY_RETURN);
    // Clearing blanks all eight bytes, so nothing of "2XYZ" is left behind the shorter new text.
    EXPECT_EQ(text, "JA1     ");
}

TEST_F(FieldEditorTest, CodeFieldGuideAndInsEndsEditing) {
    // Column 65 in mode 1 at row 8 (default attribute) is the entry form's CODE field.
    watch();
    std::string text = "01    ";
    type("0");
    key(KEY_ARROW_RIGHT, true);  // a key with SHIFT: the code-kind guide is up
    hc.push_idle();
    key(KEY_INS, true);
    // The typed 0 replaces a 0, so the text stays equal. INS leaves the field here instead of
    // switching the mode, and the result carries the SHIFT flag.
    EXPECT_EQ(edit_fixed(0x0100 | 65, 8, "9##!!!", text), KEY_INS + KEY_SHIFT_FLAG);
    EXPECT_EQ(text, "01    ");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].text_at(25, 37, 34), u8"  市     郡     区     町     村  ");
    EXPECT_EQ(snapshots[0].screen.at(25, 37).attr, 0xC5);
    EXPECT_EQ(hc.text_at(25, 1, 6), u8" 登録 ");  // the default guide when editing ends
    EXPECT_EQ(hc.attr_at(25, 1), 0xE5);

    // Elsewhere mode 1 keeps INS as the insert switch.
    text = "01    ";
    key(KEY_INS);
    key(KEY_RETURN);
    // Mode, column and mask are those of the call above and the row alone differs, 9 instead of 8.
    // The place of the field therefore decides what INS does.
    EXPECT_EQ(edit_fixed(0x0100 | 65, 9, "9##!!!", text), KEY_RETURN);
    EXPECT_EQ(field_editor_state().insert_mode, INSERT_MODE_INSERT);
}

TEST_F(FieldEditorTest, StartPositionAppliesToOneCallOnly) {
    std::string text = "1234";
    // -1 stands for the last position, so the 9 replaces the 4. The call sets the value back to 0,
    // and the next edit starts on the first byte without being told to.
    field_editor_state().edit_start_position = -1;
    type("9");
    key(KEY_RETURN);
    edit_fixed(0x0100 | 10, position_word(5), "9999", text);
    EXPECT_EQ(text, "1239");
    EXPECT_EQ(field_editor_state().edit_start_position, 0);
    type("8");
    key(KEY_RETURN);
    edit_fixed(0x0100 | 10, position_word(5), "9999", text);
    EXPECT_EQ(text, "8239");
}

// ---------------------------------------------------------------- edit_template

TEST_F(FieldEditorTest, TemplateShowsLiteralsAndSkipsThem) {
    watch();
    std::string date = "240506";
    type("23");
    hc.push_idle();
    type("1231");
    // The text holds the six digits without the literals, while the screen shows eight columns.
    // After "23" the next digit belongs to column 20, because the "-" in column 19 is stepped
    // over. The sixth digit fills the template and returns KEY_RETURN with no Return queued.
    EXPECT_EQ(edit_template(17, position_word(8), "99-99-99", date), KEY_RETURN);
    EXPECT_EQ(date, "231231");
    EXPECT_EQ(hc.text_at(8, 17, 8), u8"23-12-31");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].text_at(8, 17, 8), u8"23-05-06");
    EXPECT_EQ(snapshots[0].cursor.col, 20);  // past the "-"
}

TEST_F(FieldEditorTest, TemplateKeys) {
    // The cursor moves over the five characters of the text and never rests on the colon. From the
    // J, three left arrows pass the 0 and the 3 and land on the 2, so the 7 gives "1730J". BS ends
    // the edit from the second position already, and a right arrow on the last position counts as
    // KEY_RETURN, unlike in edit_fixed.
    struct Case {
        const char* what;
        int start;
        std::vector<KeyCode> keys;
        KeyCode result;
        const char* text;
    } cases[] = {
        {"right from the last position", -1, {KEY_ARROW_RIGHT}, KEY_RETURN, "1230J"},
        {"left from the first", 0, {KEY_ARROW_LEFT}, KEY_ARROW_LEFT, "1230J"},
        {"letters refused, DEL and INS do nothing", 0, {'A', KEY_DEL, KEY_INS, '0', KEY_BS}, KEY_BS, "0230J"},
        {"left over the literal",
         0,
         {KEY_CTRL_F, KEY_ARROW_LEFT, KEY_ARROW_LEFT, KEY_ARROW_LEFT, '7', KEY_TAB},
         KEY_TAB,
         "1730J"},
        {"the zone letter", 0, {'0', '9', '1', '5', 'u'}, KEY_RETURN, "0915U"},
        {"ESC", 0, {'9', KEY_ESC}, KEY_ESC, "1230J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string time = "1230J";
        field_editor_state().edit_start_position = c.start;
        for (KeyCode k : c.keys) key(k);
        EXPECT_EQ(edit_template(27, position_word(8), "99:99!", time), c.result);
        EXPECT_EQ(time, c.text);
        // The literal is absent from the text, so the expected row is built by putting ":" after
        // the first two characters.
        EXPECT_EQ(hc.text_at(8, 27, 6),
                  testing::as_u8(std::string(c.text).substr(0, 2) + ":" + std::string(c.text).substr(2)));
    }
    key(KEY_ARROW_UP, true);
    std::string time = "1230J";
    EXPECT_EQ(edit_template(27, position_word(8), "99:99!", time), KEY_ARROW_UP + KEY_SHIFT_FLAG);
}

// ---------------------------------------------------------------- edit_text

// Runs edit_text on text with the keys queued after a type-ahead flush.
class TextEditorTest : public FieldEditorTest {
protected:
    // The fixture's constructor has run by now, so this idle entry is first in the queue. Keys
    // queued after it survive the flush at the start of edit_text; a further edit in the same test
    // needs an idle entry of its own.
    TextEditorTest() { hc.push_idle(); }
};

TEST_F(TextEditorTest, OverwriteOnDoubleWidthBlanksTheOtherHalf) {
    std::string text = sj(u8"ＡＢ") + "  ";
    type("x");
    key(KEY_ESC);  // nothing written back
    EXPECT_EQ(edit_text(17, 12, text), KEY_ESC);
    EXPECT_EQ(text, sj(u8"ＡＢ") + "  ");

    hc.push_idle();
    type("x");
    key(KEY_RETURN);
    // The x takes the first byte of Ａ, whose second byte turns into a blank. Ｂ keeps its place, as
    // nothing shifts in overwrite mode.
    EXPECT_EQ(edit_text(17, 12, text), KEY_RETURN);
    EXPECT_EQ(text, "x " + sj(u8"Ｂ") + "  ");
    EXPECT_EQ(hc.text_at(12, 17, 6), u8"x Ｂ  ");
}

struct TextCase {
    const char* what;
    std::string text;
    int start;
    // In the cases below 1 overwrites and 2 inserts.
    int insert_mode;
    std::string keys;  // bytes as typed (control codes included)
    KeyCode result;
    std::string expected;
};

TEST_F(TextEditorTest, DoubleWidthCharactersStayWhole) {
    const std::string A = sj(u8"Ａ"), B = sj(u8"Ｂ");
    // In the key strings \x04 is right, \x13 left, \x07 DEL, \x08 BS and \x06 CTRL+F. The "c"
    // after \x06 is a literal of its own, since a hex escape would take it in as another digit. In
    // the first case Ｂ covers bytes 0 and 1 and so cuts Ａ at bytes 1 and 2; byte 2 becomes a
    // blank. Cases without \r or a leaving key end because the last byte gets filled.
    const TextCase cases[] = {
        {"a pair over a single before a pair", "a" + A + "b", 0, 1, B + "\r", KEY_RETURN, B + " b"},
        {"no room for the second half", "abc ", 3, 1, A + "\r", KEY_RETURN, "abc "},
        {"the key after a refused pair counts", "abc ", 3, 1, A + "z", KEY_RETURN, "abcz"},
        {"insert pushes a pair out of the field", "a" + A + B, 0, 2, "x\r", KEY_RETURN, "xa" + A + " "},
        {"insert a pair", "abcd", 1, 2, A + "\r", KEY_RETURN, "a" + A + "b"},
        {"start -1 on a trailing pair", "ab" + A, -1, 1, "x\r", KEY_RETURN, "abx "},
        {"right steps over a pair, DEL takes it", "a" + A + "b", 0, 1, "\x04\x07\r", KEY_RETURN, "ab  "},
        {"BS takes the pair before", "a" + A + "b", 0, 1, "\x04\x04\x08z\r", KEY_RETURN, "az  "},
        {"left lands on the first half", "a" + A + "b", 0, 1, "\x04\x04\x13q\r", KEY_RETURN, "aq b"},
        {"CTRL+F on a trailing pair", "ab" + A, 0, 1,
         "\x06"
         "c\r",
         KEY_RETURN, "abc "},
        {"a lone first half in the last byte", "ab\x82", 0, 1, "\r", KEY_RETURN, "ab "},
        {"right past the end", "a" + A, 0, 1, "\x04\x04", KEY_ARROW_RIGHT, "a" + A},
        {"left before the start", "a" + A, 0, 1, "\x04\x13\x13", KEY_ARROW_LEFT, "a" + A},
        {"BS at the start", "abc", 0, 1, "\x08", KEY_BS, "abc"},
        {"filling the field", "abc", 1, 1, sj(u8"あ"), KEY_RETURN, "a" + sj(u8"あ")},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        field_editor_state().insert_mode = c.insert_mode;
        field_editor_state().edit_start_position = c.start;
        hc.push_idle();
        type(c.keys);
        EXPECT_EQ(edit_text(17, 12, text), c.result);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(hc.terminal.keys_left(), 0u);
        // The screen never shows half a character.
        for (int col = 17; col < 17 + static_cast<int>(text.size()); ++col) {
            const platform::Cell& cell = hc.cell(12, col);
            if (cell.kind == platform::CellKind::WideLeft) {
                EXPECT_EQ(hc.cell(12, col + 1).kind, platform::CellKind::WideRight);
                ++col;
            } else {
                EXPECT_EQ(cell.kind, platform::CellKind::Single) << "column " << col;
            }
        }
    }
}

TEST_F(TextEditorTest, PrefixPositionsTakeSingleBytesTranslated) {
    std::string text(10, ' ');
    // "ア" (0x83 0x41) in the prefix goes whole, its trail byte is not read as "A".
    // After the prefix double-width characters and lower case are taken as typed.
    type(sj(u8"ア") + "ja" + sj(u8"ﾇ") + "abc" + sj(u8"ア") + "d\r");
    // The high byte of the first argument is the length of the prefix, here 6. "JA", the 1 from ﾇ
    // and "ABC" fill it; ア and d then take bytes 6 to 8, and one blank remains of the ten.
    EXPECT_EQ(edit_text(0x0600 | 17, 10, text), KEY_RETURN);
    EXPECT_EQ(text, "JA1ABC" + sj(u8"ア") + "d ");
}

TEST_F(FieldEditorTest, TextDropsTheTypeAhead) {
    std::string text = "   ";
    // This test uses the plain fixture, with no idle entry in front, so "zz" really is type-ahead
    // when edit_text starts.
    type("zz");
    hc.push_idle();
    type("a\r");
    EXPECT_EQ(edit_text(17, 12, text), KEY_RETURN);
    EXPECT_EQ(text, "a  ");
}

TEST_F(TextEditorTest, ControlBytesFromFilesNeverReachTheScreen) {
    // The bell byte lies in the stored text, not among the keys. It is drawn as a blank that keeps
    // its column, so b stays in the third one.
    std::string text = "a\ab";
    key(KEY_RETURN);
    EXPECT_EQ(edit_text(17, 12, text), KEY_RETURN);
    EXPECT_EQ(hc.text_at(12, 17, 3), u8"a b");
    EXPECT_EQ(hc.bells(), 0);
}

TEST_F(TextEditorTest, ShiftEscClearsAndShiftFlag) {
    std::string text = sj(u8"山田") + "  ";
    key(KEY_ARROW_RIGHT);
    key(KEY_ESC, true);
    type(sj(u8"鈴木"));
    // The new name fills four of the six bytes, so it is the arrow that ends the edit, not a full
    // field.
    key(KEY_ARROW_DOWN, true);
    EXPECT_EQ(edit_text(17, 10, text), KEY_ARROW_DOWN + KEY_SHIFT_FLAG);
    EXPECT_EQ(text, sj(u8"鈴木") + "  ");
}

TEST_F(TextEditorTest, FunctionKeyStrings) {
    // Strings are numbered from 0 and keys from f1, so string 2 belongs to SHIFT+f3 and string 4
    // to SHIFT+f5.
    set_function_key_string(2, "CQ DX");
    set_function_key_string(3, "abc" + sj(u8"Ａ"));
    set_function_key_string(4, "A\aB");
    const std::string A = sj(u8"Ａ");
    struct Case {
        const char* what;
        std::string text;
        int start;
        int insert_mode;
        KeyCode fkey;
        bool then_return;
        // The high byte switches the function key strings on and the low byte is the row: 0x010C
        // is row 12 with strings, 0x000C the same row without.
        std::uint16_t row_word;
        KeyCode result;
        std::string expected;
    } cases[] = {
        {"overwrite at the cursor", "1234567890", 2, 1, KEY_F3, true, 0x010C, KEY_RETURN, "12CQ DX890"},
        {"insert shifts within the field", "1234567890", 2, 2, KEY_F3, true, 0x010C, KEY_RETURN, "12CQ DX345"},
        {"overwrite ends on a second half", "abcd" + A + "fg", 0, 1, KEY_F3, true, 0x010C, KEY_RETURN, "CQ DX fg"},
        {"a pair cut by the field's end", "1234", 0, 1, KEY_F4, false, 0x010C, KEY_RETURN + KEY_SHIFT_FLAG, "abc "},
        {"control bytes enter as blanks", "      ", 0, 1, KEY_F5, true, 0x010C, KEY_RETURN, "A B   "},
        {"text 0 is the system's name", "            ", 0, 1, KEY_F1, false, 0x010C, KEY_RETURN + KEY_SHIFT_FLAG,
         "Kolvo TARNIK"},
        {"strings off: SHIFT+f3 ends editing", "1234", 0, 1, KEY_F3, false, 0x000C, KEY_F3 + KEY_SHIFT_FLAG, "1234"},
    };
    // Overwriting from index 2 replaces "34567" with the five bytes of "CQ DX"; inserting there
    // pushes "67890" out instead. On "abcdＡfg" the string ends on the first half of Ａ, so the
    // second half is blanked. A string that reaches the end of the field finishes the edit with
    // KEY_RETURN plus the SHIFT flag, whereas typed characters that fill it give plain KEY_RETURN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        field_editor_state().insert_mode = c.insert_mode;
        field_editor_state().edit_start_position = c.start;
        hc.push_idle();
        key(c.fkey, true);
        if (c.then_return) key(KEY_RETURN);
        EXPECT_EQ(edit_text(17, c.row_word, text), c.result);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(hc.terminal.keys_left(), 0u);
    }
    EXPECT_EQ(hc.bells(), 0);
}

TEST_F(TextEditorTest, FunctionKeyStringGuideAndCallerBuffer) {
    set_function_key_string(2, "CQ DX");
    set_function_key_string(5,
                            "\x01"
                            "ab;"
                            "12345678");  // control bytes show as blanks
    watch();
    // The field is shorter than any string area: nothing behind its NUL is touched.
    char buffer[] = "abcdefgh\0SENTINEL";
    field_editor_state().insert_mode = INSERT_MODE_INSERT;
    field_editor_state().edit_start_position = 2;
    key(KEY_F3, true);
    hc.push_idle();
    key(KEY_RETURN);
    EXPECT_EQ(edit_text(17, 0x010C, buffer), KEY_RETURN);
    EXPECT_STREQ(buffer, "abCQ DXc");
    // Nine bytes are compared so that the NUL closing the marker is covered too.
    EXPECT_EQ(std::memcmp(buffer + 9, "SENTINEL", 9), 0);

    ASSERT_EQ(snapshots.size(), 1u);
    // Row 25 shows strings 0, 2 and 5 from columns 1, 15 and 37. The six cells compared hold the
    // start of each string, which for the last one is a blank, "ab;" and "12".
    EXPECT_EQ(snapshots[0].text_at(25, 1, 6), u8"Kolvo ");
    EXPECT_EQ(snapshots[0].text_at(25, 15, 6), u8"CQ DX ");
    EXPECT_EQ(snapshots[0].text_at(25, 37, 6), u8" ab;12");
    EXPECT_EQ(snapshots[0].screen.at(25, 15).attr, 0xC5);
    EXPECT_EQ(hc.text_at(25, 15, 6), u8" TIME ");  // the default guide when editing ends
    EXPECT_EQ(hc.attr_at(25, 15), 0xE5);
}

}  // namespace
}  // namespace tarnik
