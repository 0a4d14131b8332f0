#include "app/fatal_error.h"

#include <cstdio>
#include <vector>

#include "app/app_state.h"
#include "app/exit_path.h"
#include "app/top_clock.h"
#include "console/boxes.h"
#include "console/charset.h"
#include "console/keyboard.h"
#include "console/prompts.h"
#include "console/screen.h"

namespace tarnik {

namespace {

// The box: columns 19-60 of rows 12-15; the cells of columns 17-62 are saved under it.
constexpr int BOX_LEFT = 19, BOX_TOP = 12, BOX_RIGHT = 60, BOX_BOTTOM = 15;
constexpr int SAVE_LEFT = 17, SAVE_RIGHT = 62;
constexpr int NAME_COLUMN = 20, NAME_ROOM = 80 - NAME_COLUMN;

// The name (and what failed) the last fatal error box showed or is to show on row 11.
struct FailingName {
    std::string text;
    bool shown = false;
};
FailingName& failing_name() {
    static FailingName f;
    return f;
}

// The start of each character of Shift-JIS text.
std::vector<std::size_t> character_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size();) {
        starts.push_back(i);
        i += is_sjis_lead(static_cast<std::uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return starts;
}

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

std::string cut_to_columns(std::string_view text, std::size_t columns) {
    if (text.size() <= columns) return std::string(text);
    std::size_t end = 0;
    for (std::size_t start : character_starts(text)) {
        const std::size_t next = is_sjis_lead(static_cast<std::uint8_t>(text[start])) ? start + 2 : start + 1;
        if (next > columns) break;
        end = next;
    }
    return std::string(text.substr(0, end));
}

std::string shown_path(std::string_view path, std::size_t columns) {
    const std::string s = shown_text(path);
    if (s.size() <= columns) return s;
    const std::string ellipsis = "…";
    if (columns < ellipsis.size() + 1) return cut_to_columns(ellipsis, columns);
    const std::size_t room = columns - ellipsis.size();
    const std::vector<std::size_t> starts = character_starts(s);
    // The earliest folder separator from which the rest fits, else the earliest character.
    for (std::size_t st : starts)
        if (s[st] == '/' && s.size() - st <= room) return ellipsis + s.substr(st);
    for (std::size_t st : starts)
        if (s.size() - st <= room) return ellipsis + s.substr(st);
    return ellipsis;
}

void show_failing_name(const std::string& name, std::uint8_t attr) {
    put_text(NAME_COLUMN, position_word(11, attr), shown_path(name, NAME_ROOM));
    failing_name() = {shown_text(name), true};
}

void note_failing_file(const std::string& path, const std::string& what) {
    failing_name() = {shown_text(path) + (what.empty() ? "" : ": " + what), false};
}

std::string fatal_error_report(int code) {
    std::string line = "ended by error " + std::to_string(code) + ": " + error_message(static_cast<ErrorCode>(code));
    if (!failing_name().text.empty()) line += " (" + failing_name().text + ")";
    return line;
}

FatalOutcome fatal_error(AppState& state, ErrorCode code) {
    close_all_files(state);
    clock_stop();
    if (!failing_name().shown && !failing_name().text.empty()) {
        const std::string noted = failing_name().text;
        put_text(NAME_COLUMN, position_word(11, ATTR_FATAL_TEXT), cut_to_columns(noted, NAME_ROOM));
        failing_name().shown = true;
    }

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
            failing_name() = {};  // the run goes on: a later error names its own file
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
