/*
 * Keeps one pending request in flags that a signal handler can set, and calls the waker, if there
 * is one, on every request.
 */
#include "platform/terminal_signals.h"

#include <csignal>

#include "platform/terminal_signals_internal.h"

namespace tarnik::platform {
namespace {

volatile std::sig_atomic_t g_accepted = 0;
volatile std::sig_atomic_t g_pending = 0;
void (*volatile g_waker)() = nullptr;

}  // namespace

void accept_termination_requests(bool accept) { g_accepted = accept ? 1 : 0; }
bool termination_requests_accepted() { return g_accepted != 0; }
bool termination_requested() { return g_pending != 0; }
int termination_signal() { return g_pending; }

void request_termination(int sig) {
    // The first signal stays until cleared: SIGHUP, then SIGTERM, still reports SIGHUP. 0 would
    // mean none pending, hence SIGTERM instead.
    if (g_pending == 0) g_pending = sig > 0 ? sig : SIGTERM;
    if (auto w = g_waker) w();
}

void clear_termination_request() { g_pending = 0; }

namespace detail {
void set_termination_waker(void (*waker)()) { g_waker = waker; }
}  // namespace detail

}  // namespace tarnik::platform
