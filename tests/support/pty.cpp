/*
 * Opens a pseudo-terminal pair and runs a thread that moves whatever arrives on the master side
 * into a buffer. The mutex guards that buffer, which the test searches, copies or clears while the
 * thread goes on reading. The thread is joined before the master is closed and before a fork.
 */
#include "support/pty.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnik::testing {

Pty::Pty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
    start_reader();
}

void Pty::start_reader() {
    // stop_reader() leaves the flag set, so a restarted thread would end at once without this.
    stop_ = false;
    reader_ = std::thread([this] {
        while (!stop_) {
            pollfd pf{master_, POLLIN, 0};
            // The 20 ms limit lets the loop look at stop_ again on a silent terminal, which keeps
            // the join in stop_reader() short.
            if (::poll(&pf, 1, 20) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mu_);
            out_.append(buf, static_cast<std::size_t>(n));
        }
    });
}

void Pty::stop_reader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
}

Pty::~Pty() {
    hang_up();
    ::close(slave_);
}

void Pty::hang_up() {
    // The descriptor is -1 after the first call, so the destructor does nothing more here after an
    // explicit hang-up.
    if (master_ < 0) return;
    // Joined before the close, so that the thread cannot poll a descriptor that is gone or has
    // been reused.
    stop_reader();
    ::close(master_);
    master_ = -1;
}

void Pty::type(const std::string& bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }

void Pty::resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);
}

std::string Pty::output_with(const std::string& needle) {
    // 200 rounds with 10 ms sleeps give the two seconds. The lock is dropped before each sleep so
    // the reader can append. On a timeout the text comes back without the needle, so the caller
    // has to check for it.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (out_.find(needle) != std::string::npos) return out_;
        }
        ::usleep(10000);
    }
    std::lock_guard<std::mutex> lock(mu_);
    return out_;
}

std::string Pty::output_after(int ms) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    std::lock_guard<std::mutex> lock(mu_);
    return out_;
}

void Pty::forget_output() {
    std::lock_guard<std::mutex> lock(mu_);
    out_.clear();
}

pid_t Pty::fork_child() {
    // The reader is stopped for the fork, so that the process has one thread when it forks;
    // the child then never inherits a lock (the allocator's above all) that another thread held.
    stop_reader();
    const pid_t pid = ::fork();
    // The parent restarts its reader even when the fork failed (-1); the child, which sees 0, runs
    // without one.
    if (pid != 0) start_reader();
    return pid;
}

}  // namespace tarnik::testing
