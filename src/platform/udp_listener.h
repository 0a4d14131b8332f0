// A UDP port the running system listens on (WSJT-X's and JTDX's reports): datagrams are taken
// without waiting, one at a time, so that the program polls them between keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnik::platform {

// "[host:]port": a port alone means this machine's loopback address (127.0.0.1); "[::1]:2237"
// for IPv6. False when the text is not of that form. Port 0 takes a free port (tests).
bool parse_listen_address(const std::string& text, std::string& host, std::string& port);
// An IPv4 address in 224.0.0.0/4 or an IPv6 address in ff00::/8.
bool is_multicast_address(const std::string& host);

class UdpListener {
public:
    UdpListener() = default;
    ~UdpListener();
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    // Binds the address ("[host:]port"). A multicast group is joined on every interface that
    // takes it (the loopback one included), its port shared with other listeners of the group.
    // False and why (English, for the operator's terminal) when it cannot be used.
    bool open(const std::string& address, std::string& error);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The port bound (the one taken when 0 was asked).
    int port() const;

    // The next waiting datagram into `out`; false when none waits (never blocks). A datagram
    // larger than MAX_DATAGRAM is taken whole from the socket and `truncated` set.
    bool receive(std::vector<std::uint8_t>& out, bool& truncated);
    static constexpr std::size_t MAX_DATAGRAM = 65536;

    // The socket, for a child process that takes it over (tests).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;  // one datagram's room, kept between reads
};

// One datagram to host:port (tests: the reports a program sends). 0 or errno.
int send_datagram(const std::string& host, int port, const std::vector<std::uint8_t>& bytes);

}  // namespace tarnik::platform
