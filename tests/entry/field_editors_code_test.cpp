// CODE on the headless console: the DX code rule, the master check, the code windows.
#include "entry/field_editors.h"

#include <vector>

#include "db/master_record.h"
#include "field_test_support.h"
#include "console/charset.h"

namespace tarnik::testing {
namespace {

using FieldCode = FieldEditorTest;

TEST_F(FieldCode, DxCodeBecomesTheEntityCode) {
    struct Case {
        const char* typed;
        const char* code;
    };
    const Case cases[] = {{"5001  ", "500A  "}, {"9123BC", "912A  "}, {"4123  ", "4123  "}, {"012345", "012345"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form().set(form::CODE, c.typed);
        hc.push_keys({KEY_RETURN});
        EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
        EXPECT_EQ(text(form::CODE), c.code);
        EXPECT_EQ(hc.text_at(8, 65, 6), as_u8(c.code));
    }
}

TEST_F(FieldCode, PromptDependsOnTheZoneAndGoesAgain) {
    std::u8string row15, row16;
    platform::Cell rule{};
    hc.console.idle_hook = [&] {
        row15 = hc.text_at(15, 36, 44);
        row16 = hc.text_at(16, 36, 44);
        rule = hc.cell(15, 46);
    };
    hc.push_idle();
    hc.push_keys({KEY_RETURN});
    edit_code_field(tarnik::testing::test_run_context());
    // The ruled-line ┃ (Shift-JIS 0x86A5) has no Unicode form in the test's conversion.
    EXPECT_EQ(row15, u8"[SHIFT+↓]?[↓]ﾏｽﾀｰ入力 ?[INS]市?[HOME]郡");
    EXPECT_EQ(row16, u8"[f･6]ﾁｪｯｸ ?[SHIFT+INS]区?[UP]町 ?[DOWN]村");
    EXPECT_EQ(rule.code, sjis_to_jis_any(0x86A5));
    EXPECT_EQ(hc.text_at(16, 36, 44), std::u8string(44, u8' '));

    form().set(form::TIME, "0300U");
    hc.push_idle();
    hc.push_keys({KEY_RETURN});
    edit_code_field(tarnik::testing::test_run_context());
    EXPECT_EQ(row16, u8"            [HOME] ＤＸコード" + std::u8string(15, u8' '));
}

TEST_F(FieldCode, CheckWithF6StaysInCode) {
    use_master();
    const std::uint32_t n = master->record_of("0101  ");
    ASSERT_NE(n, 0u);
    // Confirmed on 7 MHz (index 2), worked on 14 MHz (index 4).
    ASSERT_EQ(master_write_marks(master->table, n, BandMarks{1u << 2, 1u << 4}), 0);

    form().set(form::CODE, "0101");
    hc.push_keys({KEY_F6});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_CODE);
    EXPECT_EQ(hc.text_at(24, 1, 26), u8"1.9   3.5   7C  10   14W  ");
    EXPECT_EQ(hc.attr_at(24, 13), 0xC5);
    EXPECT_EQ(hc.attr_at(24, 22), 0xA5);
    EXPECT_EQ(hc.attr_at(24, 1), 0xE1);
    EXPECT_EQ(text(form::QTH), std::string(28, ' '));  // f･6 does not fill QTH

    // A code without marks.
    form().set(form::CODE, "1001");
    hc.push_keys({KEY_F6});
    edit_code_field(tarnik::testing::test_run_context());
    EXPECT_EQ(hc.text_at(24, 5, 26), u8" Ｗｋｄ／Ｃｆｍ情報無し！ ");

    // An unregistered code: the notice, and CODE again.
    form().set(form::CODE, "9999");
    hc.push_keys({KEY_F6});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_CODE);
    EXPECT_NE(paused_row(16).find(u8" このコードは登録されておりません "), std::u8string::npos);
}

TEST_F(FieldCode, DownChecksAndFillsQth) {
    use_master();
    form().set(form::CODE, "9999");
    hc.push_keys({KEY_ARROW_DOWN});  // not registered: CODE again
    hc.push_idle();
    hc.push_keys({KEY_CTRL_A});
    hc.push_text("010101");
    hc.push_keys({KEY_ARROW_DOWN});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
    EXPECT_EQ(text(form::CODE), "010101");
    EXPECT_EQ(hc.text_at(10, 43, 12), u8"札幌市中央区");
    EXPECT_EQ(hc.bells(), 2);  // the notice, then the "no marks" line
}

// Return checks as ↓ does: an unregistered code is reported and typed again; a registered
// one fills QTH when it is blank and leaves a QTH already there.
TEST_F(FieldCode, ReturnChecksTheCode) {
    use_master();
    form().set(form::CODE, "0199");
    hc.push_keys({KEY_RETURN});
    hc.push_idle();
    hc.push_keys({KEY_CTRL_A});
    hc.push_text("010101");
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
    EXPECT_NE(paused_row(16).find(u8" このコードは登録されておりません "), std::u8string::npos);
    EXPECT_EQ(text(form::CODE), "010101");
    EXPECT_EQ(hc.text_at(10, 43, 12), u8"札幌市中央区");

    form().set(form::QTH, "Minato");
    form().set(form::CODE, "0101");
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
    EXPECT_EQ(text(form::QTH).substr(0, 7), "Minato ");
}

TEST_F(FieldCode, QthFromTheMasterNeverEndsInHalfACharacter) {
    // 29 bytes: the cut at 28 would keep the first byte of the last character.
    use_master(u8"0101\t4\tｻｯ\t8\tXあいうえおかきくけこさしすせ\t\t\n");
    form().set(form::CODE, "0101");
    hc.push_keys({KEY_ARROW_DOWN});
    edit_code_field(tarnik::testing::test_run_context());
    const std::string qth = text(form::QTH);
    EXPECT_EQ(sjis_to_utf8(qth),
              "X" + std::string(reinterpret_cast<const char*>(u8"あいうえおかきくけこさしす")) + " ");
}

TEST_F(FieldCode, WindowKeysOpenTheirWindows) {
    std::vector<int> opened;
    field_hooks().code_window = [&](RunContext&, int w) {
        opened.push_back(w);
        return CODE_WINDOW_ESC;  // ESC in the window: CODE is edited again
    };
    const struct {
        KeyCode key;
        bool shift;
    } keys[] = {{KEY_INS, false}, {KEY_F6, true},       {KEY_HOME_CLR, false}, {KEY_F7, true},         {KEY_INS, true},
                {KEY_F8, true},   {KEY_ROLL_UP, false}, {KEY_F9, true},        {KEY_ROLL_DOWN, false}, {KEY_F10, true}};
    for (const auto& k : keys) hc.push_key(k.key, k.shift);
    hc.push_keys({KEY_RETURN});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
    EXPECT_EQ(opened, (std::vector<int>{4, 4, 5, 5, 6, 6, 7, 7, 8, 8}));
}

TEST_F(FieldCode, ChosenCodeIsCheckedAndTheFieldLeft) {
    use_master();
    field_hooks().code_window = [&](RunContext&, int w) {
        EXPECT_EQ(w, CODE_WINDOW_CITY);
        form().set(form::CODE, "0101");
        return CODE_WINDOW_CHOSEN;
    };
    hc.push_keys({KEY_INS});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);  // taken as Return
    EXPECT_EQ(hc.text_at(10, 43, 6), u8"札幌市");

