#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "app/app_state.h"
#include "app/exit_path.h"
#include "app/main_loop.h"
#include "app/start_up.h"
#include "app/top_clock.h"
#include "console/charset.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "fep/fep.h"
#include "platform/terminal_signals.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;

namespace {

// Screen texts as plain strings, so that a failing comparison prints readably.
std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }
// The cast leaves the UTF-8 bytes as they are; the text must end in a zero byte, because the
// string's length is taken from it.
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// An input method that only remembers its state byte.
class RecordingFep final : public FepDevice {
public:
    explicit RecordingFep(std::uint8_t s) : state(s) {}
    std::uint8_t read_state() override { return state; }
    void write_state(std::uint8_t s) override { state = s; }
    std::uint8_t state;
};

// A state with the full dispatch table (AppState holds the open files and is not copied).
struct TestState : AppState {
    TestState() {
        dispatch = default_dispatch_table();
        paths.qso_table = "/tmp/TARNIK.DBS";
    }
};

// Runs the menu until the key script is spent and the menu is left waiting (the screen then
// shows what the menu shows at that moment).
void run_menu_until_waiting() { EXPECT_THROW(main_menu(), platform::KeyScriptExhausted); }

// Puts the second byte under the lead byte 0x86 and converts the Shift JIS code to JIS, the form
// held in the cells. ruled(0xB1), for example, converts 0x86B1.
std::uint16_t ruled(std::uint8_t second) { return sjis_to_jis_any(static_cast<std::uint16_t>(0x8600 | second)); }

}  // namespace

