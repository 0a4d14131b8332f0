#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnik::platform;
namespace kc = tarnik::platform::keycode;

namespace {

struct Key {
    std::uint8_t code;
    bool shift;
    bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Key& k) {
    return os << "0x" << std::hex << int(k.code) << (k.shift ? "+shift" : "");
}

std::vector<Key> drain(KeyDecoder& d) {
    std::vector<Key> out;
    while (auto k = d.next()) out.push_back({k->code, k->shift});
    return out;
}

// Everything the bytes decode to, with the ESC wait run out at the end.
std::vector<Key> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes);
    d.expire();
    return drain(d);
}

}  // namespace

TEST(KeyDecoder, EveryMappedKey) {
    struct Case {
        const char* name;
        std::string bytes;
        Key key;
    } cases[] = {
        // f･1-f･10: SS3 forms (xterm), VT220 forms, the Linux console's F1-F5.
        {"F1", "\x1bOP", {0x17, false}},
        {"F2", "\x1bOQ", {0x1A, false}},
        {"F3", "\x1bOR", {0x0A, false}},
        {"F4", "\x1bOS", {0x0B, false}},
        {"F5", "\x1b[15~", {0x1F, false}},
        {"F6", "\x1b[17~", {0x0F, false}},
        {"F7", "\x1b[18~", {0x14, false}},
        {"F8", "\x1b[19~", {0x15, false}},
        {"F9", "\x1b[20~", {0x19, false}},
        {"F10", "\x1b[21~", {0x1E, false}},
        {"F1 vt220", "\x1b[11~", {0x17, false}},
        {"F4 vt220", "\x1b[14~", {0x0B, false}},
        {"F1 linux", "\x1b[[A", {0x17, false}},
        {"F5 linux", "\x1b[[E", {0x1F, false}},
        // SHIFT+f･k: xterm modifier forms, and F11-F20 of the Linux console and rxvt.
        {"S-F1", "\x1b[1;2P", {0x17, true}},
        {"S-F4", "\x1b[1;2S", {0x0B, true}},
        {"S-F5", "\x1b[15;2~", {0x1F, true}},
        {"S-F10", "\x1b[21;2~", {0x1E, true}},
        {"S-F1 old", "\x1bO2P", {0x17, true}},
        {"S-F1 linux", "\x1b[23~", {0x17, true}},
        {"S-F2 linux", "\x1b[24~", {0x1A, true}},
        {"S-F3 linux", "\x1b[25~", {0x0A, true}},
        {"S-F5 linux", "\x1b[28~", {0x1F, true}},
        {"S-F6 linux", "\x1b[29~", {0x0F, true}},
        {"S-F10 linux", "\x1b[34~", {0x1E, true}},
        {"S-F10 rxvt", "\x1b[34$", {0x1E, true}},
        // Alt+digit for terminals that keep F1 or F10.
        {"Alt-1",
         "\x1b"
         "1",
         {0x17, false}},
        {"Alt-0",
         "\x1b"
         "0",
         {0x1E, false}},
        {"Alt-5",
         "\x1b"
         "5",
         {0x1F, false}},
        // Editing keys.
        {"PageUp", "\x1b[5~", {kc::ROLL_UP, false}},
        {"PageDown", "\x1b[6~", {kc::ROLL_DOWN, false}},
        {"Home", "\x1b[H", {kc::HOME_CLR, false}},
        {"Home ss3", "\x1bOH", {kc::HOME_CLR, false}},
        {"Home vt", "\x1b[1~", {kc::HOME_CLR, false}},
        {"Home rxvt", "\x1b[7~", {kc::HOME_CLR, false}},
        {"End", "\x1b[F", {kc::HELP, false}},
        {"End vt", "\x1b[4~", {kc::HELP, false}},
        {"End rxvt", "\x1b[8~", {kc::HELP, false}},
        {"Insert", "\x1b[2~", {kc::INS, false}},
        {"Delete", "\x1b[3~", {kc::DEL, false}},
        {"Up", "\x1b[A", {kc::UP, false}},
        {"Down", "\x1b[B", {kc::DOWN, false}},
        {"Right", "\x1b[C", {kc::RIGHT, false}},
        {"Left", "\x1b[D", {kc::LEFT, false}},
        {"Up app", "\x1bOA", {kc::UP, false}},
        {"Left app", "\x1bOD", {kc::LEFT, false}},
        // Shifted editing keys, and Ctrl/Alt standing in where the terminal keeps Shift.
        {"S-Up", "\x1b[1;2A", {kc::UP, true}},
        {"S-Down", "\x1b[1;2B", {kc::DOWN, true}},
        {"S-Home", "\x1b[1;2H", {kc::HOME_CLR, true}},
        {"S-Insert", "\x1b[2;2~", {kc::INS, true}},
        {"C-Insert", "\x1b[2;5~", {kc::INS, true}},
        {"A-PageUp", "\x1b[5;3~", {kc::ROLL_UP, true}},
        {"S-Down rxvt", "\x1b[b", {kc::DOWN, true}},
        {"S-Home rxvt", "\x1b[7$", {kc::HOME_CLR, true}},
        {"Alt+Down", "\x1b\x1b[B", {kc::DOWN, true}},
        {"S-Tab", "\x1b[Z", {kc::TAB, true}},
        // Plain bytes.
        {"Backspace DEL", "\x7f", {kc::BS, false}},
        {"Backspace BS", "\x08", {kc::BS, false}},
        {"Enter", "\r", {kc::RETURN, false}},
        {"Tab", "\t", {kc::TAB, false}},
        {"Esc", "\x1b", {kc::ESC, false}},
        {"CTRL+S", "\x13", {0x13, false}},
        {"CTRL+Q", "\x11", {0x11, false}},
        {"CTRL+C", "\x03", {0x03, false}},
        {"CTRL+Z", "\x1a", {0x1A, false}},
        {"CTRL+J", "\n", {0x0A, false}},
        {"CTRL+]", "\x1d", {0x1D, false}},
        {"CTRL+^", "\x1e", {0x1E, false}},
        {"CTRL+_", "\x1f", {0x1F, false}},
        {"letter", "q", {'q', false}},
        {"digit", "7", {'7', false}},
        // Shift+Esc stand-ins.
        {"Alt-Esc", "\x1b\x1b", {kc::ESC, true}},
        {"S-Esc xterm", "\x1b[27;2;27~", {kc::ESC, true}},
        {"S-Esc kitty", "\x1b[27;2u", {kc::ESC, true}},
        // The keypad in application mode.
        {"KP Enter", "\x1bOM", {kc::RETURN, false}},
        {"KP 7", "\x1bOw", {'7', false}},
    };
    for (const auto& c : cases) {
        auto got = decode(c.bytes);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], c.key) << c.name;
    }
}

