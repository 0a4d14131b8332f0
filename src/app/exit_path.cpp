#include "app/exit_path.h"

#include "app/app_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "fep/fep.h"

namespace tarnik {

void close_all_files(AppState& state) {
    for (auto it = state.file_closers.rbegin(); it != state.file_closers.rend(); ++it) {
        if (*it) (*it)();
    }
    state.work_buffer.clear();
    state.work_buffer.shrink_to_fit();
}

void release_reference_data(AppState& state) {
    for (auto it = state.reference_releasers.rbegin(); it != state.reference_releasers.rend(); ++it) {
        if (*it) (*it)();
    }
}

void give_back_console(AppState& state, const char* final_sequence) {
    if (!state.console_taken_over) return;
    fep_restore();
    console_ctrl_keys(1);
    set_function_keys(state.saved_function_keys);
    console_write(final_sequence);
    console_flush();
    state.console_taken_over = false;
}

int shut_down(AppState& state) {
    if (state.console_taken_over) clear_screen();
    // The backup at exit (settings "終了時にﾊﾞｯｸｱｯﾌﾟ") runs here once the settings and the
    // backup exist.
    close_all_files(state);
    release_reference_data(state);
    // Cursor to row 22, function-key line and cursor shown again.
    give_back_console(state, "\x1b[22;1H\x1b[>1l\x1b[>5l");
    return 0;
}

}  // namespace tarnik
