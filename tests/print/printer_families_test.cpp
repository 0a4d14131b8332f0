/*
 * Pins down the exact bytes that texts, rules and single bytes become for the printer types, and
 * the wait for a printer that is not ready. A table drives printer_text_bytes with type, mode and
 * text and compares a hex dump, so a failure can be read directly. Further tests compare types 0
 * and 1 with each other and send output through a memory port. The wait is tested with a port that
 * turns ready after a set number of queries, while keys come from a headless console.
 */
#include <gtest/gtest.h>

#include <string>

#include "print/printer.h"
#include "console/keyboard.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::sjis;

std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    // The unsigned type matters: a byte such as 0xB1 in a signed char would be widened to a
    // negative int and print as FFFFFFB1, which does not fit b. Two digits, a blank and the
    // closing zero fill its four bytes.
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    // Drops the blank after the last byte; the test for empty is needed because pop_back on an
    // empty string is undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// Builds a string from byte values so that a zero in the middle survives, as in 1B 33 00 41, where
// a plain literal would be cut at the zero.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int c : v) s.push_back(static_cast<char>(c));
    return s;
}

struct Golden {
    const char* what;
    int type;
    int mode;
    std::string text;
    std::string expected;  // hex
};

TEST(PrinterFamilies, GoldenBytes) {
    const std::string kan = sjis(u8"漢");  // JIS 0x3441
    // Types 0 and 1 open text with 1B 4B and a 1C code and close with 1B 45; type 2 opens with 1C
    // 26 and closes with 1C 2E 1B 4D. In between stand two bytes a character: 漢 is 34 41, while A
    // is 00 41 for type 0 but the full-width 23 41 for type 2. Mode -5 passes bytes through until
    // an escape changes the mode: after ESC K the A is framed as in mode 1.
    const Golden cases[] = {
        {"ANK in mode 1, FM", 0, 1, "A", "1B 4B 1C 41 00 41 1B 45"},
        {"kanji in mode 0, PC-PR", 1, 0, kan, "1B 4B 1C 44 34 41 1B 45"},
        {"enlarged kanji, FM", 0, 30, kan, "1B 4B 1C 41 1B 03 34 41 1B 45"},
        {"mode 2 and 9 styles", 0, 2, "a", "1B 4B 1C 43 00 61 1B 45"},
        {"lone lead byte, FM", 0, 1, "\x88", "1B 4B 1C 41 00 20 1B 45"},
        {"raw keeps bytes, adds ESC E", 0, -5, "\x1bQ\x1bT13 ", "1B 51 1B 54 31 33 20 1B 45"},
        {"FM ESC K returns to mode 1", 0, -5, "\x1bKA", "1B 4B 1B 4B 1C 41 00 41 1B 45"},
        {"FM ESC e takes two bytes", 0, 1,
         "\x1b"
         "e12A",
         "1B 65 31 32 1B 4B 1C 41 00 41 1B 45"},
        {"FM unknown ESC switches to raw", 0, 1, "\x1b]AB", "1B 5D 41 42 1B 45"},
        {"FM trailing ESC sent alone", 0, 1, "\x1b", "1B 1B 45"},
        {"ANK in mode 1, ESC/P", 2, 1, "A", "1C 26 1C 0F 1C 54 00 02 23 41 1C 12 1C 2E 1B 4D"},
        {"mode 9 has no spacing, ESC/P", 2, 9, "A", "1C 26 1C 0F 23 41 1C 12 1C 2E 1B 4D"},
        {"kanji in mode 1, ESC/P", 2, 1, kan, "1C 26 1C 53 00 02 34 41 1C 2E 1B 4D"},
        {"enlarged kanji, ESC/P", 2, 20, kan, "1C 26 1C 53 02 03 34 41 1C 2E 1B 4D"},
        {"blank and katakana, ESC/P", 2, 1, " \xB1",
         "1C 26 1C 0F 1C 54 00 02 21 21 1C 12 1C 2E 1B 4D "
         "1C 26 1C 0F 1C 54 00 02 25 22 1C 12 1C 2E 1B 4D"},
        {"raw adds nothing, ESC/P", 2, -5, "\x1bQ\x1bT13 ", "1B 51 1B 54 31 33 20"},
        {"ESC W digit stays in mode", 2, 1, "\x1bW1", "1B 57 01"},
        {"ESC 3 parameter 0 carried", 2, 1, bytes({0x1B, '3', 0x00, 'A'}),
         "1B 33 00 1C 26 1C 0F 1C 54 00 02 23 41 1C 12 1C 2E 1B 4D"},
        {"non-digit parameter becomes 0", 2, 1, bytes({0x1B, 'U', 0x01}), "1B 55 00"},
        {"ESC g is raw from there", 2, 1, "\x1bgAB", "1B 67 41 42"},
        {"FS . is raw from there", 2, 1, "\x1c.A", "1C 2E 41"},
        {"FS W takes a digit", 2, 1, "\x1cW1", "1C 57 01"},
        {"missing parameter not sent", 2, 1,
         "\x1b"
         "3",
         "1B 33"},
        {"trailing FS sent alone", 2, 1, "\x1c", "1C"},
    };
    for (const Golden& g : cases) {
        EXPECT_EQ(hex(printer_text_bytes(g.type, g.mode, g.text)), g.expected) << g.what;
    }
}

