#include "db/band_marks.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnik {
namespace {

TEST(BandOfFrequency, FrequencyTextsAndTheirBands) {
    struct Case {
        const char* text;
        BandIndex band;
    };
    const Case cases[] =
        {
            {"1.910  ", 0},
            {"1.2    ", 0},  // the point decides, not the value
            {"3.5    ", 1},
            {"3.791  ", 1},
            {"7      ", 2},
            {"7.025  ", 2},
            {"7", 2},
            {"10.120 ", 3},
            {"14.250 ", 4},
            {"14     ", 4},
            {"14 025 ", 4},
            {"18.100 ", 5},
            {"21.300 ", 6},
            {"24.940 ", 7},
            {"24     ", 7},
            {"28.500 ", 8},
            {"29.600 ", 8},
            {"50.100 ", 9},
            {"54.000 ", 9},
            {"144.20 ", 10},
            {"145.00 ", 10},
            {"144    ", 10},
            {"430.10 ", 11},
            {"1296.10", 12},
            {"1200   ", 12},
            {"2400.0 ", 13},
            {"2427   ", 13},
            {"5760.0 ", 14},
            {"5600   ", 14},
            {"135    ", NO_BAND},
            {"146.00 ", 4},  // "14" and a third character other than 4 or 5
            {"3      ", NO_BAND},
            {"22.000 ", NO_BAND},
            {"40.000 ", NO_BAND},
            {"0.136  ", NO_BAND},
            {"       ", NO_BAND},
            {"", NO_BAND},
            {"1", NO_BAND},
        };
    for (const Case& c : cases) EXPECT_EQ(band_of_frequency(c.text), c.band) << '"' << c.text << '"';
}

TEST(BandOfFrequency, ComparesBytesUnsigned) {
    // A kana byte in the second place is "above 5" (5600); in the first place it is no band.
    EXPECT_EQ(band_of_frequency("5\xB1"), 14);
    EXPECT_EQ(band_of_frequency("\xB1"
                                "44"),
              NO_BAND);
}

TEST(BandMarks, MarkTextFromTheTwoWords) {
    EXPECT_EQ(decode_band_marks({}), std::string(15, ' '));
    // Band 2 confirmed without its Wkd bit, band 0 worked, band 14 both: C outranks W.
    BandMarks m{static_cast<std::uint16_t>((1u << 2) | (1u << 14)), static_cast<std::uint16_t>(1u | (1u << 14))};
    EXPECT_EQ(decode_band_marks(m), "W C           C");
    // Bit 15 of the Cfm word strikes the entry out whatever else is set.
    EXPECT_EQ(decode_band_marks({0x8003, 0x0004}), std::string(15, '-'));
}

TEST(BandMarks, EncodeIsTheReverseAndHyphenStrikesOut) {
    const std::string text = "W C   W      CW";
    EXPECT_EQ(decode_band_marks(encode_band_marks(text)), text);
    EXPECT_EQ(encode_band_marks("WW-CC"), (BandMarks{MARKS_STRUCK_OUT, MARKS_STRUCK_OUT}));
    EXPECT_TRUE(encode_band_marks(std::string(15, '-')).struck_out());
    EXPECT_EQ(encode_band_marks("x?w c"), BandMarks{});  // lower case and others set nothing
}

}  // namespace
}  // namespace tarnik
