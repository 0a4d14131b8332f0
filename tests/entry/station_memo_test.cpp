#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "entry/entry_state.h"
#include "entry/station_memo.h"
#include "fep/fep.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::as_u8;
using testing::cells_to_utf8;

std::string memo_line(const std::string& text) {
    std::string l = text;
    l.resize(MEMO_LINE_WIDTH, ' ');
    return l;
}

TEST(TakeMemoLine, CallSuffixAndFrequencyFraction) {
    struct Case {
        const char* line;
        const char* freq_before;
        KeyCode result;
        const char* call;
        const char* suffix;
        const char* freq;
    } cases[] = {
        {"JA1ABC/1", "7", KEY_RETURN, "JA1ABC ", "1  ", "7      "},  // no point: FREQ stays
        {"JA1ABC 7.025", "7", KEY_RETURN, "JA1ABC ", "   ", "7.025  "},
        {"JA1ABC 7.025", "7.000", KEY_RETURN, "JA1ABC ", "   ", "7.025  "},
        {"JA1ABC .074", "14.000", KEY_RETURN, "JA1ABC ", "   ", "14.074 "},
        {"JA1ABC/1 7.025", "7", KEY_RETURN, "JA1ABC ", "1  ", "7.025  "},  // the suffix ends at the blank
        {"JA1ABC/QRP", "7", KEY_RETURN, "JA1ABC ", "QRP", "7      "},
        {"ja2xyz/3", "7", KEY_RETURN, "JA2XYZ ", "3  ", "7      "},  // taken in upper case
        {"ABC", "7", KEY_ESC, "   ABC ", "   ", "7      "},          // the operator completes it
    };
    for (const Case& c : cases) {
        EntryForm f;
        f.set(form::CALLSIGN, "JR9ZZZW");  // nothing of an earlier call is left over
        f.set(form::FREQ, c.freq_before);
        std::string line = memo_line(c.line);
        EXPECT_EQ(take_memo_line(line, f), c.result) << c.line;
        EXPECT_EQ(f.text(form::CALLSIGN), c.call) << c.line;
        EXPECT_EQ(f.text(form::IGN), c.suffix) << c.line;
        EXPECT_EQ(f.text(form::FREQ), c.freq) << c.line;
        EXPECT_EQ(line, std::string(MEMO_LINE_WIDTH, ' ')) << c.line;
    }
}

TEST(TakeMemoLine, LineBeginningWithTwoBlanksTakesNothing) {
    EntryForm f;
    f.set(form::CALLSIGN, "JA1ABC");
    std::string line = memo_line("  JA2XYZ 7.025");
    EXPECT_EQ(take_memo_line(line, f), KEY_ESC);
    EXPECT_EQ(f.text(form::CALLSIGN), "JA1ABC ");
    EXPECT_EQ(line, memo_line("  JA2XYZ 7.025"));
}

class MemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        for (std::string& l : memo().lines) l.assign(MEMO_LINE_WIDTH, ' ');
        hc.console.idle_hook = [this] {
            shots.push_back(hc.screen());
            cursors.push_back(hc.console.cursor());
        };
    }
    StationMemo& memo() { return entry_state().memo; }
    // One edit of a memo line: the editor discards the type-ahead when it starts.
    void edit(const char* typed, KeyCode end) {
        hc.push_idle();
        hc.push_text(typed);
        hc.push_key(end);
    }
    std::u8string shot(std::size_t i, int row, int col, int len) const {
        return as_u8(cells_to_utf8(shots.at(i), row, col, len));
    }

    // The input method, switched on when the window opens.
    class Fep final : public FepDevice {
    public:
        std::uint8_t read_state() override { return state; }
        void write_state(std::uint8_t s) override { state = s; }
        std::uint8_t state = 0x51;
    } fep;
    ScopedFepDevice use_fep{fep};
    testing::HeadlessConsole hc;
    std::vector<platform::ScreenCells> shots;
    std::vector<platform::CursorState> cursors;
};

