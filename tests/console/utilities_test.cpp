/*
 * Checks the small text helpers of the console against fixed expected strings: clock texts,
 * conversion between Shift JIS and JIS, editing of fixed-width fields, and splitting of file
 * names. Most cases are plain calls with literal input. Two kinds of state reach beyond the
 * arguments: the clock, replaced by a fixed one for the length of a test, and the console run
 * state, whose slashed-zero flag changes the full-width text. The sjis helper turns UTF-8 literals
 * into the Shift JIS bytes the helpers work on.
 */
#include <gtest/gtest.h>

#include "console/console_state.h"

#include <cstring>

#include "console/charset.h"
#include "console/clock_text.h"
#include "console/file_names.h"
#include "console/text_utils.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::sjis;

TEST(ClockText, AllModes) {
    platform::FixedClock clock;
    platform::ScopedClock use(clock);
    // Japan is nine hours ahead of UTC, so 08:15 on 1 January is 23:15 on 31 December. The time
    // and the date are separate calls, and each must make the shift for itself.
    clock.set_jst(2024, 1, 1, 8, 15, 42);
    EXPECT_EQ(clock_time_text(0), "0815J");
    EXPECT_EQ(clock_time_text(1), "08:15:42");
    EXPECT_EQ(clock_time_text(2), "2315U");  // the hour goes back, the date is not moved
    EXPECT_EQ(clock_date_text(0), "240101");
    EXPECT_EQ(clock_date_text(1), "24-01-01");
    EXPECT_EQ(clock_date_text(2), "231231");  // the UTC date is the previous day
    EXPECT_EQ(clock_date_text(3), "2024-01-01");
    // 09:00 in Japan is exactly midnight UTC, the first minute at which both dates agree again.
    clock.set_jst(2024, 1, 1, 9, 0, 0);
    EXPECT_EQ(clock_time_text(2), "0000U");
    EXPECT_EQ(clock_date_text(2), "240101");
    EXPECT_EQ(today().weekday, 1);  // a Monday
}

TEST(ClockText, InsertedSeparators) {
    EXPECT_EQ(date_with_hyphens("240506"), "24-05-06");
    // Short input is filled with blanks, so the result keeps its eight columns.
    EXPECT_EQ(date_with_hyphens("2405"), "24-05-  ");
    EXPECT_EQ(time_with_colon("1230J"), "12:30J");
    EXPECT_EQ(time_with_colon("0915U"), "09:15U");
}

TEST(Charset, SjisToJis) {
    struct Case {
        std::uint16_t sjis, jis;
    };
    // Two JIS rows share one lead byte, and trail bytes from 0x9F belong to the second. For 0x889F
    // the row is (0x88 - 0x81) * 2 + 0x21 + 1 = 0x30 and the cell 0x9F - 0x7E = 0x21, giving
    // 0x3021. A result of 0 means the pair has no code, as for trail byte 0x7F.
    for (Case c : {Case{0x8140, 0x2121}, Case{0x824F, 0x2330}, Case{0x889F, 0x3021}, Case{0x9FFC, 0x5E7E},
                   Case{0xE040, 0x5F21}, Case{0xEAA4, 0x7426}, Case{0x8180, 0x2160}, Case{0xF040, 0}, Case{0x817F, 0},
                   Case{0x8130, 0}, Case{0xA0A0, 0}, Case{0x0041, 0}})
        EXPECT_EQ(sjis_to_jis(c.sjis), c.jis) << std::hex << c.sjis;
    // Every valid pair survives the way back.
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            auto code = static_cast<std::uint16_t>(lead << 8 | trail);
            std::uint16_t jis = sjis_to_jis_any(code);
            // Pairs without a JIS code give 0 and are skipped, so only those that convert must
            // come back unchanged.
            if (jis) {
                EXPECT_EQ(jis_to_sjis(jis), code) << std::hex << code;
            }
        }
}

