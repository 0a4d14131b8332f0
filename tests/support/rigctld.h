// hamlib's rigctld with its dummy rig (model 1) on a free loopback port, for the tests of the
// radio's frequency and mode; stopped when the object goes.
#pragma once

#include <string>
#include <sys/types.h>

namespace tarnik::testing {

bool have_rigctld();

class Rigctld {
public:
    Rigctld();
    ~Rigctld();
    Rigctld(const Rigctld&) = delete;
    Rigctld& operator=(const Rigctld&) = delete;

    bool started() const { return started_; }
    void stop();
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Sets the dummy rig as an operator would with rigctl ("7025000", "CW").
    bool set(const std::string& hz, const std::string& mode) const;

private:
    int port_;
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace tarnik::testing
