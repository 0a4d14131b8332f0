#include "app/fatal_error.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/exit_path.h"
#include "app/top_clock.h"
#include "console/boxes.h"
#include "console/keyboard.h"
#include "console/prompts.h"
#include "console/screen.h"

namespace tarnik {

namespace {

// The box: columns 19-60 of rows 12-15; the cells of columns 17-62 are saved under it.
constexpr int BOX_LEFT = 19, BOX_TOP = 12, BOX_RIGHT = 60, BOX_BOTTOM = 15;
constexpr int SAVE_LEFT = 17, SAVE_RIGHT = 62;

}  // namespace

std::string fatal_error_line(ErrorCode code) {
    char line[80];
    std::snprintf(line, sizeof line, " No %2d   %-31s", static_cast<int>(code), error_message(code));
    return line;
}

std::string shown_text(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out;
}

void show_failing_name(const std::string& name, std::uint8_t attr) {
    put_text(20, position_word(11, attr), shown_text(name));
}

FatalOutcome fatal_error(AppState& state, ErrorCode code) {
    close_all_files(state);
    clock_stop();

    AreaBuffer cells;  // put back only when the run goes on
    save_area(SAVE_LEFT, BOX_TOP, SAVE_RIGHT, BOX_BOTTOM, cells);
    draw_box(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, BOX_ROUNDED, ATTR_QUESTION_BOX);
    for (int row = BOX_TOP + 1; row < BOX_BOTTOM; ++row)
        put_text(BOX_LEFT + 1, position_word(row, ATTR_NORMAL), std::string(BOX_RIGHT - BOX_LEFT - 1, ' '));
    put_text(BOX_LEFT + 1, position_word(13, ATTR_FATAL_TEXT), fatal_error_line(code));

    const FatalOutcome end{true, static_cast<int>(code)};
    if (state.starting_up) {
        put_text(BOX_LEFT + 1, position_word(14, ATTR_FATAL_TEXT), "   どれかキーを押してください。（終了） \a");
        flush_and_read_key();
        release_reference_data(state);
        return end;
    }

    put_text(BOX_LEFT + 1, position_word(14, ATTR_FATAL_TEXT), "  選択してください。  中止<A> ・ 終了<E>\a");
    KeyCode key;
    do key = read_key_translated(-1);
    while (key != 'A' && key != 'E');

    if (key == 'A') {
        if (open_all_files(state) == err::OK) {
            restore_area(SAVE_LEFT, BOX_TOP, SAVE_RIGHT, BOX_BOTTOM, cells);
            return {false, 0};
        }
        // The files did not open again: what did open is closed, and the run ends as after E
        // with the code given.
        close_all_files(state);
    }
    release_reference_data(state);
    give_back_console(state, "\x1b[2J\x1b[>1l\x1b[>5l");
    return end;
}

}  // namespace tarnik
