/*
 * Keeps the run's state in one function-local static, built on first use.
 */
#include "console/console_state.h"

namespace tarnik {

ConsoleRunState& console_run_state() {
    static ConsoleRunState s;
    return s;
}

}  // namespace tarnik
