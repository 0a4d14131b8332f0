// The loaders tell the operator what they do only through the notes hook: with the hook set,
// nothing of a load reaches the screen and every note arrives with its row.
#include <vector>

#include "refdata_test_support.h"

namespace tarnik::testing {
namespace {

using reflists::padded;

TEST_F(RefdataTest, LoadNotesGoThroughTheHookAndNotToTheScreen) {
    std::vector<ReferenceNote> notes;
    refs.note = [&](const ReferenceNote& n) { notes.push_back(n); };
    const std::string v = put("VSET.TXT", "1CLUB\r\n'JA1ABC" + padded("SATO", 12) + padded("1001", 6) +
                                              padded("TOKYO", 28) + "\r\n'JA3/AB\r\n");
    const std::string e = put("ESET.DAT", reflists::plain_e_file(300));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, v), err::OK);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, e), err::OK);
    reference_release(refs, false);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, e), err::OK);

    std::vector<std::pair<int, std::string>> got;
    for (const ReferenceNote& n : notes) got.emplace_back(n.row, n.text);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, dir.file("VSET.IDB") + "構築中..\r\n"},
        {0, "使えない文字を含むコールサイン 1 件を読み飛ばしました\r\n"},
        {10, e + "の登録件数は 300件"},
        {0, "構築中..\r\n"},
        {10, e + "の登録件数は 300件"},
        {0, "読み込み中..\r\n"},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(screen_text().find_first_not_of(u8" \n"), std::u8string::npos);
}

}  // namespace
}  // namespace tarnik::testing