TEST(PrinterFamilies, TypesZeroAndOneAgree) {
    // The last text is the four bytes 1B 33 00 78; its length is given so that the zero and the x
    // behind it are kept.
    const std::string texts[] = {"A", sjis(u8"ログ リスト 7MHz"), "\x1bQ\x1bT13 ",
                                 std::string("\x1b"
                                             "3\0x",
                                             4)};
    for (int mode : {-5, 0, 1, 2, 9, 10, 80}) {
        for (const std::string& t : texts) {
            EXPECT_EQ(printer_text_bytes(0, mode, t), printer_text_bytes(1, mode, t)) << mode;
        }
        EXPECT_EQ(printer_rule_bytes(0, 78), printer_rule_bytes(1, 78));
    }
}

TEST(PrinterFamilies, RulesAndSingleBytesReachThePort) {
    MemoryPrinterPort port;
    Printer escp{port, PRINTER_ESCP};
    printer_rule(escp, 3);
    printer_byte(escp, 0x0C);
    // A rule is a two-byte lead-in and one E0 for each cell, so three cells give 1B 4D E0 E0 E0;
    // the single 0C follows without any framing.
    EXPECT_EQ(hex(port.data), "1B 4D E0 E0 E0 0C");
    port.data.clear();
    Printer fm{port, PRINTER_FM};
    printer_rule(fm, 2);
    printer_write_text(fm, 1, "");
    // The empty text still sends its closing 1B 45, which is why that pair appears again after the
    // two E0 bytes.
    EXPECT_EQ(hex(port.data), "1B 45 E0 E0 1B 45");
}

// A printer that comes on after a number of status queries; it notes row 25 meanwhile.
class LatePort final : public PrinterPort {
public:
    explicit LatePort(int queries) : left_(queries) {}
    bool ready() override {
        // The row is read before the answer is given, so row25 ends up holding the screen as it
        // was at the last query, before the waiting function can clear its message.
        if (Console::exists()) row25 = testing::cells_to_utf8(console().screen(), 25, 1, 80);
        // With 3 the first three queries answer no and the fourth yes, since the count is compared
        // before it is lowered.
        return left_-- <= 0;
    }
    void put(std::string_view) override {}
    std::string row25;

private:
    int left_;
};

TEST(PrinterReadyWait, MessageUntilReadyOrEsc) {
    testing::HeadlessConsole hc;
    {
        LatePort port(3);
        Printer p{port, PRINTER_ESCP};
        hc.push_keys({'x'});  // lost
        EXPECT_EQ(printer_ready_wait(p), 0);
        EXPECT_NE(port.row25.find(reinterpret_cast<const char*>(u8"プリンタの準備ができておりません・ＥＳＣで中断")),
                  std::string::npos);
        EXPECT_EQ(hc.row_text(25), std::u8string(80, u8' '));
        // The x typed during the wait must not reach the caller's next key read.
        EXPECT_EQ(poll_key(), 0);
    }
    {
        // The count is far above the queries made here, so ESC is what ends the wait. The x in
        // front of it must neither end the wait nor hide the ESC.
        LatePort port(1000000);
        Printer p{port, PRINTER_ESCP};
        hc.push_keys({'x', KEY_ESC});
        EXPECT_EQ(printer_ready_wait(p), 1);
        EXPECT_EQ(hc.row_text(25), std::u8string(80, u8' '));
    }
}

}  // namespace
}  // namespace tarnik
