#include "app/shell_escape.h"

#include "app/app_state.h"
#include "app/exit_path.h"
#include "app/shell_escape_history.h"
#include "app/shell_escape_run.h"
#include "app/top_clock.h"
#include "console/boxes.h"
#include "console/palette.h"
#include "console/field_editor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "fep/fep.h"
#include "platform/sjis_unicode.h"

namespace tarnik {

namespace {

constexpr int FIRST_LINE_ROW = 5;
constexpr int LINE_COLUMN = 6;
constexpr std::uint8_t ATTR_BOX = palette::CYAN_REVERSE;
constexpr std::uint8_t ATTR_HEADING = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_NO_SHELL = palette::RED_REVERSE;

// What the box keeps for the rest of the run: the history line it was left on.
struct ShellEscapeState {
    int current_line = 0;
};
ShellEscapeState& escape_state() {
    static ShellEscapeState s;
    return s;
}

// The name the box gives the shell it starts: the last part of its path, printable ASCII only
// (it comes from the environment), at most 16 characters.
std::string shell_name() {
    std::string path = user_shell();
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    std::string name;
    for (char c : path)
        if (c > ' ' && c < 0x7F && name.size() < 16) name += c;
    return name.empty() ? std::string("sh") : name;
}

void draw_history(const CommandHistory& lines) {
    clear_screen();
    draw_box(5, 4, 74, 17, BOX_SQUARE, ATTR_BOX);
    put_text(26, position_word(4, ATTR_HEADING), " " + shell_name() + " ﾁｬｲﾙﾄﾞﾌﾟﾛｾｽ ↑・↓");
    for (int i = 0; i < HISTORY_LINES; ++i)
        put_text(LINE_COLUMN, position_word(FIRST_LINE_ROW + i), lines[static_cast<std::size_t>(i)]);
}

// One command through the user's shell, with the terminal handed over meanwhile.
void run_command(AppState& state, const std::string& command) {
    console_write("\x1b[21;1H\x1b[>5l\x1b[>1l");
    set_function_keys(state.saved_function_keys);
    {
        std::unique_ptr<ShellTerminal> terminal = shell_terminal_for(console().device());
        terminal->hand_over();
        // The line is Shift-JIS; the shell and the file names of this system speak UTF-8.
        const CommandOutcome outcome = run_shell_command(user_shell(), platform::utf8_of_sjis(command));
        if (outcome.started) {
            terminal->prompt_and_wait("\x1b[36m Press any key to continue ...\x1b[m");
            terminal->take_back();
        } else {
            terminal->take_back();
            put_text(26, position_word(20, ATTR_NO_SHELL), " " + shell_name() + " が呼び出せません！ \a");
            read_key();
        }
    }
    console_write("\x1b[>1h");
    set_function_keys(system_function_keys());
}

// The box: edit, move between lines, run. Returns when a key other than the box's own ends
// the editing.
void run_box(AppState& state, CommandHistory& lines) {
    int& line = escape_state().current_line;
    for (;;) {
        draw_history(lines);
        std::string& text = lines[static_cast<std::size_t>(line)];
        const KeyCode key = edit_text(LINE_COLUMN, static_cast<std::uint16_t>(FIRST_LINE_ROW + line), text) & 0xFF;
        switch (key) {
            case KEY_ARROW_UP: line = (line + HISTORY_LINES - 1) % HISTORY_LINES; break;
            case KEY_ARROW_LEFT:
            case KEY_BS:
                line = (line + HISTORY_LINES - 1) % HISTORY_LINES;
                field_editor_state().edit_start_position = -1;
                break;
            case KEY_ARROW_DOWN: line = (line + 1) % HISTORY_LINES; break;
            case KEY_RETURN: {
                const std::string command = command_of_line(text);
                if (!command.empty()) run_command(state, command);
                break;
            }
            default: return;
        }
    }
}

}  // namespace

ShellEscapeFiles& shell_escape_files() {
    static ShellEscapeFiles files{
        [](AppState& s) {
            // A header that could not be stored is an error of its own, not something to run
            // a command over.
            if (const ErrorCode c = close_all_files(s); c != err::OK) raise_fatal(c, 0, "closing the data files");
        },
        [](AppState& s) { reopen_all_files(s); },
        [](AppState&) {},  // the reference data are loaded again here once they exist
    };
    return files;
}

int& shell_escape_current_line() { return escape_state().current_line; }

void shell_escape(AppState& state, bool fep_variant) {
    clock_stop();
    release_reference_data(state);
    fep_restore();
    console_ctrl_keys(1);

    StoredHistory history = read_command_history(state.paths.settings);
    const CommandHistory as_read = history.lines;
    ShellEscapeFiles& files = shell_escape_files();
    if (files.close_files) files.close_files(state);

    run_box(state, history.lines);

    fep_start(fep_variant);
    console_write("\x1b[>1h\x1b[>5h\x1b[>3l\x1b)0");
    console_ctrl_keys(0);
    clear_screen();
    if (files.reopen_files) files.reopen_files(state);
    if (files.reload_reference) files.reload_reference(state);
    // A history that could not be read is never written: its header may not be the file's.
    if (history.readable && history.lines != as_read)
        write_command_history(state.paths.settings, history.header, history.lines);
}

}  // namespace tarnik
