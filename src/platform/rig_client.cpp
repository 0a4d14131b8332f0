/*
 * Each call runs one exchange with the daemon: resolve the address, connect, send both questions,
 * collect the reply and pick the fields out of it. The waits for the socket go through wait_for
 * and share a single deadline, so time spent in one step is gone for the next. Failures leave
 * through st.error with ok still false.
 */
#include "platform/rig_client.h"

#include "platform/host_port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnik::platform {

namespace {

// The monotonic clock keeps deadlines right when the system time is changed. 5 s and 250000000 ns
// give 5250.
long now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Closes the descriptor on every return path of read_rig. Copying is deleted because two owners
// would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

private:
    int fd_;
};

// The time left is worked out anew on each pass, so a signal that interrupts poll doesn't restart
// the limit. True can also mean an error or hang-up on fd; the caller's next socket call finds
// out.
bool wait_for(int fd, short events, long deadline) {
    for (;;) {
        const long left = deadline - now_ms();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool parse_rig_address(const std::string& text, std::string& host, std::string& port) {
    return parse_host_port(text, "localhost", 1, host, port);
}

RigState read_rig(const std::string& address, int timeout_ms) {
    RigState st;
    std::string host, port;
    if (!parse_rig_address(address, host, port)) {
        st.error = "not host:port";
        return st;
    }
    const long deadline = now_ms() + timeout_ms;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list) {
        st.error = "unknown host";
        return st;
    }
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so connect returns at once with EINPROGRESS and the wait stays under the
        // deadline.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) continue;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            fd = s;
        } else if (errno == EINPROGRESS && wait_for(s, POLLOUT, deadline)) {
            // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
            int e = 0;
            socklen_t len = sizeof e;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &len) == 0 && e == 0) fd = s;
            else ::close(s);
        } else {
            ::close(s);
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0) {
        st.error = "no answer";
        return st;
    }
    Socket sock(fd);
    const char ask[] = "f\nm\n";
    std::size_t sent = 0;
    while (sent < sizeof ask - 1) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, ask + sent, sizeof ask - 1 - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) break;
        } else {
            break;
        }
    }
    if (sent != sizeof ask - 1) {
        st.error = "no answer";
        return st;
    }
    // Three lines: frequency, mode, passband.
    std::string in;
    int lines = 0;
    while (lines < 3) {
        if (!wait_for(fd, POLLIN, deadline)) break;
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            break;
        }
        in.append(buf, static_cast<std::size_t>(n));
        // Bounds the memory used for a peer that keeps sending without completing three lines.
        if (in.size() > 4096) break;
        lines = 0;
        for (char c : in) lines += c == '\n';
        if (in.find("RPRT") != std::string::npos) break;
    }
    // "14074000\nUSB\n2400\n" gives e1 = 8 and e2 = 12, so the mode is the 3 characters from 9. A
    // missing passband is tolerated.
    const std::size_t e1 = in.find('\n');
    const std::size_t e2 = e1 == std::string::npos ? std::string::npos : in.find('\n', e1 + 1);
    if (e2 == std::string::npos || in.compare(0, 4, "RPRT") == 0) {
        st.error = "no answer";
        return st;
    }
    const std::string freq = in.substr(0, e1);
    char* end = nullptr;
    const double hz = std::strtod(freq.c_str(), &end);
    // Written as !(hz > 0) so that NaN fails too; the upper limit stops infinity before the
    // integer cast.
    if (end == freq.c_str() || !(hz > 0) || hz > 1e12) {
        st.error = "no frequency";
        return st;
    }
    st.hz = static_cast<std::uint64_t>(hz + 0.5);
    st.mode = in.substr(e1 + 1, e2 - e1 - 1);
    // An error answer to "m" alone still leaves a valid frequency: ok is set with an empty mode.
    if (st.mode.rfind("RPRT", 0) == 0) st.mode.clear();
    st.ok = true;
    return st;
}

}  // namespace tarnik::platform
