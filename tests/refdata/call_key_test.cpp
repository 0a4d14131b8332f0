/*
 * Checks how a six-character call sign is packed into a 32-bit key whose numeric order is the
 * order of the call signs, and how a station's text is blanked from a control character on.
 * Lookups by binary search depend on that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "refdata/call_key.h"

namespace tarnik {
namespace {

TEST(CallKey, PacksDigitsInBase40AndUnpacksAgain) {
    struct Case {
        const char* call;
        CallKey key;
    };
    // A blank counts 0, digits 1 to 10 and letters 11 to 36. Three characters make one 16-bit
    // half, at most 36 × 1600 + 36 × 40 + 36 = 59076, with the first three in the high half. "JA1"
    // is 20, 11 and 2.
    const Case cases[] = {
        {"JA1ABC", (20u * 1600 + 11 * 40 + 2) << 16 | (11 * 1600 + 12 * 40 + 13)},
        {"7J1   ", (8u * 1600 + 20 * 40 + 2) << 16},
        {"      ", 0},
        {"ZZZZZZ", (36u * 1600 + 36 * 40 + 36) << 16 | (36 * 1600 + 36 * 40 + 36)},
        {"1001  ", (2u * 1600 + 1 * 40 + 1) << 16 | (2 * 1600)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pack_call_key(c.call), c.key) << c.call;
        EXPECT_EQ(unpack_call_key(c.key), c.call);
    }
}

TEST(CallKey, OrdersBlanksBeforeDigitsBeforeLetters) {
    const std::vector<std::string> expected = {"      ", "7     ", "7J1   ", "7J1A  ", "9A1A  ", "A     ",
                                               "JA1   ", "JA1A  ", "JA1ABC", "JA1ABD", "JA2AAA", "JAA   ",
                                               "JR1AAA", "K1AA  ", "W1AW  ", "ZZZZZZ"};
    std::vector<std::string> shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[9]);
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return *pack_call_key(a) < *pack_call_key(b); });
    EXPECT_EQ(shuffled, expected);
}

TEST(CallKey, TakesLowerCaseAsUpperAndRefusesOtherCharacters) {
    EXPECT_EQ(pack_call_key("ja1abc"), pack_call_key("JA1ABC"));
    EXPECT_EQ(pack_call_key("JA1"), pack_call_key("JA1   ")) << "short texts are padded";
    EXPECT_EQ(pack_call_key(std::string_view("JA1\tXY", 6)), pack_call_key("JA1   "))
        << "a control character ends the call sign";
    for (const char* bad : {"JA1/AB", "JA1:AB", "JA1@AB", "JA1[AB", "JA-1AB", "JA1AB\xB1"})
        EXPECT_FALSE(pack_call_key(bad).has_value()) << bad;
    bool odd = false;
    // The lenient form puts a blank in place of the refused "/" and reports it through the flag.
    EXPECT_EQ(pack_call_key_lenient("JA1/AB", odd), *pack_call_key("JA1 AB"));
    EXPECT_TRUE(odd);
}

TEST(ReferenceHit, BlanksFromTheFirstControlCharacter) {
    ReferenceHit h;
    h.put(0, "JA1ABC");
    h.put(6, "SATO\tTARO");
    h.put(24, "TOKYO");
    // The tab in the name blanks everything behind it, the QTH included, though that holds no
    // control character itself. The closing NUL must stay.
    h.blank_from_control();
    EXPECT_EQ(h.call(), "JA1ABC");
    EXPECT_EQ(h.name(), "SATO        ");
    EXPECT_EQ(h.qth(), std::string(28, ' '));
    EXPECT_EQ(h.text[ReferenceHit::LENGTH], '\0');
}

}  // namespace
}  // namespace tarnik