TEST(MainScreen, DrawsTitleBannerRecordFormMenuFrameDatesAndKeyLine) {
    HeadlessConsole hc;
    TestState s;
    s.my_call = "JA1ZZZ";
    s.last_update = {124, 3, 9};
    draw_main_screen(s);

    EXPECT_EQ(s8(hc.text_at(1, 1, 57)), s8(u8" Kolvo TARNIK Version 3.41i  JA1ZZZ") + std::string(22, ' '));
    EXPECT_EQ(hc.attr_at(1, 1), 0xE5);
    EXPECT_EQ(hc.attr_at(1, 80), 0xE5);

    // Row 4: the form's " No" label over the left of the banner.
    EXPECT_EQ(s8(hc.text_at(4, 1, 17)), s8(u8" No              "));
    EXPECT_EQ(hc.attr_at(4, 1), 0xA1);
    EXPECT_EQ(s8(hc.text_at(4, 18, 4)), s8(u8"    "));
    EXPECT_EQ(hc.attr_at(4, 18), 0x81);
    EXPECT_EQ(s8(hc.text_at(4, 22, 36)), s8(u8"《   Ｋｏｌｖｏ    ＴＡＲＮＩＫ   》"));
    EXPECT_EQ(hc.attr_at(4, 80), 0x81);

    // The record form's frame: two-cell ruled lines in 0xA1, labels, status line with 0 QSOs.
    EXPECT_EQ(hc.cell(5, 1).code, ruled(0xB1));  // ┏
    EXPECT_EQ(hc.cell(5, 1).kind, platform::CellKind::WideLeft);
    EXPECT_EQ(hc.cell(5, 2).kind, platform::CellKind::WideRight);
    EXPECT_EQ(hc.cell(5, 15).code, ruled(0xD1));   // ┯
    EXPECT_EQ(hc.cell(5, 79).code, ruled(0xB5));   // ┓
    EXPECT_EQ(hc.cell(7, 25).code, ruled(0xCE));   // ┬
    EXPECT_EQ(hc.cell(9, 29).code, ruled(0xD1));   // ┯
    EXPECT_EQ(hc.cell(11, 41).code, ruled(0xD6));  // ┴
    EXPECT_EQ(hc.cell(14, 71).code, ruled(0xD9));  // ┷
    EXPECT_EQ(hc.cell(14, 79).code, ruled(0xBD));  // ┛
    EXPECT_EQ(hc.attr_at(8, 1), 0xA1);
    EXPECT_EQ(s8(hc.text_at(6, 3, 12)), s8(u8" CALLSIGN   "));
    EXPECT_EQ(s8(hc.text_at(6, 65, 14)), s8(u8" CODE    G･L  "));
    EXPECT_EQ(s8(hc.text_at(8, 11, 1)), s8(u8"/"));
    EXPECT_EQ(s8(hc.text_at(8, 19, 4)), s8(u8"-  -"));
    EXPECT_EQ(s8(hc.text_at(8, 29, 1)), s8(u8":"));
    EXPECT_EQ(s8(hc.text_at(8, 54, 3)), s8(u8"MHz"));
    EXPECT_EQ(s8(hc.text_at(10, 31, 10)), s8(u8" ＱＴＨ =>"));
    EXPECT_EQ(s8(hc.text_at(13, 3, 12)), s8(u8"REMARKS２ =>"));
    EXPECT_EQ(s8(hc.text_at(13, 73, 6)), s8(u8"RCV . "));
    EXPECT_NE(s8(hc.row_text(15)).find(s8(u8"レコード件数 0件            ディスク容量 ")), std::string::npos);
    EXPECT_EQ(hc.attr_at(15, 40), 0xC1);

    // The menu frame (second line set) from (2,16) to (79,24).
    EXPECT_EQ(s8(hc.text_at(16, 2, 1)), s8(u8"┏"));
    EXPECT_EQ(s8(hc.text_at(24, 79, 1)), s8(u8"┛"));
    EXPECT_EQ(s8(hc.text_at(20, 2, 1)), s8(u8"┃"));

    EXPECT_EQ(s8(hc.text_at(23, 5, 25)), s8(u8"ログ最終更新日･･ 24-03-09"));
    EXPECT_EQ(s8(hc.text_at(23, 45, 21)), s8(u8"2024年 5月 6日 （月）"));
    EXPECT_EQ(hc.attr_at(23, 45), 0x81);

    EXPECT_EQ(s8(hc.text_at(25, 51, 9)), s8(u8" f･9 DOS "));
    EXPECT_EQ(s8(hc.text_at(25, 61, 10)), s8(u8" f･10終了 "));
    EXPECT_EQ(hc.attr_at(25, 61), 0x65);
    EXPECT_EQ(s8(hc.text_at(25, 24, 8)), s8(u8"        "));  // f･6 only with set W loaded
}

TEST(MainScreen, KeyLineShowsLoadedReferenceSetsAndEmsUse) {
    HeadlessConsole hc;
    TestState s;
    s.options.reference_flags = REFERENCE_V | REFERENCE_W;
    s.ems_pages = 4;
    draw_function_key_line(s);
    EXPECT_EQ(s8(hc.text_at(25, 3, 18)), s8(u8"EMSﾒﾓﾘ 64Kﾊﾞｲﾄ使用"));
    EXPECT_EQ(hc.attr_at(25, 3), 0x61);
    EXPECT_EQ(s8(hc.text_at(25, 24, 8)), s8(u8" f･6 -W "));
    EXPECT_EQ(s8(hc.text_at(25, 33, 8)), s8(u8" f･7 -V "));
}

TEST(MainMenu, CursorRules) {
    // The 18 items lie in three columns of six: 0-5, 6-11 and 12-17. Right adds 6, and from the
    // last column it goes to the first column one row lower, so 12 gives 1 and 17 wraps to 0. Left
    // does the reverse. Up and down step by one and wrap between 0 and 17.
    struct Case {
        int from;
        KeyCode key;
        int to;
    } cases[] = {
        {5, KEY_ARROW_RIGHT, 11}, {17, KEY_ARROW_RIGHT, 0}, {12, KEY_ARROW_RIGHT, 1}, {0, KEY_SPACE, 6},
        {0, KEY_ARROW_LEFT, 17},  {1, KEY_ARROW_LEFT, 12},  {11, KEY_BS, 5},          {0, KEY_ARROW_UP, 17},
        {17, KEY_ARROW_DOWN, 0},  {3, KEY_ARROW_UP, 2},     {3, KEY_ARROW_DOWN, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_cursor_move(c.from, c.key), std::optional<int>(c.to)) << "from " << c.from << " key " << c.key;
    }
    // Keys that do not move the cursor give an empty optional, which lets the caller tell them
    // from a move to item 0.
    EXPECT_FALSE(menu_cursor_move(0, KEY_RETURN));
    EXPECT_FALSE(menu_cursor_move(0, 'A'));
}