TEST(Charset, FullWidthForms) {
    struct Case {
        std::uint8_t byte;
        const char8_t* wide;
    };
    const Case cases[] = {{'A', u8"Ａ"},  {'z', u8"ｚ"}, {'0', u8"０"}, {'"', u8"”"},  {'\'', u8"’"},
                          {'\\', u8"￥"}, {'`', u8"‘"},  {'~', u8"￣"}, {'-', u8"－"}, {'!', u8"！"}};
    for (const Case& c : cases) {
        std::uint16_t w = full_width_of(c.byte);
        // Shift JIS text holds the lead byte first, so the high half of the code goes in front.
        std::string bytes{static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
        EXPECT_EQ(bytes, sjis(c.wide)) << c.byte;
    }
    // Control codes and half-width kana have no wide form here and become the full-width blank
    // 0x8140, as the blank itself does.
    for (std::uint8_t b : {0x20, 0x7F, 0x0D, 0xB1}) EXPECT_EQ(full_width_of(b), 0x8140) << int(b);
}

TEST(Charset, JisOfByte) {
    struct Case {
        std::uint8_t byte;
        std::uint16_t jis;
    };
    // Letters and digits keep their byte as the cell of row 0x23, so 'A' (0x41) gives 0x2341.
    // Half-width kana go to full-width codes, and bytes with no counterpart give the blank 0x2121.
    for (Case c : {Case{'A', 0x2341}, Case{' ', 0x2121}, Case{'0', 0x2330}, Case{0xA1, 0x2123}, Case{0xA6, 0x2572},
                   Case{0xB1, 0x2522}, Case{0xB6, 0x252B}, Case{0xDD, 0x2573}, Case{0xDE, 0x212B}, Case{0xDF, 0x212C},
                   Case{0x80, 0x2121}, Case{0x07, 0x2121}})
        EXPECT_EQ(jis_of_byte(c.byte), c.jis) << std::hex << int(c.byte);
}

TEST(Charset, FullWidthTextAndTheSlashedZero) {
    // The flag is shared by the whole process. The test needs it set at the start and sets it
    // again afterwards, so that later tests find the same state.
    ASSERT_TRUE(console_run_state().zero_slash);
    EXPECT_EQ(full_width_text("A0"), sjis(u8"Ａφ"));
    console_run_state().zero_slash = false;
    EXPECT_EQ(full_width_text("A0"), sjis(u8"Ａ０"));
    console_run_state().zero_slash = true;
    EXPECT_EQ(full_width_text(std::string(200, 'x')).size(), 254u);  // at most 127 characters
}

// Changing the trail byte 0x61 to 0x41 would turn the kana into another character, so a lead byte
// must carry its trail byte past the conversion.
TEST(Charset, UpperCaseLeavesDoubleByteCharactersWhole) {
    std::string s = "jr1abc/" + sjis(u8"ヂ") + "a";  // ヂ is 0x83 0x61
    upper_in_place(s);
    EXPECT_EQ(s, "JR1ABC/" + sjis(u8"ヂ") + "A");
    char buf[] = "p5/x";
    upper_in_place(buf);
    EXPECT_STREQ(buf, "P5/X");
    EXPECT_EQ(to_upper('{'), '{');
}

TEST(TextUtils, FixedWidthEditing) {
    char t[] = "  7 ";
    // The result is 0 when the text was moved and 1 when there was nothing to move, which includes
    // a text of blanks only.
    EXPECT_EQ(left_justify(t), 0);
    EXPECT_STREQ(t, "7   ");
    EXPECT_EQ(left_justify(t), 1);
    std::string s = "   ";
    EXPECT_EQ(left_justify(s), 1);
    s = " ab";
    EXPECT_EQ(left_justify(s), 0);
    EXPECT_EQ(s, "ab ");

    char u[] = "JA1 ";
    EXPECT_EQ(trim_right(u), 3u);
    EXPECT_STREQ(u, "JA1");
    // One byte more than the width, because fill_blanks also writes the closing zero.
    char f[6];
    fill_blanks(f, 5);
    EXPECT_STREQ(f, "     ");
    EXPECT_EQ(first_non_blank("   K"), 'K');
    EXPECT_EQ(first_non_blank("   "), 0);
    EXPECT_EQ(blanks(3), "   ");
    EXPECT_EQ(repeat_text("-=", 3), "-=-=-=");
    EXPECT_EQ(trimmed_copy("QTH  "), "QTH");
}

// Results are byte offsets, not character counts, and -1 means not found. The second kanji of
// three is therefore at 2.
TEST(TextUtils, FindTextNeverMatchesInsideADoubleByteCharacter) {
    std::string text = sjis(u8"ィ") + "XB";  // ィ is 0x83 0x42, a trail byte "B"
    EXPECT_EQ(find_text(text, "B"), 3);
    EXPECT_EQ(find_text(sjis(u8"ィ"), "B"), -1);
    EXPECT_EQ(find_text("ABC", ""), 0);
    EXPECT_EQ(find_text("ABCABC", "CA"), 2);
    EXPECT_EQ(find_text("AB", "ABC"), -1);
    EXPECT_EQ(find_text(sjis(u8"東京都"), sjis(u8"京")), 2);
}

TEST(FileNames, SetExtension) {
    struct Case {
        const char* name;
        const char* result;
    };
    // Only a last extension of at most three characters is replaced; a longer one such as .ABCD
    // stays and the new one is added behind it. A dot in a directory name, as in /d/v.1/a, does
    // not count.
    const Case cases[] = {
        {"B:\\LOG\\MYLOG", "B:\\LOG\\MYLOG.DBS"},
        {"MY.LOG.X", "MY.LOG.DBS"},
        {"FILE.ABCD", "FILE.ABCD.DBS"},
        {"TARNIK.DBS", "TARNIK.DBS"},
        {"A.B", "A.DBS"},
        {"./x", "./x.DBS"},
        {"/d/v.1/a", "/d/v.1/a.DBS"},
        {"C:.X", "C:.DBS"},
        {"", ".DBS"},
        {"/home/op/log.txt", "/home/op/log.DBS"},
    };
    for (const Case& c : cases) EXPECT_EQ(set_extension(c.name, ".DBS"), c.result) << c.name;
}

TEST(FileNames, DirectoryPart) {
    struct Case {
        std::string path, dir;
    };
    // The directory runs up to and including the last backslash, slash or colon, so a file name
    // can be added to it directly.
    const Case cases[] = {
        {"B:\\LOG\\MYLOG.DBS", "B:\\LOG\\"},
        {"A:TARNIK", "A:"},
        {"TARNIK.DBS", ""},
        {"/var/tarnik/TARNIK.DBS", "/var/tarnik/"},
        {"dir\\sub/x", "dir\\sub/"},
        // 表 is 0x95 0x5C: its trail byte is no separator
        {"C:\\" + sjis(u8"表"), "C:\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(directory_part(c.path), c.dir) << c.path;
    EXPECT_EQ(set_extension("C:\\" + sjis(u8"表"), ".TXT"), "C:\\" + sjis(u8"表") + ".TXT");
}

}  // namespace
}  // namespace tarnik
