#include "db/text_file.h"

#include "dbf_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarnik;
using tarnik::testing::file_bytes;
using tarnik::testing::write_file;

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> read_all(const std::string& path, std::size_t size, bool fixed) {
    TextFile f;
    EXPECT_EQ(text_open(f, path, "r"), 0);
    f.fixed_width = fixed;
    std::vector<std::string> lines;
    std::vector<char> buf(size, '#');
    while (text_read_line(buf.data(), size, f) == 0)
        lines.push_back(fixed ? std::string(buf.data(), size - 2) : std::string(buf.data()));
    text_close(f);
    return lines;
}

TEST(TextFileTest, PlainLines) {
    TempDir dir;
    const std::string path = dir.file("IN.TXT");
    write_file(path, bytes("ab\r\n\r\ncdef\r\nlast"));
    EXPECT_EQ(read_all(path, 80, false), (std::vector<std::string>{"ab", "", "cdef", "last"}));
    // A line as long as the buffer allows is cut; the two bytes after the cut are lost.
    EXPECT_EQ(read_all(path, 5, false), (std::vector<std::string>{"ab", "", "cde", "", "las"}));
    write_file(path, bytes("ab\r\n12\x1A"
                           "34\r\nnot read\r\n"));
    EXPECT_EQ(read_all(path, 80, false), (std::vector<std::string>{"ab"}));
    TextFile f;
    EXPECT_EQ(text_open(f, dir.file("NONE.TXT"), "r"), -1);
}

TEST(TextFileTest, EveryLineEndEndsOneLine) {
    TempDir dir;
    const std::string path = dir.file("IN.TXT");
    const std::vector<std::string> want{"one", "two", "", "three"};
    for (const char* text :
         {"one\r\ntwo\r\n\r\nthree\r\n", "one\ntwo\n\nthree\n", "one\rtwo\r\rthree\r", "one\ntwo\r\n\rthree"}) {
        write_file(path, bytes(text));
        EXPECT_EQ(read_all(path, 80, false), want) << text;
        EXPECT_EQ(read_all(path, 10, true), (std::vector<std::string>{"one     ", "two     ", "three   "})) << text;
    }
    // A CR as the last byte the line may hold still pairs with the LF after it.
    write_file(path, bytes(std::string(77, 'x') + "\r\nnext\n"));
    EXPECT_EQ(read_all(path, 80, false), (std::vector<std::string>{std::string(77, 'x'), "next"}));
}

TEST(TextFileTest, FixedWidthSkipsBlankLinesAndPads) {
    TempDir dir;
    const std::string path = dir.file("IN.TXT");
    write_file(path, bytes("\r\nJA1ABC 599\r\n\r\n\r\nJA2\r\nJA3XYZ"));
    EXPECT_EQ(read_all(path, 14, true), (std::vector<std::string>{"JA1ABC 599  ", "JA2         ", "JA3XYZ      "}));
}

TEST(TextFileTest, WritingCutsHalfCharactersAndExpandsLineFeeds) {
    TempDir dir;
    const std::string path = dir.file("OUT.TXT");
    TextFile f;
    ASSERT_EQ(text_open(f, path, "w"), 0);
    // "漢" then a lone lead byte at the end; a lead byte before an ASCII control byte.
    const char s1[] = {'\x8A', '\xBF', 'A', '\x82', '\0'};
    EXPECT_EQ(text_write_string(s1, f), 4);
    EXPECT_EQ(text_write_char(f, '\n'), 0);
    const char s2[] = {'\x81', '\x0A', '\xB1', '\0'};  // half-width katakana stays
    EXPECT_EQ(text_write_string(s2, f), 3);
    // A line longer than a word: a pair across the eighth byte, runs of plain ASCII, a pair
    // right after eight of them, and a lone lead byte at the end.
    const std::string line = "ABCDEFG\x8A\xBFHIJKLMN\x82\xA0OPQRSTUVWXYZ\x82";
    EXPECT_EQ(text_write_line(f, line.data(), line.size()), 0);
    EXPECT_EQ(text_close(f), 0);
    std::vector<std::uint8_t> want{0x8A, 0xBF, 'A', ' ', 0x0D, 0x0A, ' ', 0x0A, 0xB1};
    std::string shown = line;
    shown.back() = ' ';
    want.insert(want.end(), shown.begin(), shown.end());
    want.insert(want.end(), {0x0D, 0x0A});
    EXPECT_EQ(file_bytes(path), want);
    EXPECT_EQ(text_close(f), 0);  // not open: nothing to do
}

TEST(TextFileTest, ReadAndWriteShareOnePosition) {
    TempDir dir;
    const std::string path = dir.file("RW.TXT");
    write_file(path, bytes("one\r\ntwo\r\nthree\r\n"));
    TextFile f;
    ASSERT_EQ(text_open(f, path, "r+"), 0);
    char buf[32];
    ASSERT_EQ(text_read_line(buf, sizeof buf, f), 0);
    EXPECT_STREQ(buf, "one");
    ASSERT_EQ(text_write_string("TWO", f), 3);
    ASSERT_EQ(text_read_line(buf, sizeof buf, f), 0);
    EXPECT_STREQ(buf, "");  // the CR LF after the overwritten word
    ASSERT_EQ(text_read_line(buf, sizeof buf, f), 0);
    EXPECT_STREQ(buf, "three");
    text_close(f);
    EXPECT_EQ(file_bytes(path), bytes("one\r\nTWO\r\nthree\r\n"));
}

}  // namespace