TEST(MainMenu, HighlightsTheCurrentItemAndTicksTheClockWhileWaiting) {
    HeadlessConsole hc;
    TestState s;
    draw_main_screen(s);
    type(hc, {KEY_ARROW_RIGHT, KEY_ARROW_DOWN});  // A -> H -> E
    run_menu_until_waiting();
    EXPECT_EQ(s8(hc.text_at(18, 30, 20)), s8(u8"E･ ｴﾘｱ別交信件数表示"));
    EXPECT_EQ(hc.attr_at(18, 30), 0xC5);
    EXPECT_EQ(hc.attr_at(17, 30), 0xE1);
    EXPECT_EQ(hc.attr_at(17, 5), 0xE1);
    EXPECT_EQ(s8(hc.text_at(17, 57, 15)), s8(u8"T･ データの結合"));
    // The menu polled for a minute of script time: the clock moved on.
    EXPECT_EQ(hc.attr_at(23, 68), 0x81);
    EXPECT_EQ(s8(hc.text_at(23, 68, 3)), s8(u8"12:"));
    EXPECT_NE(s8(hc.text_at(23, 68, 8)), s8(u8"12:00:00"));
}

TEST(MainMenu, ReturnChoosesTheCurrentItemAndKeysChooseDirectly) {
    // The cursor starts on index 0. Two steps right go over 6 to 12, which is T; three steps down
    // reach 3, which is J.
    struct Case {
        std::string keys;
        int code;
    } cases[] = {
        {"\x04\x04\r", 'T'},      // → → Return
        {"\x18\x18\x18\r", 'J'},  // ↓ ↓ ↓ Return
        {"\x17", 'A'},
        {"\x1a", 'C'},
        {"\x0a", 'F'},
        {"\x0b", 'J'},
        {"\x1f", 'N'},
        {"h", 'H'},
        {"ｸ", 'H'},  // the katakana on the H key top
        {"z", 'Z'},
        {"\x03", KEY_ROLL_DOWN},  // control codes pass through
        {"\x0f", KEY_F6},
        {"\x1b"
         "n"
         "\r",
         'A'},  // quit declined: back on item A
    };
    for (const Case& c : cases) {
        // A new console for each case keeps unread keys and screen contents from reaching the next
        // one.
        HeadlessConsole hc;
        type_text(hc, c.keys);
        EXPECT_EQ(main_menu(), c.code) << c.keys;
    }
}

TEST(MainMenu, QuitPromptAnswers) {
    // Yes can be y, Y, Return or the half-width kana on the Y key. The prompt opens on 0x1e as
    // well as on Escape, and the last case shows that it does so after the cursor has left item A.
    for (const char* keys : {"\x1b"
                             "y",
                             "\x1b"
                             "Y",
                             "\x1b"
                             "ﾝ",
                             "\x1b\r",
                             "\x1e"
                             "y",
                             "\x04\x1b"
                             "y"}) {
        HeadlessConsole hc;
        type_text(hc, keys);
        EXPECT_EQ(main_menu(), MENU_QUIT) << keys;
    }
}