TEST_F(MemoWindowTest, FrameLinesAndReturnTakingALine) {
    memo().lines[0] = memo_line("JA1ABC/1 7.025");
    memo().lines[1] = memo_line("JA2XYZ");
    put_text(1, position_word(8), std::string(80, 'x'));
    entry_state().form.set(form::CALLSIGN, "JH1AAA");
    entry_state().form.set(form::FREQ, "7");
    hc.push_idle();  // the editor's discard of the type-ahead stops here
    hc.push_idle();  // a look at the window during the first edit
    hc.push_key(KEY_ARROW_DOWN);
    edit("", KEY_RETURN);  // on the second line

    EXPECT_EQ(memo_window(), KEY_RETURN);
    ASSERT_FALSE(shots.empty());
    std::u8string top = u8"┌ｺｰﾙｻｲﾝ";
    for (int i = 0; i < 10; ++i) top += u8"─";
    top += u8" メ  モ ";
    for (int i = 0; i < 16; ++i) top += u8"─";
    EXPECT_EQ(shot(0, 1, 19, 42), top + u8"┐");
    EXPECT_EQ(shots[0].at(1, 20).attr, 0xA5);
    EXPECT_EQ(shots[0].at(1, 36).attr, 0x65);
    EXPECT_EQ(shots[0].at(1, 19).attr, 0x65);
    EXPECT_EQ(shot(0, 2, 20, 40), as_u8(memo_line("JA1ABC/1 7.025")));
    EXPECT_EQ(shot(0, 3, 20, 40), as_u8(memo_line("JA2XYZ")));
    EXPECT_EQ(shot(0, 17, 19, 2), u8"└─");
    EXPECT_EQ(shots[0].at(3, 20).attr, 0xC5);
    EXPECT_EQ(shots[0].at(2, 20).attr, 0xE1) << "the line being edited";

    EXPECT_EQ(entry_state().form.text(form::CALLSIGN), "JA2XYZ ");
    EXPECT_EQ(memo().lines[1], std::string(MEMO_LINE_WIDTH, ' '));
    EXPECT_EQ(memo().lines[0], memo_line("JA1ABC/1 7.025"));
    EXPECT_EQ(memo().current, 1) << "kept for the run";
    // The covered area is back with the form's call sign over it; the input method is off.
    EXPECT_EQ(hc.text_at(8, 1, 12), u8"xxxJA2XYZ xx");
    EXPECT_EQ(hc.text_at(2, 19, 10), u8"          ");
    EXPECT_FALSE(fep_state_is_on(fep.state));
}

TEST_F(MemoWindowTest, LinesWrapAndBackspaceGoesToTheEndOfThePreviousLine) {
    edit("", KEY_ARROW_UP);       // from the first line to the fifteenth
    edit("JA5", KEY_ARROW_DOWN);  // typed on the fifteenth, then round to the first
    edit("", KEY_BS);             // BS at the start: back to the fifteenth
    hc.push_idle();               // a look at the cursor there
    edit("", KEY_F5);             // F5 ends the window

    EXPECT_EQ(memo_window(), KEY_F5);
    EXPECT_EQ(memo().lines[14], memo_line("JA5"));
    EXPECT_EQ(memo().current, 14);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_EQ(cursors[0].row, 16);
    EXPECT_EQ(cursors[0].col, 59) << "on the last position of the line";
    EXPECT_EQ(entry_state().form.text(form::CALLSIGN), "       ") << "nothing taken";
}

TEST_F(MemoWindowTest, SuffixOnlyLineGoesBackToTheCallSignEdit) {
    edit("ABC", KEY_RETURN);
    EXPECT_EQ(memo_window(), KEY_ESC);
    EXPECT_EQ(entry_state().form.text(form::CALLSIGN), "   ABC ");
    EXPECT_EQ(hc.text_at(8, 4, 7), u8"   ABC ");
    // Return on a blank line is ESC too, and takes nothing.
    edit("", KEY_RETURN);
    EXPECT_EQ(memo_window(), KEY_ESC);
    EXPECT_EQ(entry_state().form.text(form::CALLSIGN), "   ABC ");
}

}  // namespace
}  // namespace tarnik
