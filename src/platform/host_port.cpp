/*
 * Splits an address text into host and port and checks that the port is a decimal number in range.
 */
#include "platform/host_port.h"

#include <cstdlib>

namespace tarnik::platform {

bool parse_host_port(const std::string& text, const char* default_host, long lowest_port, std::string& host,
                     std::string& port) {
    if (text.empty()) return false;
    std::size_t colon;
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        // "[::1]:80" gives host "::1" and port "80"; the brackets keep the host's colons apart.
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        host = colon == std::string::npos ? default_host : text.substr(0, colon);
        if (host.empty()) host = default_host;
    }
    port = colon == std::string::npos ? text : text.substr(colon + 1);
    // Five digits at most keep strtol from overflowing; 99999 still fails the range test below.
    if (port.empty() || port.size() > 5 || host.empty()) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    const long n = std::strtol(port.c_str(), nullptr, 10);
    return n >= lowest_port && n < 65536;
}

}  // namespace tarnik::platform
