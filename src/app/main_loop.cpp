#include "app/main_loop.h"

#include "app/app_state.h"
#include "app/awards_dispatch.h"
#include "app/exit_path.h"
#include "app/entry_dispatch.h"
#include "app/fatal_error.h"
#include "app/main_menu.h"
#include "app/print_dispatch.h"
#include "app/maint_dispatch.h"
#include "app/refdata_dispatch.h"
#include "app/qsl_dispatch.h"
#include "app/record_form.h"
#include "app/search_dispatch.h"
#include "app/start_up_notice.h"
#include "app/settings_screen.h"
#include "app/top_clock.h"
#include "app/viewer_dispatch.h"
#include "app/wsjtx_dispatch.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "fep/fep.h"
#include "platform/device_error.h"
#include "platform/terminal_signals.h"
#include "console/palette.h"

namespace tarnik {

DispatchTable default_dispatch_table() {
    DispatchTable t;
    // Menu letters; their screens fill these entries.
    for (const MenuItem& m : MENU_ITEMS) t[m.label[0]] = nullptr;
    t['K'] = run_settings_screens;
    t[KEY_ROLL_DOWN] = nullptr;  // text viewer on TARNIK.TXT
    t[KEY_ROLL_UP] = nullptr;    // text viewer on TARNIK.YOU
    t[KEY_HELP_KEY] = nullptr;   // text viewer on TARNIK.DOC
    t[KEY_F9] = nullptr;         // shell escape
    add_viewer_screens(t);
    add_entry_screen(t);
    add_print_screens(t);
    add_awards_screens(t);
    add_maint_screens(t);
    add_reference_browsers(t);  // f･6 set W, f･7 set V, when loaded
    add_search_screens(t);
    add_qsl_screens(t);
    return t;
}

bool shows_top_clock(int code) {
    switch (code) {
        case 'A':
        case 'C':
        case 'F':
        case 'L':
        case 'J':
        case 'N': return true;
        default: return false;
    }
}

namespace {

constexpr std::uint8_t ATTR_TOP_CLOCK = palette::GREEN_REVERSE;
constexpr std::uint8_t ATTR_NOT_BUILT = palette::MAGENTA_REVERSE;

// A menu choice whose screen this build does not have: row 25 says so until the next choice.
void note_screen_missing(int code) {
    clear_row(25);
    if (code >= 'A' && code <= 'Z')
        put_textf(3, position_word(25, ATTR_NOT_BUILT), " %c･ この機能はまだ組み込まれていません ", code);
    else put_text(3, position_word(25, ATTR_NOT_BUILT), " この機能はまだ組み込まれていません ");
}

// The way into the menu: draws the record form before the first menu, warns when the data drive is
// nearly full, and with reference data loaded asks for the caution notice to be accepted.
// False when the notice was declined (the run ends through the exit path).
bool enter_menu_loop(AppState& state) {
    clock_stop();
    if (!draw_record_form(state)) {
        console_write("\r\n\n\t\x1b[43m ＱＴＣ！ディスク容量を確認 \x1b[m\a");
        read_key();
    }
    console_ctrl_keys(0);
    if (state.options.reference_flags != 0) return show_caution_notice();
    return true;
}

// One main screen and one choice; false when the user quit.
bool menu_round(AppState& state) {
    draw_main_screen(state);
    DispatchTable::const_iterator entry;
    for (bool noted = false;;) {
        int code = main_menu();
        if (code == MENU_QUIT) return false;
        if (noted) clear_row(25);
        entry = state.dispatch.find(code);
        noted = entry != state.dispatch.end() && !entry->second;
        if (entry != state.dispatch.end() && !noted) break;
        if (noted) note_screen_missing(code);
        else draw_function_key_line(state);  // unknown codes redraw only row 25
    }
    if (shows_top_clock(entry->first)) {
        put_text(56, position_word(1, ATTR_TITLE), blanks(25));
        put_text(72, position_word(1, ATTR_TOP_CLOCK), blanks(8));
        clock_start();
    }
    clear_row(25);
    {
        WsjtxScreenScope reports(state, entry->first);
        if (entry->second) entry->second(state);
        reports.ended();
    }
    clock_stop();
    fep_off();
    return true;
}

}  // namespace

LoopEnd main_loop(AppState& state) {
    bool entering = true;
    for (;;) {
        try {
            ErrorCode failed = err::OK;
            try {
                if (entering) {
                    entering = false;
                    if (!enter_menu_loop(state)) return {LoopEnd::Quit, 0};
                }
                if (!menu_round(state)) {
                    register_last_reports(state);
                    return {LoopEnd::Quit, 0};
                }
                continue;
            } catch (const FatalError& e) {
                failed = e.code();
                // A failure that carries the file it concerns (a path of this machine) names it
                // over the box.
                if (const std::string where = e.what(); !where.empty() && where.front() == '/')
                    note_failing_file(where);
            } catch (const platform::OperationAbandoned&) {
                // A device other than a disk failed and the user gave up: the files are
                // closed and opened again so that nothing of the abandoned operation stays
                // behind, then the main screen is drawn anew.
                close_all_files(state);
                failed = open_all_files(state);
                if (failed == err::OK) {
                    entering = true;
                    continue;
                }
            }
            // Reported outside the handler, so that a stop request during the box is caught
            // below.
            FatalOutcome f = fatal_error(state, failed);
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
