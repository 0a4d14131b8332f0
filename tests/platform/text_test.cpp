// The shared text helpers: ASCII-only tests and cases, and the two ways of trimming a field.
#include "platform/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/paths.h"
#include "support/temp_dir.h"

using namespace tarnik;

TEST(Text, DigitsAndCaseAreAsciiOnly) {
    EXPECT_TRUE(platform::is_digit('0') && platform::is_digit('9'));
    EXPECT_FALSE(platform::is_digit('/') || platform::is_digit(':') || platform::is_digit('\xB1'));
    // A Shift-JIS pair's trail byte in the letter range is upper-cased like the letter, as the
    // fields always were; kana and other bytes stay.
    EXPECT_EQ(platform::upper(std::string_view("ja1abc/p\xB1z{", 11)), "JA1ABC/P\xB1Z{");
    EXPECT_EQ(platform::upper('`'), '`');
}

TEST(Text, TrimmingAFieldAndAForeignField) {
    struct Case {
        std::string_view in;
        std::string blanks_off_end, field;
    };
    const Case cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"  AB C  ", "  AB C", "AB C"},
        {std::string_view("AB \0\0", 5), std::string("AB \0\0", 5), "AB"},
        {std::string_view(" \0 ", 3), std::string(" \0", 2), ""},
        {std::string_view("\0 A", 3), std::string("\0 A", 3), std::string("\0 A", 3)},  // a leading NUL stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::trimmed(c.in), c.blanks_off_end);
        EXPECT_EQ(platform::without_trailing_blanks(c.in), c.blanks_off_end);
        EXPECT_EQ(platform::trimmed_field(c.in), c.field);
    }
}

TEST(Text, SameFileSeesLinksAndOtherSpellings) {
    TempDir dir;
    std::ofstream(dir.file("A.DBS")) << "x";
    std::ofstream(dir.file("B.DBS")) << "x";
    ASSERT_EQ(::symlink(dir.file("A.DBS").c_str(), dir.file("L.DBS").c_str()), 0);
    EXPECT_TRUE(platform::same_file(dir.file("A.DBS"), dir.file("L.DBS")));
    EXPECT_TRUE(platform::same_file(dir.file("A.DBS"), dir.path() + "/./A.DBS"));
    EXPECT_FALSE(platform::same_file(dir.file("A.DBS"), dir.file("B.DBS")));
    EXPECT_TRUE(platform::same_file(dir.file("NEW.TXT"), dir.file("NEW.TXT")));  // not there: by name
    EXPECT_FALSE(platform::same_file(dir.file("NEW.TXT"), dir.file("A.DBS")));
    EXPECT_EQ(platform::folder_of("/TARNIK.SET"), "/");
    EXPECT_EQ(platform::folder_of("TARNIK.SET"), ".");
}
