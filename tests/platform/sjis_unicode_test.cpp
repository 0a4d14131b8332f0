/*
 * Checks the character conversions between Shift-JIS, JIS and Unicode against fixed examples and
 * whole code ranges. Double-width codes go from Shift-JIS to JIS and from there to Unicode, while
 * single bytes have a lookup of their own. A numeric conversion answers 0 when there is no result,
 * typed text without a Shift-JIS form gives an empty string, and the UTF-8 helper shows U+FFFD.
 */
#include "platform/sjis_unicode.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnik::platform;

namespace {
std::uint16_t jis_of(std::uint16_t sjis) { return jis_of_sjis(sjis); }
}  // namespace

// Each code must survive the trip to JIS and back as well as name the right character. For example
// 0x8ABF becomes JIS 0x3441: lead 0x8A covers rows 0x33 and 0x34, and a trail of 0x9F or more
// selects the second, with cell 0xBF - 0x7E = 0x41.
TEST(SjisUnicode, DoubleWidthCodesThroughCp932) {
    struct Case {
        std::uint16_t sjis;
        char32_t expected;
    } cases[] = {
        {0x8140, U'　'}, {0x82A0, U'あ'}, {0x8341, U'ア'}, {0x8260, U'Ａ'}, {0x889F, U'亜'}, {0x8ABF, U'漢'},
        {0x9AA0, U'國'}, {0xEAA4, U'熙'}, {0x839F, U'Α'},  {0x849F, U'─'},  {0x8740, U'①'},  // NEC row 13
        {0xED40, U'纊'},  // NEC-selected IBM extension
    };
    for (const auto& c : cases) {
        std::uint16_t jis = jis_of(c.sjis);
        EXPECT_EQ(sjis_of_jis(jis), c.sjis) << std::hex << c.sjis;
        EXPECT_EQ(unicode_of_jis(jis), c.expected) << std::hex << c.sjis;
    }
}

TEST(SjisUnicode, RuledLineRowFollowsTheBoxDrawingBlock) {
    // The characters the screens name, then every code of the row.
    struct Case {
        std::uint16_t sjis;
        char32_t expected;
    } named[] = {{0x86A2, U'─'}, {0x86A3, U'━'}, {0x86A4, U'│'}, {0x86A5, U'┃'}, {0x86B1, U'┏'},
                 {0x86B5, U'┓'}, {0x86B9, U'┗'}, {0x86BD, U'┛'}, {0x86C2, U'┠'}, {0x86C5, U'┣'},
                 {0x86CA, U'┨'}, {0x86CD, U'┫'}, {0x86CE, U'┬'}, {0x86D1, U'┯'}, {0x86D6, U'┴'},
                 {0x86D9, U'┷'}, {0x86DE, U'┼'}, {0x86E1, U'┿'}, {0x86ED, U'╋'}};
    for (const auto& c : named) EXPECT_EQ(unicode_of_jis(jis_of(c.sjis)), c.expected) << std::hex << c.sjis;
    // The row runs in step with Unicode from U+2500, so 0x86A3 is U+2501 and the last code,
    // 0x86ED, is U+2500 + 0x4B = U+254B.
    for (std::uint16_t s = 0x86A2; s <= 0x86ED; ++s)
        EXPECT_EQ(unicode_of_jis(jis_of(s)), static_cast<char32_t>(0x2500 + (s - 0x86A2)));
    // Outside the row's range the lead byte 0x86 stays undefined.
    EXPECT_EQ(unicode_of_jis(jis_of(0x86A1)), 0u);
    EXPECT_EQ(unicode_of_jis(jis_of(0x86EE)), 0u);
}

TEST(SjisUnicode, UndefinedAndOutOfRangeCodesHaveNoGlyph) {
    EXPECT_EQ(unicode_of_jis(0x2922), 0u);  // an empty JIS row (Shift-JIS 0x8541)
    // Both JIS bytes must lie in 0x21 to 0x7E. The next codes break that with a low byte of 0x20,
    // a high byte of 0x7F and a high byte of 0.
    EXPECT_EQ(unicode_of_jis(0x2120), 0u);
    EXPECT_EQ(unicode_of_jis(0x7F21), 0u);
    EXPECT_EQ(unicode_of_jis(0x0041), 0u);
    EXPECT_EQ(sjis_of_jis(0x2120), 0u);
    EXPECT_EQ(jis_of_sjis(0xF040), 0u);  // user-defined and IBM rows are not on the screen
    // 0x7F is skipped in the range of trail bytes, and 0x80 in the next line is no lead byte.
    EXPECT_EQ(jis_of_sjis(0x817F), 0u);
    EXPECT_EQ(jis_of_sjis(0x8080), 0u);
}

