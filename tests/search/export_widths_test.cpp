// The width editor of the dBASE output.
#include "search_test_support.h"

#include "search/export_widths.h"

namespace tarnik::testing {
namespace {

using ExportWidthEditor = SearchTest;

// Serves as both starting point and expected result: the first test lowers only the first width to
// 5, so equality at the end also shows that the others were left alone.
constexpr ExportWidths WIDEST = {7, 3, 6, 5, 3, 3, 7, 3, 6, 6, 12, 28, 1, 54, 54, 1, 1};

TEST_F(ExportWidthEditor, AWidthAboveTheLargestBecomesTheLargest) {
    ExportWidths w = WIDEST;
    w[0] = 5;
    int stored = 0;
    text("8");
    keys({KEY_RETURN, KEY_RETURN, KEY_F1});  // 8 → 7 and stay; Return takes 7; f･1 ends
    EXPECT_TRUE(edit_export_widths(w, [&](const ExportWidths& x) {
        ++stored;
        return x[0] == 7;
    }));
    EXPECT_EQ(w, WIDEST);
    EXPECT_EQ(stored, 1);
}

// Only the second width is above zero, so typing 0 there empties the whole set. The caller's array
// must still hold 3 while the editor waits.
TEST_F(ExportWidthEditor, CannotBeLeftWithEveryWidthZero) {
    ExportWidths w{};
    w[1] = 3;
    key(KEY_ARROW_DOWN);
    text("0");
    key(KEY_F1);  // every width 0: the editor starts again and waits
    run_until_waiting([&] { edit_export_widths(w, {}); });
    EXPECT_EQ(w[1], 3);
    EXPECT_EQ(shown_text(3, 24, 11), u8" 項目   幅 ");
}

// The text is put where the editor draws, so finding it afterwards proves the restore.
TEST_F(ExportWidthEditor, EscChangesNothingAndRestoresTheScreen) {
    put_text(21, position_word(5), "UNDER");
    ExportWidths w = WIDEST;
    text("1");
    key(KEY_ESC);
    EXPECT_FALSE(edit_export_widths(w, [](const ExportWidths&) {
        ADD_FAILURE() << "stored";
        return true;
    }));
    EXPECT_EQ(w, WIDEST);
    EXPECT_EQ(hc.text_at(5, 21, 5), u8"UNDER");
}

}  // namespace
}  // namespace tarnik::testing
