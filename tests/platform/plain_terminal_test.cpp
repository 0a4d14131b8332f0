// The plain terminal's pieces: the one Shift-JIS to UTF-8 path with its control filter
// (checked against iconv's CP932 tables), the name filter, raw input and ignored signals.
#include "platform/plain_terminal.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <signal.h>

#include <string>

#include "support/pty.h"

namespace tarnik::platform {
namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// iconv's UTF-8 of one Shift-JIS character; empty when it has none.
std::string iconv_utf8(const std::string& sjis) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = sjis;
    char out[16];
    char* in_p = in.data();
    char* out_p = out;
    std::size_t in_left = in.size(), out_left = sizeof out;
    const bool ok = ::iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
    ::iconv_close(cd);
    return ok ? std::string(out, static_cast<std::size_t>(out_p - out)) : std::string();
}

TEST(TerminalUtf8, ControlBytesNeverReachTheTerminal) {
    EXPECT_EQ(terminal_utf8("a\x1b[2Jb\x07\x9b\r\n"), "a[2Jb\a?\r\n");
    EXPECT_EQ(terminal_utf8("\t\x7f\x01x"), "\tx");
    EXPECT_EQ(terminal_utf8("\x82\xa0"), s8(u8"あ"));
    EXPECT_EQ(terminal_utf8("\x82"), "?");      // a lone lead byte
    EXPECT_EQ(terminal_utf8("\x82\x1b"), "?");  // a lead byte before a control byte
    EXPECT_EQ(terminal_utf8("\x80\xa0\xfd"), "???");
}

// Every character the system's texts can hold converts as CP932 has it.
TEST(TerminalUtf8, AgreesWithIconvOnEveryCharacterItConverts) {
    if (iconv_utf8("A").empty()) GTEST_SKIP() << "no CP932 converter";
    int converted = 0;
    for (int b = 0x20; b <= 0xDF; ++b) {
        if (b == 0x7F || (b >= 0x80 && b <= 0xA0)) continue;
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(terminal_utf8(one), iconv_utf8(one)) << std::hex << b;
    }
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string ours = terminal_utf8(pair);
            const std::string theirs = iconv_utf8(pair);
            // No glyph of ours (shown as "?"), or a PC-98 line-drawing character CP932 lacks.
            if (ours.find('?') != std::string::npos || theirs.empty()) continue;
            EXPECT_EQ(ours, theirs) << std::hex << lead << " " << trail;
            ++converted;
        }
    }
    EXPECT_GT(converted, 6800);  // JIS X 0208 with the NEC row
}

TEST(TerminalSafeName, ControlCharactersShowAsQuestionMarks) {
    EXPECT_EQ(terminal_safe_name("LOG\x1b[2J.DBS"), "LOG?[2J.DBS");
    EXPECT_EQ(terminal_safe_name("A\xc2\x9b"
                                 "2J"),
              "A?2J");  // a C1 control in UTF-8
    EXPECT_EQ(terminal_safe_name("a\x7f\tb"), "a??b");
    EXPECT_EQ(terminal_safe_name(s8(u8"ログ.DBS")), s8(u8"ログ.DBS"));
}

TEST(RawInput, KeysWithoutEchoForItsLifeThenTheTerminalAsItWas) {
    testing::Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    {
        RawInput raw(pty.slave(), 1);
        ASSERT_TRUE(raw.active());
        termios now{};
        ::tcgetattr(pty.slave(), &now);
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(now.c_cc[VMIN], 1);
    }
    termios after{};
    ::tcgetattr(pty.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);

    RawInput none(-1, 0);  // no terminal: nothing changes
    EXPECT_FALSE(none.active());
}

TEST(IgnoredSignals, IgnoresForItsLifeAndPutsTheHandlersBack) {
    struct sigaction before {};
    ::sigaction(SIGQUIT, nullptr, &before);
    {
        IgnoredSignals ignored{SIGINT, SIGQUIT};
        struct sigaction now {};
        ::sigaction(SIGQUIT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ::sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    ::sigaction(SIGQUIT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace tarnik::platform
