/*
 * Runs rigctld as a child process on a loopback port and talks to it through the rigctl command.
 * The constructor picks the port, forks, then probes until the server answers or the tries run
 * out, so a test should look at started() before relying on it. Stopping ends the child and
 * collects its exit status.
 */
#include "support/rigctld.h"

#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnik::testing {

namespace {

// A loopback port nobody listens on (bound, then let go).
int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the kernel choose one; getsockname then reads the choice
    // back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

}  // namespace

bool have_rigctld() {
    // Both programs are needed: the constructor starts the one and probes with the other.
    return std::system("command -v rigctld >/dev/null 2>&1 && command -v rigctl >/dev/null 2>&1") == 0;
}

Rigctld::Rigctld() : port_(free_port()) {
    pid_ = ::fork();
    // exec returns only on failure; _exit then ends the child without running the exit handlers
    // copied from the test process.
    if (pid_ == 0) {
        const std::string p = std::to_string(port_);
        ::execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", p.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string probe = "rigctl -m 2 -r " + address() + " f >/dev/null 2>&1";
    // Up to 100 probes with 50 ms pauses, so about 5 seconds of waiting plus the time the probes
    // take.
    for (int i = 0; i < 100 && !started_; ++i) {
        started_ = std::system(probe.c_str()) == 0;
        if (!started_) ::usleep(50000);
    }
}

Rigctld::~Rigctld() { stop(); }

void Rigctld::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Makes a second stop(), such as the destructor's, do nothing.
        pid_ = -1;
    }
}

bool Rigctld::set(const std::string& hz, const std::string& mode) const {
    const std::string cmd = "rigctl -m 2 -r " + address() + " F " + hz + " M " + mode + " 0 >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace tarnik::testing
