// A pseudo-terminal of 80x25 for the tests of the terminal backend. Its output is read
// continuously by a thread (so the backend never blocks on a full buffer) and kept for
// inspection.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tarnik::testing {

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The terminal goes away (its window is closed).
    void hang_up();
    int slave() const { return slave_; }
    void type(const std::string& bytes);
    void resize(int rows, int cols);
    // Everything written so far, once `needle` has arrived (or after about two seconds).
    std::string output_with(const std::string& needle);
    // Everything written so far, after waiting `ms` milliseconds.
    std::string output_after(int ms);
    void forget_output();
    // Forks with no other thread running: a child forked while another thread holds a lock
    // (the allocator's, say) inherits it held and may hang on its first malloc or at exit.
    pid_t fork_child();

private:
    void start_reader();
    void stop_reader();
    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::string out_;
};

}  // namespace tarnik::testing
