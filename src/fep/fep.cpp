#include "fep/fep.h"

#include <array>

namespace tarnik {

namespace {

// On a terminal the user's input method lives outside the program: the state byte is only
// kept, so the bookkeeping (initial state, on, off, restore) behaves as on the console.
class TerminalFep final : public FepDevice {
public:
    std::uint8_t read_state() override { return state_; }
    void write_state(std::uint8_t s) override { state_ = s; }

private:
    std::uint8_t state_ = 0;
};

FepDevice& terminal_fep() {
    static TerminalFep fep;
    return fep;
}

// The input method's state for the run.
struct FepState {
    FepDevice* installed = nullptr;  // a device of ScopedFepDevice, else the terminal's
    // The on byte of each kind (index 1-37). Only kind 26 is in use; the protocols of the
    // other kinds are not provided, so their bytes only matter for the -a variant's
    // bookkeeping.
    std::array<std::uint8_t, 38> on_bytes = [] {
        std::array<std::uint8_t, 38> a{};
        a[26] = 0x51;
        return a;
    }();
    FepKind kind = FEP_KIND_IN_USE;
    std::uint8_t initial_state = 0;
};
FepState& fep_state() {
    static FepState s;
    return s;
}

// Kind 26: a wanted state that counts as on is written only while the method is off; switching
// off writes ((current >> 4) & 5) * 16 + 4, and only while it is on.
int kind26(int wanted) {
    FepDevice& dev = fep_device();
    std::uint8_t current = dev.read_state();
    bool on_now = fep_state_is_on(current);
    if (wanted == -1) return on_now ? current : 0;
    bool want_on = fep_state_is_on(static_cast<std::uint8_t>(wanted));
    if (want_on && !on_now) dev.write_state(static_cast<std::uint8_t>(wanted));
    else if (!want_on && on_now) dev.write_state(static_cast<std::uint8_t>(((current >> 4) & 5) * 16 + 4));
    return current;
}

}  // namespace

FepDevice& fep_device() { return fep_state().installed ? *fep_state().installed : terminal_fep(); }

ScopedFepDevice::ScopedFepDevice(FepDevice& device) : previous_(fep_state().installed) {
    fep_state().installed = &device;
}
ScopedFepDevice::~ScopedFepDevice() { fep_state().installed = previous_; }

void fep_start(bool variant) {
    fep_state().kind = FEP_KIND_IN_USE;
    if (variant) {
        fep_state().on_bytes[6] = 2;
        fep_state().on_bytes[37] = 0xC5;
    }
    fep_state().initial_state = static_cast<std::uint8_t>(fep_control(-1));
}

int fep_control(int wanted) {
    // Only the protocol of kind 26 exists; the system selects no other.
    return kind26(wanted);
}

void fep_on() { fep_control(fep_state().on_bytes[static_cast<std::size_t>(fep_state().kind)]); }
void fep_off() { fep_control(0); }
void fep_restore() { fep_control(fep_state().initial_state); }

FepKind fep_kind() { return fep_state().kind; }
std::uint8_t fep_initial_state() { return fep_state().initial_state; }
std::uint8_t fep_on_byte(FepKind k) {
    return (k >= 1 && k <= 37) ? fep_state().on_bytes[static_cast<std::size_t>(k)] : 0;
}

}  // namespace tarnik
