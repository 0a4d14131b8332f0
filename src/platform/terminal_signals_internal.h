// Between terminal_signals.cpp and the backend: how a request wakes the backend's key wait.
#pragma once

namespace tarnik::platform::detail {

// waker must be async-signal-safe (it writes a byte to a pipe); nullptr removes it.
void set_termination_waker(void (*waker)());

}  // namespace tarnik::platform::detail