TEST(MainMenu, QuitBoxIsDrawnAndErasedWhenDeclined) {
    HeadlessConsole hc;
    TestState s;
    draw_main_screen(s);
    type(hc, {KEY_ESC});
    run_menu_until_waiting();
    EXPECT_EQ(s8(hc.text_at(19, 30, 1)), s8(u8"┌"));
    EXPECT_EQ(s8(hc.text_at(21, 52, 1)), s8(u8"┘"));
    EXPECT_EQ(hc.attr_at(19, 30), 0x45);
    EXPECT_EQ(s8(hc.text_at(20, 31, 21)), s8(u8" 終了しますか？  y/n "));
    EXPECT_EQ(hc.attr_at(20, 31), 0xE1);
    EXPECT_GE(hc.bells(), 1);

    HeadlessConsole again;
    draw_main_screen(s);
    type(again, {KEY_ARROW_DOWN, KEY_F10, 'n'});
    run_menu_until_waiting();
    // The box is gone, the labels under it are back and the cursor is on item A.
    EXPECT_EQ(s8(again.text_at(20, 30, 19)), s8(u8"Q･ ＱＳＬカード発行"));
    EXPECT_EQ(s8(again.text_at(20, 52, 3)), s8(u8"   "));
    EXPECT_EQ(again.attr_at(17, 5), 0xC5);
    EXPECT_EQ(again.attr_at(18, 5), 0xE1);
}

TEST(MainLoop, RunsTheChosenScreenThenStopsTheClockSwitchesTheInputMethodOffAndRedraws) {
    HeadlessConsole hc;
    RecordingFep fep(0);
    ScopedFepDevice use_fep(fep);
    fep_start(false);
    TestState s;
    int runs = 0;
    bool clock_was_running = false;
    s.dispatch['A'] = [&](AppState&) {
        ++runs;
        clock_was_running = clock_running();
        // The top line was cleared for the clock.
        EXPECT_EQ(s8(hc.text_at(1, 56, 25)), std::string(25, ' '));
        EXPECT_EQ(hc.attr_at(1, 56), 0xE5);
        EXPECT_EQ(hc.attr_at(1, 72), 0x85);
        EXPECT_EQ(s8(hc.text_at(25, 51, 9)), std::string(9, ' '));  // row 25 cleared
        // While the screen waits for a key the clock runs on row 1, characters only.
        EXPECT_EQ(read_key(), 'x');
        EXPECT_EQ(s8(hc.text_at(1, 72, 6)), "12:00:");
        EXPECT_EQ(hc.attr_at(1, 72), 0x85);
        fep_on();
        clear_screen();
    };
    s.dispatch['H'] = [&](AppState&) { EXPECT_FALSE(clock_running()); };
    type(hc, {KEY_F1, 'x', 'h', KEY_ESC, 'y'});
    LoopEnd end = main_loop(s);
    EXPECT_EQ(end.kind, LoopEnd::Quit);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(clock_was_running);
    EXPECT_FALSE(clock_running());
    EXPECT_EQ(fep.state & 0x84, 0x04);  // switched off after the screen
    EXPECT_EQ(s8(hc.text_at(1, 1, 22)), s8(u8" Kolvo TARNIK Version "));
}

TEST(MainLoop, UnbuiltScreensAndUnknownCodesComeBackToTheMenu) {
    HeadlessConsole hc;
    TestState s;
    // A letter whose screen is not there (W here), f･6 with no set W, Z no menu code at all.
    s.dispatch['W'] = nullptr;
    type(hc, {'w', KEY_F6, 'z', KEY_ESC, 'y'});
    EXPECT_EQ(main_loop(s).kind, LoopEnd::Quit);
    EXPECT_FALSE(clock_running());
}

TEST(MainLoop, AMenuLetterWithoutItsScreenSaysSoOnRow25UntilTheNextChoice) {
    HeadlessConsole hc;
    TestState s;
    s.dispatch['C'] = nullptr;  // a letter whose screen is not there
    type(hc, {'c'});
    EXPECT_THROW(main_loop(s), platform::KeyScriptExhausted);
    EXPECT_EQ(s8(hc.text_at(25, 3, 39)), s8(u8" C･ この機能はまだ組み込まれていません "));

    // An unknown code afterwards puts the key line back in its place.
    HeadlessConsole again;
    TestState t;
    t.dispatch['C'] = nullptr;
    type(again, {'c', 'z'});
    EXPECT_THROW(main_loop(t), platform::KeyScriptExhausted);
    EXPECT_EQ(s8(again.text_at(25, 3, 10)), std::string(10, ' '));
    EXPECT_EQ(s8(again.text_at(25, 61, 10)), s8(u8" f･10終了 "));
}

