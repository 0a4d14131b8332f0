// The radio's frequency and mode from a running rigctld (hamlib's network daemon), asked over
// its plain text protocol: "f" answers the frequency in Hz, "m" the mode and passband, each on
// its own line, "RPRT n" an error. Every step has a time limit, so a radio or daemon that does
// not answer costs at most that long.
#pragma once

#include <cstdint>
#include <string>

namespace tarnik::platform {

struct RigState {
    bool ok = false;
    std::uint64_t hz = 0;
    std::string mode;   // hamlib's mode name: "USB", "CW", "PKTUSB", ...
    std::string error;  // why not, when !ok
};

// "host:port" (a port alone means localhost; "[::1]:4532" for IPv6); false when the text is
// not of that form.
bool parse_rig_address(const std::string& text, std::string& host, std::string& port);

// Connects, asks "f" and "m", and closes; the whole exchange within timeout_ms.
RigState read_rig(const std::string& address, int timeout_ms);

}  // namespace tarnik::platform
