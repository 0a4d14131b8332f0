#include "app/top_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;

namespace {

std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

struct TopClock : ::testing::Test {
    HeadlessConsole hc;  // 2024-05-06 12:00:00 JST
    void TearDown() override { clock_stop(); }
};

}  // namespace

TEST_F(TopClock, TicksOnRowOneWhileAKeyIsAwaitedKeepingItsAttribute) {
    put_text(72, position_word(1, 0x85), "        ");
    put_text(56, position_word(1, 0xE5), "title");
    hc.clock.set_jst(2024, 5, 6, 23, 59, 59);
    clock_start();
    // Five waits of 200 ms without a key, then the key.
    for (int i = 0; i < 5; ++i) hc.push_idle();
    hc.push_key('a');
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(s8(hc.text_at(1, 72, 8)), "00:00:00");
    for (int c = 72; c <= 79; ++c) EXPECT_EQ(hc.attr_at(1, c), 0x85);
    EXPECT_EQ(s8(hc.text_at(1, 56, 5)), "title");
    // The terminal was shown the new time while the wait went on.
    EXPECT_EQ(tarnik::testing::cells_to_utf8(hc.terminal.shown(), 1, 72, 8), "00:00:00");

    // Stopped: the time stands still.
    clock_stop();
    hc.push_idle();
    hc.push_key('b');
    read_key();
    EXPECT_EQ(s8(hc.text_at(1, 72, 8)), "00:00:00");
}

TEST_F(TopClock, AnIdleHookAlreadyThereKeepsRunningAndComesBackWhenTheClockStops) {
    int calls = 0;
    hc.console.idle_hook = [&] { ++calls; };
    clock_start();
    clock_start();  // a second start changes nothing
    hc.push_idle();
    hc.push_key('a');
    read_key();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s8(hc.text_at(1, 72, 8)), "12:00:00");

    clock_stop();
    clock_stop();  // safe when not running
    ASSERT_TRUE(static_cast<bool>(hc.console.idle_hook));
    hc.console.idle_hook();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(clock_running());
}
