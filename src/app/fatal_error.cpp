#include "app/fatal_error.h"

#include "app/app_state.h"
#include "app/exit_path.h"
#include "app/top_clock.h"

namespace tarnik {

FatalOutcome fatal_error(AppState& state, ErrorCode code) {
    close_all_files(state);
    clock_stop();
    release_reference_data(state);
    give_back_console(state, "\x1b[2J\x1b[>1l\x1b[>5l");
    return {true, static_cast<int>(code)};
}

}  // namespace tarnik
