// Requests to leave that arrive as signals (SIGTERM, SIGHUP, SIGINT), and a hang-up of the
// terminal itself. The terminal backend installs the handlers; this is what the rest of the
// system sees of them.
//
// How a request ends the run: the handler only sets a flag and wakes the backend's key wait.
// CursesTerminal::read_key then returns nullopt at once (and keeps doing so), so a console
// that waits for a key in a loop must test termination_requested() after every empty read
// and leave through the normal exit path (files closed, terminal restored by the backend's
// destructor). A second request while the first is still pending means the program did not
// listen: the terminal is restored and the process ends at once with 128 + signal.
//
// A program that never calls accept_termination_requests(true) gets the plain behaviour:
// the first signal restores the terminal and ends the process with 128 + signal.
#pragma once

namespace tarnik::platform {

// The application states that it polls termination_requested() (the main loop and the
// console's key waits do). Off by default.
void accept_termination_requests(bool accept);
bool termination_requests_accepted();

// Whether a request is pending, and the signal that made it (SIGHUP also stands for a
// terminal that went away); 0 when none.
bool termination_requested();
int termination_signal();

// Raises a request by hand (tests, or code that finds the terminal gone).
void request_termination(int sig);
// Forgets a pending request (tests).
void clear_termination_request();

}  // namespace tarnik::platform