    // Any other result of the window also leaves the field.
    field_hooks().code_window = [](RunContext&, int) { return 0; };
    hc.push_keys({KEY_INS});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
}

TEST_F(FieldCode, ShiftDownFindsTheFirstCodeOfAPrefix) {
    use_master();
    std::vector<int> opened;
    field_hooks().code_window = [&](RunContext&, int w) {
        opened.push_back(w);
        // The window lists from where the master "CODE" index stands.
        const std::uint32_t standing = ndx_current_recno(master->by_code);
        EXPECT_EQ(standing, master->record_of("01001 "));
        return CODE_WINDOW_CHOSEN;
    };
    form().set(form::CODE, "01");
    hc.push_key(KEY_ARROW_DOWN, true);
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
    EXPECT_EQ(opened, std::vector<int>{CODE_WINDOW_FROM_INDEX});
    EXPECT_EQ(text(form::CODE), "01001 ");
    EXPECT_EQ(hc.text_at(10, 43, 6), u8"阿寒郡");

    // Nothing begins with 03: CODE again, no window.
    form().set(form::CODE, "03");
    hc.push_key(KEY_ARROW_DOWN, true);
    hc.push_keys({KEY_ARROW_UP});  // back to MODE: Return would refuse the unregistered 03
    edit_code_field(tarnik::testing::test_run_context());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(text(form::CODE), "03    ");
}

TEST_F(FieldCode, WithoutWindowsTheKeysEditAgain) {
    hc.push_keys({KEY_INS, KEY_HOME_CLR, KEY_RETURN});
    EXPECT_EQ(edit_code_field(tarnik::testing::test_run_context()), LETTER_GL);
}

}  // namespace
}  // namespace tarnik::testing
