/*
 * Checks how radio values become the fixed-width, blank-padded texts of the entry form. A typed
 * frequency is normalised, stored in four bytes, read back and turned into a band index. Band
 * keys, band memories and the main band rewrite the front of such a text in place, and the report
 * rule adjusts the tone digit to the mode. The last test starts from the other end, with a
 * frequency in hertz and a mode name.
 */
#include "entry/bands_modes.h"
#include "entry/radio_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "db/band_marks.h"
#include "db/qso_record.h"

namespace tarnik {
namespace {

std::string normalized(std::string freq) {
    // normalize_freq gets a bare pointer with no length, so the text is first brought to the full
    // seven characters of the field.
    freq.resize(7, ' ');
    normalize_freq(freq.data());
    return freq;
}

// What the form's FREQ becomes, how it is stored, what comes back and on which band.
TEST(FreqText, NormalisedStoredAndReadBack) {
    struct Case {
        const char* typed;
        const char* normalised;
        bool packed;
        BandIndex band;
    };
    const Case cases[] = {
        {"7      ", "7      ", false, 2},  {"7.     ", "7      ", false, 2},  // a point followed by a blank goes
        {"7.0    ", "7.0    ", false, 2},  // fifth and sixth characters blank: text form
        {"7.025  ", "7.025  ", true, 2},   {"14 025 ", "14     ", false, 4},  // cut at the first blank
        {"144.100", "144.100", true, 10},  {"1296.10", "1296.10", true, 12}, {"1.9    ", "1.9    ", false, 0},
        {"1200   ", "1200   ", false, 12}, {"5760.1 ", "5760.1 ", true, 14}, {"3.5 .5 ", "3.5    ", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string freq = normalized(c.typed);
        EXPECT_EQ(freq, c.normalised);
        const auto stored = freq_pack(freq);
        // The top bit of the fourth byte marks the packed form. ASCII text leaves that bit clear,
        // so "7.0 " can be stored as it stands.
        EXPECT_EQ((stored[3] & 0x80) != 0, c.packed);
        if (!c.packed) {
            EXPECT_EQ(std::string(stored.begin(), stored.end()), freq.substr(0, 4));
        }
        const std::string back = freq_text(stored.data(), 7);
        EXPECT_EQ(back, freq);
        // The band comes from the text read back, so digits lost in storage could show here too.
        EXPECT_EQ(band_of_frequency(back), c.band);
    }
}

TEST(BandMemory, KeysAndFreq) {
    EXPECT_EQ(band_memory_of_key(KEY_SHIFT_FLAG | KEY_F2), 0);
    EXPECT_EQ(band_memory_of_key(KEY_SHIFT_FLAG | KEY_F5), 3);
    EXPECT_EQ(band_memory_of_key(KEY_SHIFT_FLAG | KEY_F10), 8);
    EXPECT_EQ(band_memory_of_key(KEY_SHIFT_FLAG | KEY_F1), -1);
    EXPECT_EQ(band_memory_of_key(KEY_F5), -1);

    std::string freq = "7.025  ";
    // Only the first four characters are replaced: "7.025  " becomes "430 " plus the old "5  ".
    // The result is the cursor's offset, or -1 when nothing was applied.
    EXPECT_EQ(apply_band_memory_to_freq(freq.data(), "430 "), 3);  // cursor on the first blank
    EXPECT_EQ(freq, "430 5  ");
    EXPECT_EQ(apply_band_memory_to_freq(freq.data(), "1200"), 4);  // no blank: the fifth place
    EXPECT_EQ(freq, "12005  ");
    EXPECT_EQ(apply_band_memory_to_freq(freq.data(), "SSB "), -1);  // a mode: nothing changes
    EXPECT_EQ(apply_band_memory_to_freq(freq.data(), "0.13"), -1);
    EXPECT_EQ(freq, "12005  ");
}

TEST(BandMemory, MainBandReplacesAFreqWithoutBandDigit) {
    // The first character decides: " 7     " is replaced although a 7 follows the blank, while
    // "9.5" below is kept.
    for (const char* start : {"0.136  ", "       ", " 7     "}) {
        std::string freq = start;
        EXPECT_TRUE(apply_main_band_to_freq(freq.data(), "21  ")) << start;
        EXPECT_EQ(freq.substr(0, 4), "21  ") << start;
    }
    std::string freq = "9.5    ";
    EXPECT_FALSE(apply_main_band_to_freq(freq.data(), "21  "));
    EXPECT_EQ(freq, "9.5    ");
}

TEST(ReportRule, ToneDigitFollowsTheMode) {
    struct Case {
        const char* mode;
        const char* his;
        const char* my;
        const char* his_after;
        const char* my_after;
    };
    // CW and A1 put 9 in the third place of a report that isn't blank. Other modes blank a third
    // character from "0" upwards, compared as unsigned, since 0xB1 would be negative in a signed
    // char.
    const Case cases[] = {
        {"CW ", "59 ", "57 ", "599", "579"},
        {"A1 ", "59+", "   ", "599", "   "},     // a blank report keeps its blank tone
        {"SSB", "599", "57+", "59 ", "57+"},     // "+" is below "0" and stays
        {"CWR", "599", "599", "59 ", "59 "},     // CW followed by another letter is not CW
        {"FM ", "59\xB1", "5 9", "59 ", "5  "},  // kana is above "0"
        {"CW ", " 9 ", "5  ", " 99", "5 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EntryForm f;
        f.set(form::MODE, c.mode);
        f.set(form::HIS, c.his);
        f.set(form::MY, c.my);
        apply_rst_rule(f);
        EXPECT_EQ(f.text(form::HIS), c.his_after);
        EXPECT_EQ(f.text(form::MY), c.my_after);
    }
}

}  // namespace
}  // namespace tarnik

TEST(RadioReading, FrequencyAndModeAsTheFormHoldsThem) {
    // Hertz become megahertz without trailing zeros, within seven characters: 1296123456 gives
    // "1296.12". An unknown mode still succeeds with an empty mode text; zero hertz fails.
    struct Case {
        std::uint64_t hz;
        const char* mode;
        bool ok;
        const char* freq;
        const char* form_mode;
    } cases[] = {
        {7025000, "CW", true, "7.025", "CW"},
        {14074000, "PKTUSB", true, "14.074", "SSB"},
        {7100000, "LSB", true, "7.1", "SSB"},
        {145000000, "FM", true, "145", "FM"},
        {1296123456, "USB", true, "1296.12", "SSB"},
        {28000000, "XYZ", true, "28", ""},
        {0, "CW", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string freq, mode;
        EXPECT_EQ(tarnik::form_values_of_radio(c.hz, c.mode, freq, mode), c.ok) << c.hz;
        // After a failure the two output texts are left unchecked.
        if (!c.ok) continue;
        EXPECT_EQ(freq, c.freq) << c.hz;
        EXPECT_EQ(mode, c.form_mode) << c.hz;
    }
}
