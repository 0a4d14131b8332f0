/*
 * Receives UDP datagrams on a non-blocking socket, joining a multicast group when the address
 * names one, and has a separate one-shot sender. open tries the resolved addresses in turn and
 * stores a descriptor in fd_ only once bind and any needed join have succeeded. A non-negative fd_
 * therefore means a listener ready for port and receive, which return 0 and false without one.
 */
#include "platform/udp_listener.h"

#include "platform/host_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnik::platform {

namespace {

// inet_pton takes only numeric text, so a name such as "localhost" gives false without any lookup.
bool numeric_address(const std::string& host, int family, void* out) {
    return ::inet_pton(family, host.c_str(), out) == 1;
}

// Joins the group on the default interface and on every interface that is up and takes
// multicast; true when at least one join held.
bool join_ipv4_group(int fd, const in_addr& group) {
    bool joined = false;
    ip_mreq req{};
    req.imr_multiaddr = group;
    req.imr_interface.s_addr = htonl(INADDR_ANY);
    joined |= ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
            // Loopback is let through even without the multicast flag, which it may lack, so that
            // senders on the same machine can be heard.
            if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & (IFF_MULTICAST | IFF_LOOPBACK))) continue;
            req.imr_interface = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
            // EADDRINUSE means the group is already joined on this interface, for instance by the
            // default join above, and so counts as success.
            joined |= ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0 || errno == EADDRINUSE;
        }
        ::freeifaddrs(list);
    }
    return joined;
}

// Works like the IPv4 join but names interfaces by index: 0 leaves the choice to the system, and
// an index of 0 also ends the list. Interfaces aren't filtered here; one that refuses simply adds
// no join.
bool join_ipv6_group(int fd, const in6_addr& group) {
    bool joined = false;
    ipv6_mreq req{};
    req.ipv6mr_multiaddr = group;
    req.ipv6mr_interface = 0;
    joined |= ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &req, sizeof req) == 0;
    if (struct if_nameindex* names = ::if_nameindex()) {
        for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
            req.ipv6mr_interface = n->if_index;
            joined |= ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &req, sizeof req) == 0 || errno == EADDRINUSE;
        }
        ::if_freenameindex(names);
    }
    return joined;
}

}  // namespace

bool parse_listen_address(const std::string& text, std::string& host, std::string& port) {
    return parse_host_port(text, "127.0.0.1", 0, host, port);
}

bool is_multicast_address(const std::string& host) {
    in_addr a4{};
    if (numeric_address(host, AF_INET, &a4)) return (ntohl(a4.s_addr) >> 28) == 0xE;
    in6_addr a6{};
    // IPv6 groups are the addresses whose first byte is 0xFF.
    if (numeric_address(host, AF_INET6, &a6)) return a6.s6_addr[0] == 0xFF;
    return false;
}

UdpListener::~UdpListener() { close(); }

void UdpListener::close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close do nothing, which open and the destructor rely on.
    fd_ = -1;
}

bool UdpListener::open(const std::string& address, std::string& error) {
    // The old socket goes before the new address is checked, so a failed open leaves the listener
    // closed.
    close();
    std::string host, port;
    if (!parse_listen_address(address, host, port)) {
        error = "not [host:]port";
        return false;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* list = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0 || !list) {
        error = std::string("unknown host: ") + ::gai_strerror(rc);
        return false;
    }
    const bool multicast = is_multicast_address(host);
    error = "no address to listen on";
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) {
            error = std::strerror(errno);
            continue;
        }
        const int on = 1;
        // Room for a burst of reports while the program is busy (the kernel may give less).
        const int buffer = 1 << 20;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        // Every listener of a group gets each datagram: the port is shared.
        if (multicast) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Keeps an IPv6 socket from also claiming the IPv4 side of the port. Like port sharing,
        // this has to be set before bind to take effect.
        if (a->ai_family == AF_INET6) ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (::bind(s, a->ai_addr, a->ai_addrlen) != 0) {
            error = std::strerror(errno);
            ::close(s);
            continue;
        }
        if (multicast) {
            const bool joined = a->ai_family == AF_INET
                                    ? join_ipv4_group(s, reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                                    : join_ipv6_group(s, reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
            if (!joined) {
                error = std::string("cannot join the group: ") + std::strerror(errno);
                ::close(s);
                continue;
            }
        }
        // Ends the loop through its fd_ < 0 condition; later addresses are not tried.
        fd_ = s;
    }
    ::freeaddrinfo(list);
    // Drops the message left by an earlier address that failed before this one worked.
    if (fd_ >= 0) error.clear();
    return fd_ >= 0;
}

// Asks the kernel for the port actually bound instead of keeping the parsed text; ntohs converts
// it from network byte order.
int UdpListener::port() const {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
    if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return 0;
}

// Takes at most one datagram per call without waiting, so callers repeat it until it returns
// false. An empty datagram returns true with out empty: go by the result, not by the size.
bool UdpListener::receive(std::vector<std::uint8_t>& out, bool& truncated) {
    truncated = false;
    if (fd_ < 0) return false;
    buffer_.resize(MAX_DATAGRAM);
    for (;;) {
        // MSG_TRUNC makes recv return the datagram's full length even when it exceeds the buffer.
        // That reveals the cut, but n must then not be used as the end of the copy.
        const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n >= 0) {
            truncated = static_cast<std::size_t>(n) > buffer_.size();
            out.assign(buffer_.begin(),
                       buffer_.begin() + (truncated ? static_cast<std::ptrdiff_t>(buffer_.size()) : n));
            return true;
        }
        if (errno == EINTR) continue;
        out.clear();
        return false;  // nothing waits (or the socket failed: nothing to take either way)
    }
}

// Returns 0 or an errno value. The host must be numeric, so no name lookup can delay the caller; a
// name gives EINVAL.
int send_datagram(const std::string& host, int port, const std::vector<std::uint8_t>& bytes) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* list = nullptr;
    const std::string p = std::to_string(port);
    if (::getaddrinfo(host.c_str(), p.c_str(), &hints, &list) != 0 || !list) return EINVAL;
    int rc = 0;
    const int s = ::socket(list->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) rc = errno;
    else {
        // errno is saved before close can change it. Success means only that the system took the
        // datagram, not that it arrived.
        if (::sendto(s, bytes.data(), bytes.size(), 0, list->ai_addr, list->ai_addrlen) < 0) rc = errno;
        ::close(s);
    }
    ::freeaddrinfo(list);
    return rc;
}

}  // namespace tarnik::platform
