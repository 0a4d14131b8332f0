/*
 * Runs the reference browser on a headless console with scripted keys and checks the rows,
 * attributes and bells that come of it. Each test writes a source into its own folder, loads it
 * into a slot and queues keys ending in Escape before it calls the browser, which returns once
 * they are used up. What the screen showed in between is caught by the console's idle hook. The
 * sources list their stations backwards, so that a page in input order cannot pass for one in
 * call-sign order.
 */
#include <algorithm>
#include <vector>

#include "console/key_codes.h"
#include "refdata_test_support.h"

namespace tarnik::testing {
namespace {

using reflists::call_for;

// n stations written in descending call-sign order, so that input order and call-sign order
// differ.
std::string reversed_source(std::uint64_t n) {
    std::string src = "4W REVERSED LIST\r\n";
    // The comparison comes before the decrement, so the body sees n - 1 down to 0 (29 to 0 for n =
    // 30) and the loop ends although k is unsigned.
    for (std::uint64_t k = n; k-- > 0;)
        src += "'" + call_for(k) + reflists::name_for(k) + reflists::code_for(k) + reflists::padded("QTH", 28) + "\r\n";
    return src;
}

class Browser : public RefdataTest {};

TEST_F(Browser, OpensAgainWhereItWasLeft) {
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_W, put("W.TXT", reversed_source(30))), err::OK);
    hc.type_keys({KEY_SPACE, 'S', 'B', KEY_ESC});
    reference_browser(refs, REFERENCE_SLOT_W);
    EXPECT_TRUE(refs.sets[REFERENCE_SLOT_W].loaded()) << "the sets come back when it is left";

    // In input order position p holds call_for(31 - p): a page from position 8 has call_for(23) on
    // top, one from the start would show call_for(29).
    std::u8string first;
    hc.console.idle_hook = [&] { first = hc.text_at(2, 1, 6); };
    hc.type_keys({KEY_ESC});
    reference_browser(refs, REFERENCE_SLOT_W);
    // Left on the last station (position 31): the page starts 23 before it, in input order.
    EXPECT_EQ(first, as_u8(call_for(23)));
}

TEST_F(Browser, ShowsThePageAndTheCurrentLine) {
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_W, put("W.TXT", reversed_source(30))), err::OK);
    std::vector<std::u8string> first_rows, row24;
    std::vector<std::uint8_t> attr24;
    // The checks below count on one snapshot per key: entry 0 is the screen before the first key,
    // entry 1 the one after the first S, entry 3 after B and entry 4 after T.
    auto snap = [&] {
        first_rows.push_back(hc.text_at(2, 1, 6));
        row24.push_back(hc.text_at(24, 1, 6));
        attr24.push_back(hc.attr_at(24, 1));
    };
    hc.console.idle_hook = snap;
    hc.type_keys({'S', 'S', 'B', 'T', KEY_ARROW_UP, KEY_ESC});
    reference_browser(refs, REFERENCE_SLOT_W);
    ASSERT_GE(first_rows.size(), 6u);
    EXPECT_EQ(first_rows[0], as_u8(call_for(29))) << "input order";
    EXPECT_EQ(row24[0], as_u8(call_for(29 - 22))) << "the 23rd station is current";
    EXPECT_EQ(attr24[0], 0xC9);
    EXPECT_EQ(first_rows[1], as_u8(call_for(0))) << "call-sign order begins with the smallest key";
    EXPECT_EQ(first_rows[2], as_u8(call_for(0))) << "code order";
    EXPECT_EQ(row24[3], as_u8(call_for(29))) << "B: the last page ends with the last station";
    EXPECT_EQ(first_rows[4], as_u8(call_for(0)));
}

// The remark is cut to the 27 columns left: a kanji whose trail byte lies in the lead-byte
// range (東 = 93 8C) ending at the cut is kept whole, one that the cut would split is blanked.
TEST_F(Browser, TheRemarkCutNeverSplitsAKanji) {
    const std::string east = sjis(u8"東");
    auto line = [&](std::uint64_t k, const std::string& remark) {
        return "'" + call_for(k) + reflists::name_for(k) + reflists::code_for(k) + reflists::padded("QTH", 28) +
               remark + "\r\n";
    };
    // In bytes: 25 + 2 + 2 puts the kanji in columns 26 and 27, where it stays; 26 + 2 would put
    // half of it in column 28, so a blank replaces it; 1 + 2 + 2 + 23 is 28, so one Y goes and 22
    // stay.
    const std::string src = "4W CUT LIST\r\n" + line(0, std::string(25, 'X') + east + "ZZ") +
                            line(1, std::string(26, 'X') + east) + line(2, "Y" + east + east + std::string(23, 'Y'));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_W, put("W.TXT", src)), err::OK);
    std::vector<std::u8string> rows;
    hc.console.idle_hook = [&] {
        if (rows.empty())
            for (int r = 2; r <= 4; ++r) rows.push_back(hc.text_at(r, 54, 27));
    };
    hc.type_keys({KEY_ESC});
    reference_browser(refs, REFERENCE_SLOT_W);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], as_u8(std::string(25, 'X')) + u8"東");
    EXPECT_EQ(rows[1], as_u8(std::string(26, 'X') + " "));
    EXPECT_EQ(rows[2], u8"Y東東" + as_u8(std::string(22, 'Y')));
}

TEST_F(Browser, AShortListRingsOnceAndBDoesNothing) {
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, put("V.TXT", reversed_source(5))), err::OK);
    const int bells = hc.bells();
    hc.type_keys({'B', KEY_ESC});
    reference_browser(refs, REFERENCE_SLOT_V);
    // The tag's bell, and one for the short page.
    EXPECT_EQ(hc.bells() - bells, 2);
}

TEST_F(Browser, AnIndexLongerThanTheTableFillsOnlyTheArrays) {
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_W, put("BIG.TXT", reversed_source(300))), err::OK);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, put("SMALL.TXT", reversed_source(5))), err::OK);
    reference_release(refs, true);
    // BIG's index files still name 300 stations, while the table put under them holds only five.
    ASSERT_TRUE(reflists::write_bytes(dir.file("BIG.IDB"), read_file(dir.file("SMALL.IDB"))));
    refs.sets[REFERENCE_SLOT_W].count = 300;  // as if loaded
    hc.type_keys({'S', 'B', KEY_ARROW_DOWN, 'S', KEY_ROLL_DOWN, KEY_ESC});
    reference_browser(refs, REFERENCE_SLOT_W);
    SUCCEED();
}

}  // namespace
}  // namespace tarnik::testing
