/*
 * One static object, built on first use, holds the run state; a reset assigns into it, so
 * references to it stay valid.
 */
#include "console/console_state.h"

namespace tarnik {

ConsoleRunState& console_run_state() {
    static ConsoleRunState s;
    return s;
}

void reset_console_run_state() { console_run_state() = ConsoleRunState{}; }

}  // namespace tarnik