TEST(SjisUnicode, SingleByteCells) {
    EXPECT_EQ(unicode_of_single_byte('A'), U'A');
    EXPECT_EQ(unicode_of_single_byte(' '), U' ');
    EXPECT_EQ(unicode_of_single_byte('~'), U'~');
    EXPECT_EQ(unicode_of_single_byte(0xA1), U'｡');
    EXPECT_EQ(unicode_of_single_byte(0xB1), U'ｱ');
    EXPECT_EQ(unicode_of_single_byte(0xDF), U'ﾟ');
    // Indexed by byte minus 0x95, so 0x98 takes entry 3, the upper left corner. The 0 holds the
    // place of 0x97, which has no glyph, and keeps the later entries aligned.
    const char32_t lines[] = {U'─', U'│', 0, U'┌', U'┐', U'└', U'┘', U'╭', U'╮', U'╰', U'╯'};
    for (int b = 0x95; b <= 0x9F; ++b)
        EXPECT_EQ(unicode_of_single_byte(static_cast<std::uint8_t>(b)), lines[b - 0x95]) << b;
    // Control bytes, DEL, lone lead bytes and undefined bytes show nothing of their own.
    for (int b : {0x00, 0x07, 0x0A, 0x1B, 0x1F, 0x7F, 0x80, 0x81, 0x94, 0xA0, 0xE0, 0xEF, 0xFC, 0xFD, 0xFF})
        EXPECT_EQ(unicode_of_single_byte(static_cast<std::uint8_t>(b)), 0u) << b;
}

// The left cell keeps the character and the right cell continues its right arm in that arm's
// weight: ┣ is followed by ━, ┠ by ─, and ┫, with no right arm, by a blank. The dashed ┄ is simply
// repeated.
TEST(SjisUnicode, WideBoxDrawingSplitsIntoTwoCells) {
    struct Case {
        char32_t wide, left, right;
    } cases[] = {{U'─', U'─', U'─'}, {U'━', U'━', U'━'}, {U'┃', U'┃', U' '}, {U'┏', U'┏', U'━'},
                 {U'┓', U'┓', U' '}, {U'┠', U'┠', U'─'}, {U'┣', U'┣', U'━'}, {U'┫', U'┫', U' '},
                 {U'┯', U'┯', U'━'}, {U'┿', U'┿', U'━'}, {U'╂', U'╂', U'─'}, {U'┄', U'┄', U'┄'}};
    for (const auto& c : cases) {
        char32_t l = 0, r = 0;
        ASSERT_TRUE(split_box_drawing(c.wide, l, r));
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right) << static_cast<unsigned>(c.wide);
    }
    char32_t l, r;
    EXPECT_FALSE(split_box_drawing(U'漢', l, r));
    // U+256D is a rounded corner, a box-drawing character beyond U+254B where the ruled-line row
    // ends, and it is refused like the kanji.
    EXPECT_FALSE(split_box_drawing(U'\u256D', l, r));
}

// This direction is not a plain inverse of the display tables. Several characters can share one
// code, as both wave dashes give 0x8160, and a character with two codes needs a fixed choice: ━ is
// shown for 0x86A3 too but is typed as 0x84AA.
TEST(SjisUnicode, TypedCharactersBecomeShiftJis) {
    struct Case {
        char32_t typed;
        std::string sjis;
    } cases[] = {
        {U'a', "a"},         {U'ｱ', "\xB1"},  // half-width katakana stay single bytes
        {U'ﾝ', "\xDD"},      {U'あ', "\x82\xA0"},
        {U'漢', "\x8A\xBF"}, {U'〜', "\x81\x60"},  // the wave dash input methods send
        {U'～', "\x81\x60"}, {U'−', "\x81\x7C"},
        {U'①', "\x87\x40"},  {U'━', "\x84\xAA"},  // the JIS row-8 form, not the ruled-line row
        {U'髙', "\xEE\xE0"},                      // NEC-selected form instead of the IBM extension 0xFBFC
        {U'¥', "\x5C"},      {U'😀', ""},          // no Shift-JIS form
        {U'\u00E9', ""},     {0x0085, ""},        // C1 control
        {0x0007, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sjis_of_unicode(c.typed), c.sjis) << static_cast<unsigned>(c.typed);
}

TEST(SjisUnicode, Utf8OfSjisForReadableTests) {
    EXPECT_EQ(utf8_of_sjis("Aｱ漢"), reinterpret_cast<const char*>(u8"Aｱ漢"));
    EXPECT_EQ(utf8_of_sjis("\x86\xA3\x95"), reinterpret_cast<const char*>(u8"━─"));
    EXPECT_EQ(utf8_of_sjis("\x88"), reinterpret_cast<const char*>(u8"\uFFFD"));
}