TEST(KeyDecoder, EscWaitsOnlyForTheRestOfASequence) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_TRUE(d.waiting());
    EXPECT_FALSE(d.next());
    d.expire();
    EXPECT_EQ(drain(d), (std::vector<Key>{{kc::ESC, false}}));

    // A sequence that arrives in pieces is still one key.
    d.feed("\x1b");
    d.feed("[");
    d.feed("1");
    d.feed(";2");
    EXPECT_TRUE(d.waiting());
    d.feed("P");
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(drain(d), (std::vector<Key>{{0x17, true}}));

    // ESC followed by a control byte or a non-sequence byte: the ESC key at once, then the rest.
    EXPECT_EQ(decode("\x1b\r"), (std::vector<Key>{{kc::ESC, false}, {kc::RETURN, false}}));
}

TEST(KeyDecoder, AltWithACharacterIsThatCharacterWithShift) {
    EXPECT_EQ(decode("\x1b"
                     "x"),
              (std::vector<Key>{{'x', true}}));
    EXPECT_EQ(decode("\x1b"
                     "Q"),
              (std::vector<Key>{{'Q', true}}));
    EXPECT_EQ(decode("\x1b "), (std::vector<Key>{{' ', true}}));
    // A capital letter typed alone carries no SHIFT.
    EXPECT_EQ(decode("Q"), (std::vector<Key>{{'Q', false}}));
}

