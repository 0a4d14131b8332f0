// Input-method control: the system switches the input method on for Japanese text fields and
// off after them, and gives back at exit the state found at start-up. The switching goes to a
// FepDevice; on a terminal the user's input method is outside the program, so the default
// device only keeps the state byte.
#pragma once

#include <cstdint>

namespace tarnik {

using FepKind = int;                     // 1-37: selects the control protocol
constexpr FepKind FEP_KIND_IN_USE = 26;  // the one the system uses; its on state is 0x51

// The input method's state service (read and write one state byte).
class FepDevice {
public:
    virtual ~FepDevice() = default;
    virtual std::uint8_t read_state() = 0;
    virtual void write_state(std::uint8_t state) = 0;
};

// The device in force (the terminal's do-nothing one unless a test installed another).
FepDevice& fep_device();
class ScopedFepDevice {
public:
    explicit ScopedFepDevice(FepDevice& device);
    ~ScopedFepDevice();
    ScopedFepDevice(const ScopedFepDevice&) = delete;
    ScopedFepDevice& operator=(const ScopedFepDevice&) = delete;

private:
    FepDevice* previous_;
};

// Selects kind 26; with variant (option -a) the on bytes of kinds 6 and 37 become 2 and 0xC5.
// Reads the current state into fep_initial_state.
void fep_start(bool variant);
void fep_on();       // the kind's on byte
void fep_off();      // state 0
void fep_restore();  // the state found by fep_start
// The protocol routine of the kind in use: wanted state, or -1 for a pure query. Returns the
// state read (a query returns 0 when the state counts as off).
int fep_control(int wanted);

FepKind fep_kind();
std::uint8_t fep_initial_state();
std::uint8_t fep_on_byte(FepKind kind);
// Whether a kind-26 state counts as on: non-zero and bits 0x84 not exactly 0x04.
constexpr bool fep_state_is_on(std::uint8_t s) { return s != 0 && (s & 0x84) != 0x04; }

}  // namespace tarnik