TEST(MainLoop, UnknownCodeRedrawsOnlyTheKeyLineAndKeepsTheCursorOnA) {
    HeadlessConsole hc;
    TestState s;
    s.dispatch['H'] = [&](AppState&) { FAIL() << "no screen runs for Z"; };
    type(hc, {KEY_ARROW_RIGHT, 'z'});
    EXPECT_THROW(main_loop(s), platform::KeyScriptExhausted);
    EXPECT_EQ(hc.attr_at(17, 5), 0xC5);
    EXPECT_EQ(hc.attr_at(17, 30), 0xE1);
    EXPECT_EQ(s8(hc.text_at(25, 61, 10)), s8(u8" f･10終了 "));
}

TEST(MainLoop, FatalErrorFromAScreenEndsTheRunWithItsCodeAfterClosingFiles) {
    HeadlessConsole hc;
    TestState s;
    s.console_taken_over = true;
    std::string closed;
    s.file_closers.push_back([&] { closed += "qso;"; });
    s.file_closers.push_back([&] { closed += "index;"; });
    s.starting_up = false;
    s.dispatch['D'] = [](AppState&) { raise_fatal(err::DB_WRITE); };
    type(hc, {'d', 'e'});  // E in the error box ends the run
    LoopEnd end = main_loop(s);
    EXPECT_EQ(end.kind, LoopEnd::Fatal);
    EXPECT_EQ(end.exit_code, 22);
    EXPECT_EQ(closed, "index;qso;");  // newest first
    EXPECT_FALSE(s.console_taken_over);
}

TEST(Session, QuitLeavesThroughTheExitPath) {
    HeadlessConsole hc;
    RecordingFep fep(0x51);  // on when the system starts
    ScopedFepDevice use_fep(fep);
    FunctionKeyRecord users{};
    users[0] = 'x';
    set_function_keys(users);

    TestState s;
    int closed = 0;
    s.file_closers.push_back([&] { ++closed; });
    s.dispatch['A'] = [&](AppState&) {
        FunctionKeyRecord now;
        get_function_keys(now);
        EXPECT_EQ(now, system_function_keys());
        EXPECT_FALSE(console_ctrl_keys_enabled());
    };
    type(hc, {KEY_RETURN, KEY_F10, KEY_RETURN});
    SessionEnd end = run_session(s);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_FALSE(end.fatal);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(fep.state, 0x51);  // the input method as it was found
    FunctionKeyRecord after;
    get_function_keys(after);
    EXPECT_EQ(after, users);
    EXPECT_TRUE(console_ctrl_keys_enabled());
    EXPECT_EQ(hc.console.cursor().row, 22);
    EXPECT_EQ(hc.console.cursor().col, 1);
    EXPECT_TRUE(hc.console.function_key_line_shown);
    EXPECT_EQ(s8(hc.row_text(10)), std::string(80, ' '));  // the screen was cleared
}

TEST(Session, TerminationRequestEndsAWaitAndLeavesThroughTheExitPath) {
    HeadlessConsole hc;
    hc.console.stop_check = [] { return platform::termination_requested(); };
    TestState s;
    int closed = 0;
    s.file_closers.push_back([&] { ++closed; });
    s.dispatch['A'] = [](AppState&) { platform::request_termination(SIGTERM); };
    type(hc, {KEY_F1});
    SessionEnd end = run_session(s);
    platform::clear_termination_request();
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(end.exit_code, 128 + SIGTERM);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(hc.console.cursor().row, 22);
}