TEST(KeyDecoder, CursorPositionReportsAreNoKeys) {
    KeyDecoder d;
    d.feed("a\x1b[25;3Rb");
    EXPECT_EQ(drain(d), (std::vector<Key>{{'a', false}, {'b', false}}));
    EXPECT_EQ(d.take_position_column(), 3);
    EXPECT_FALSE(d.take_position_column());
    // Row 1 is F3 with a modifier, never a report; a report cut in two still comes whole.
    d.feed("\x1b[1;2R\x1b[24;");
    EXPECT_EQ(drain(d), (std::vector<Key>{{kc::F[2], true}}));
    d.feed("2R");
    EXPECT_TRUE(drain(d).empty());
    EXPECT_EQ(d.take_position_column(), 2);
}

TEST(KeyDecoder, UnknownOrBrokenSequencesAreDroppedWhole) {
    EXPECT_TRUE(decode("\x1b[99~").empty());
    EXPECT_TRUE(decode("\x1b[?1;2c").empty());     // a device report
    EXPECT_TRUE(decode("\x1b[<0;10;5M").empty());  // a mouse report
    EXPECT_TRUE(decode("\x1b[").empty());          // cut off
    EXPECT_TRUE(decode("\x1b[1;2").empty());
    EXPECT_EQ(decode("\x1b[12"
                     "\x03"),
              (std::vector<Key>{{0x03, false}}));  // junk inside
    EXPECT_EQ(decode(std::string("\x1b[") + std::string(40, '1') + "~a"), (std::vector<Key>{{'a', false}}));
    EXPECT_TRUE(decode(std::string(1, '\0')).empty());
}

TEST(KeyDecoder, Utf8TextArrivesAsShiftJisBytes) {
    // "aｱ漢": ASCII, a half-width katakana as one byte, a kanji as lead then trail.
    EXPECT_EQ(decode(reinterpret_cast<const char*>(u8"aｱ漢")),
              (std::vector<Key>{{'a', false}, {0xB1, false}, {0x8A, false}, {0xBF, false}}));

    // A character split over two reads.
    KeyDecoder d;
    std::string kan = reinterpret_cast<const char*>(u8"漢");
    d.feed(kan.substr(0, 1));
    EXPECT_TRUE(d.waiting());
    d.feed(kan.substr(1));
    EXPECT_EQ(drain(d), (std::vector<Key>{{0x8A, false}, {0xBF, false}}));

    // Characters without a Shift-JIS form and broken UTF-8 give no key; the former are counted
    // (the backend beeps).
    KeyDecoder e;
    e.feed(reinterpret_cast<const char*>(u8"😀é"));
    e.feed("\xE6\x41");      // broken: a lead byte then ASCII
    e.feed("\xC0\x80");      // not a character
    e.feed("\xE0\x80\x80");  // overlong
    EXPECT_EQ(drain(e), (std::vector<Key>{{'A', false}}));
    EXPECT_EQ(e.take_rejected(), 3);
    EXPECT_EQ(e.take_rejected(), 0);
    e.feed("\xE6\xBC");  // cut off at the end of input
    e.expire();
    EXPECT_TRUE(drain(e).empty());
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
    KeyDecoder d;
    d.add_sequence("\x1b[OZ", {0x17, false});  // an odd terminal's F1
    d.add_sequence("", {0x01, false});         // ignored
    d.feed("\x1b[O");
    EXPECT_TRUE(d.waiting());
    d.feed("Z\x1b[A");
    EXPECT_EQ(drain(d), (std::vector<Key>{{0x17, false}, {kc::UP, false}}));
}
