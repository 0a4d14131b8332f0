#include "app/main_loop.h"

#include "app/app_state.h"
#include "app/fatal_error.h"
#include "app/main_menu.h"
#include "app/record_form.h"
#include "app/top_clock.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "fep/fep.h"
#include "platform/terminal_signals.h"

namespace tarnik {

DispatchTable default_dispatch_table() {
    DispatchTable t;
    // Menu letters; their screens fill these entries.
    for (const MenuItem& m : MENU_ITEMS) t[m.label[0]] = nullptr;
    t[KEY_ROLL_DOWN] = nullptr;  // text viewer on TARNIK.TXT
    t[KEY_ROLL_UP] = nullptr;    // text viewer on TARNIK.YOU
    t[KEY_HELP_KEY] = nullptr;   // text viewer on TARNIK.DOC
    t[KEY_F6] = nullptr;         // browse reference set W, when it is loaded
    t[KEY_F7] = nullptr;         // browse reference set V, when it is loaded
    t[KEY_F9] = nullptr;         // shell escape
    return t;
}

bool shows_top_clock(int code) {
    switch (code) {
        case 'A': case 'C': case 'F': case 'L': case 'J': case 'N': return true;
        default: return false;
    }
}

namespace {

constexpr std::uint8_t ATTR_TOP_CLOCK = 0x85;

// Draws the record form before the first menu; warns when the data drive is nearly full.
void enter_menu_loop(AppState& state) {
    clock_stop();
    if (!draw_record_form(state)) {
        console_write("\r\n\n\t\x1b[43m ＱＴＣ！ディスク容量を確認 \x1b[m\a");
        read_key();
    }
    console_ctrl_keys(0);
    // With reference data loaded the caution notice is shown here and must be accepted
    // with Return (it comes with the reference data).
}

// One main screen and one choice; false when the user quit.
bool menu_round(AppState& state) {
    draw_main_screen(state);
    DispatchTable::const_iterator entry;
    for (;;) {
        int code = main_menu();
        if (code == MENU_QUIT) return false;
        entry = state.dispatch.find(code);
        if (entry != state.dispatch.end()) break;
        draw_function_key_line(state);  // unknown codes redraw only row 25
    }
    if (shows_top_clock(entry->first)) {
        put_text(56, position_word(1, ATTR_TITLE), blanks(25));
        put_text(72, position_word(1, ATTR_TOP_CLOCK), blanks(8));
        clock_start();
    }
    clear_row(25);
    if (entry->second) entry->second(state);
    clock_stop();
    fep_off();
    return true;
}

}  // namespace

LoopEnd main_loop(AppState& state) {
    bool entering = true;
    for (;;) {
        try {
            if (entering) {
                enter_menu_loop(state);
                entering = false;
            }
            if (!menu_round(state)) return {LoopEnd::Quit, 0};
        } catch (const FatalError& e) {
            FatalOutcome f = fatal_error(state, e.code());
            if (f.end_run) return {LoopEnd::Fatal, f.exit_code};
            entering = true;  // files reopened: back to the menu as after start-up
        } catch (const StopRequested&) {
            clock_stop();
            int sig = platform::termination_signal();
            return {LoopEnd::Stop, sig > 0 ? 128 + sig : 1};
        }
    }
}

}  // namespace tarnik
