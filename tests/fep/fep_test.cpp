/*
 * Runs the input-method switching calls against a fake device that holds one state byte and logs
 * each write. ScopedFepDevice puts the fake in place for one test; fep_start then records the
 * state it finds, fep_on and fep_off change it, and fep_restore brings the starting state back.
 * These calls take no device or handle, so what they remember is shared state, and fep_start has
 * to come before the calls that rely on it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fep/fep.h"

namespace tarnik {
namespace {

// An input method whose state and writes the test can see.
class RecordingFep final : public FepDevice {
public:
    explicit RecordingFep(std::uint8_t s) : state(s) {}
    std::uint8_t read_state() override { return state; }
    void write_state(std::uint8_t s) override {
        state = s;
        writes.push_back(s);
    }
    std::uint8_t state;
    std::vector<std::uint8_t> writes;
};

TEST(Fep, TheStateFoundAtStartComesBackEvenWhenItWasOn) {
    RecordingFep fep(0x51);
    ScopedFepDevice use(fep);
    fep_start(false);
    EXPECT_EQ(fep_initial_state(), 0x51);
    fep_off();
    EXPECT_EQ(fep.state, 0x54);  // ((0x51 >> 4) & 5) * 16 + 4
    EXPECT_FALSE(fep_state_is_on(fep.state));
    fep_off();  // already off: nothing written
    EXPECT_EQ(fep.writes.size(), 1u);
    fep_restore();
    EXPECT_EQ(fep.state, 0x51);
}

TEST(Fep, OnAndOffWriteOnlyWhenTheStateChanges) {
    RecordingFep fep(0);
    ScopedFepDevice use(fep);
    fep_start(false);
    EXPECT_EQ(fep_initial_state(), 0);
    fep_on();
    EXPECT_EQ(fep.state, 0x51);
    fep_on();
    EXPECT_EQ(fep.writes.size(), 1u);
    fep_off();
    EXPECT_EQ(fep.state, 0x54);
    fep_restore();  // it was off at the start and is off now
    EXPECT_EQ(fep.writes.size(), 2u);
}

TEST(Fep, AQueryReportsZeroForEveryStateThatCountsAsOff) {
    struct Case {
        std::uint8_t state;
        int query;
    };
    // 0x84 counts as on although its low digit is the same as in 0x04, 0x14 and 0x54, so that
    // digit alone does not mean off.
    for (Case c : {Case{0x00, 0}, Case{0x04, 0}, Case{0x14, 0}, Case{0x54, 0}, Case{0x51, 0x51}, Case{0x84, 0x84},
                   Case{0x01, 0x01}}) {
        RecordingFep fep(c.state);
        ScopedFepDevice use(fep);
        EXPECT_EQ(fep_control(-1), c.query) << std::hex << int(c.state);
        EXPECT_TRUE(fep.writes.empty());
    }
}

TEST(Fep, TheVariantChangesOtherKindsOnly) {
    RecordingFep fep(0);
    ScopedFepDevice use(fep);
    fep_start(true);
    EXPECT_EQ(fep_kind(), 26);
    EXPECT_EQ(fep_on_byte(26), 0x51);
    EXPECT_EQ(fep_on_byte(6), 2);
    EXPECT_EQ(fep_on_byte(37), 0xC5);
}

// No ScopedFepDevice is made here, so the calls have to cope without a device.
TEST(Fep, WithoutAnInputMethodTheCallsDoNothingHarmful) {
    fep_start(false);
    fep_on();
    fep_off();
    fep_restore();
    EXPECT_EQ(fep_control(-1), 0);
}

}  // namespace
}  // namespace tarnik
