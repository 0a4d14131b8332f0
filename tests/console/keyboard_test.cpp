/*
 * Checks how keys are read, translated, polled and flushed, and with them the timed pause, the
 * bell and the function key record. Keys queued with push_keys or push_key count as already
 * waiting and are lost in a flush; type_keys supplies keys that arrive after it. Waiting reads
 * also present the screen, run the idle hook and look for a stop request, so tests set up their
 * hooks before they read.
 */
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/terminal_signals.h"
#include "support/headless_console.h"

#include <csignal>

namespace tarnik {
namespace {

using testing::HeadlessConsole;

TEST(ReadKeyTranslated, FoldsLettersAndMapsKatakanaKeyTops) {
    struct Case {
        std::uint8_t typed;
        KeyCode result;
    };
    const Case cases[] = {
        {'q', 0x51},
        {'y', 'Y'},
        {'Y', 'Y'},
        {'z', 'Z'},
        {static_cast<std::uint8_t>('ﾀ'), 'Q'},
        {static_cast<std::uint8_t>('ﾝ'), 'Y'},
        {static_cast<std::uint8_t>('ﾁ'), 'A'},
        {static_cast<std::uint8_t>('ﾒ'), '/'},
        {static_cast<std::uint8_t>('ﾜ'), '0'},
        {static_cast<std::uint8_t>('ﾇ'), '1'},
        {0xA6, 0xA6}, /* ｦ has no key of the table */
        {0xDE, 0xDE},
        {'1', '1'},
        {KEY_RETURN, KEY_RETURN},
        {KEY_ESC, KEY_ESC},
        {'@', '@'},
    };
    for (const Case& c : cases) {
        HeadlessConsole hc;
        // An argument of -1 flushes before it reads, so the key has to come through type_keys; one
        // queued with push_keys would be thrown away.
        hc.type_keys({c.typed});
        EXPECT_EQ(read_key_translated(-1), c.result) << std::hex << int(c.typed);
    }
    HeadlessConsole hc;
    EXPECT_EQ(read_key_translated('h'), 'H');  // a key already read: no wait
    EXPECT_EQ(hc.terminal.keys_left(), 0u);
}

TEST(ReadKeyTranslated, WithMinusOneDropsTheTypeAhead) {
    HeadlessConsole hc;
    hc.push_keys({'a', 'b'});
    hc.type_keys({'c'});
    EXPECT_EQ(read_key_translated(-1), 'C');
}

TEST(ReadKey, ShiftHeldTellsShiftedFunctionKeysApart) {
    HeadlessConsole hc;
    hc.push_key(KEY_F2);
    hc.push_key(KEY_F2, true);
    hc.push_key(KEY_ARROW_RIGHT);
    EXPECT_EQ(read_key(), 0x1A);
    // shift_held() describes the key read last, so it has to be asked before the next read. Both
    // f2 presses return 0x1A, and nothing else tells them apart.
    EXPECT_FALSE(shift_held());
    EXPECT_EQ(read_key(), 0x1A);
    EXPECT_TRUE(shift_held());
    EXPECT_EQ(read_key(), 0x04);  // the same code as CTRL+D
    EXPECT_FALSE(shift_held());
}

TEST(ReadKey, FlushAndReadIgnoresEarlierKeys) {
    HeadlessConsole hc;
    hc.push_keys({'1', '2', '3'});
    hc.type_keys({'4'});
    EXPECT_EQ(flush_and_read_key(), '4');
    hc.push_keys({'5'});
    flush_keys();
    EXPECT_EQ(hc.terminal.keys_left(), 0u);
}

TEST(ReadKey, ShowsTheScreenBeforeWaiting) {
    HeadlessConsole hc;
    put_text(5, 0x0003, "ready");
    hc.push_keys({'x'});
    read_key();
    // at() takes the row first, put_text the column: this is row 3, column 5.
    EXPECT_EQ(hc.terminal.shown().at(3, 5).code, 'r');
}

TEST(ReadKey, RunsTheIdleHookWhileWaitingAndShowsWhatItDrew) {
    HeadlessConsole hc;
    int calls = 0;
    hc.console.idle_hook = [&] {
        ++calls;
        put_text(72, 0x8501, "12:00:00");
    };
    hc.push_idle();
    hc.push_idle();
    hc.push_keys({'k'});
    EXPECT_EQ(read_key(), 'k');
    // Each idle entry runs the hook once before the k is delivered.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(hc.terminal.shown().at(1, 72).code, '1');
}

TEST(ReadKey, AStopRequestEndsTheWait) {
    HeadlessConsole hc;
    bool stop = false;
    hc.console.stop_check = [&] { return stop; };
    // With no key queued the wait is idle, so the hook runs and raises the flag. The flag stays
    // up, which is why poll_key throws afterwards although an x is waiting.
    hc.console.idle_hook = [&] { stop = true; };
    EXPECT_THROW(read_key(), StopRequested);
    hc.push_keys({'x'});
    EXPECT_THROW(poll_key(), StopRequested);
}

TEST(ReadKey, ASignalledTerminationEndsTheWaitWithoutAStopCheck) {
    HeadlessConsole hc;
    platform::request_termination(SIGTERM);
    EXPECT_THROW(read_key(), StopRequested);
    EXPECT_THROW(pause_seconds(1), StopRequested);
    // The request ends each wait until it is cleared, so leaving it set would make the read below
    // throw as well.
    platform::clear_termination_request();
    hc.push_keys({'k'});
    EXPECT_EQ(read_key(), 'k');
}

TEST(PollKey, ReturnsTheWaitingKeyOrZero) {
    HeadlessConsole hc;
    EXPECT_EQ(poll_key(), 0);
    hc.push_key(KEY_F10, true);
    EXPECT_EQ(poll_key(), KEY_F10);
    EXPECT_TRUE(shift_held());
    auto before = hc.clock.now_utc_micros();
    EXPECT_EQ(poll_key(200), 0);  // a timed poll waits
    // The argument is in milliseconds and the clock in microseconds: 200 becomes 200000.
    EXPECT_EQ(hc.clock.now_utc_micros() - before, 200000);
}

TEST(PauseSeconds, EndsAtTheNthSecondBoundaryAndDropsTheTypeAhead) {
    HeadlessConsole hc;
    hc.clock.set_jst(2024, 5, 6, 12, 0, 0);
    hc.clock.advance_seconds(0.3);
    auto start = hc.clock.now_utc_micros();
    hc.push_keys({'a', 'b'});
    pause_seconds(2);
    auto took = hc.clock.now_utc_micros() - start;
    // Starting 0.3 s into a second, the first boundary is 0.7 s away and the second 1.7 s, so a
    // pause of 2 lasts between one and two seconds.
    EXPECT_GE(took, 1000000);
    EXPECT_LE(took, 2000000);
    EXPECT_EQ(hc.terminal.keys_left(), 0u);
}

TEST(Beep, GoesToTheTerminalBell) {
    HeadlessConsole hc;
    beep();
    key_click();
    // One bell for two calls: key_click makes no sound on the terminal.
    EXPECT_EQ(hc.bells(), 1);
}

TEST(FunctionKeys, TheSystemRecordHoldsOneCodePerDefinition) {
    FunctionKeyRecord r = system_function_keys();
    const std::uint8_t fkeys[10] = {0x17, 0x1A, 0x0A, 0x0B, 0x1F, 0x0F, 0x14, 0x15, 0x19, 0x1E};
    const std::uint8_t editing[11] = {0x12, 0x03, 0x16, 0x07, 0x05, 0x13, 0x04, 0x18, 0x1D, 0x1C, 0x1D};
    int nonzero = 0;
    for (std::uint8_t b : r) nonzero += b != 0;
    EXPECT_EQ(nonzero, 31);
    for (int i = 0; i < 10; ++i) {
        // The record starts with twenty slots of 16 bytes, and the second ten repeat the codes of
        // the first. Eleven slots of 6 bytes follow from offset 320. With one code byte in each,
        // 10 + 10 + 11 gives the 31 nonzero bytes.
        EXPECT_EQ(r[i * 16], fkeys[i]);
        EXPECT_EQ(r[(10 + i) * 16], fkeys[i]);
    }
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r[320 + i * 6], editing[i]);

    FunctionKeyRecord saved, now;
    get_function_keys(saved);
    set_function_keys(r);
    get_function_keys(now);
    EXPECT_EQ(now, r);
    // The current record was replaced above, so it is put back for whatever runs next.
    set_function_keys(saved);
}

}  // namespace
}  // namespace tarnik
