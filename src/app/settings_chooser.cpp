/*
 * Lets the user pick a definition file from a grid when a settings field names a missing file or
 * the list is asked for. check_definition_name decides whether to run, saves the rows it covers,
 * and passes a pattern and a console screen to choose_definition_file. That function holds the key
 * loop and reaches the display through DefinitionChooserScreen alone, so another implementation
 * can stand in for the console.
 */
#include "app/settings_chooser.h"

#include <vector>

#include "settings/settings_file.h"
#include "console/boxes.h"
#include "console/charset.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_CHOOSER_FRAME = palette::GREEN;
constexpr std::uint8_t ATTR_CHOOSER_CURRENT = palette::CYAN_REVERSE;
constexpr std::uint8_t ATTR_CHOOSER_NOTICE = palette::YELLOW_REVERSE;
// "<< " and " >>" around the pattern from column 5 within the frame's top line (to column 77).
constexpr std::size_t PATTERN_ROOM = 73 - 6;

}  // namespace

// For example j = 7 gives column 5 + 15 * 2 = 35 and row 17 + 1 = 18.
ChooserPlace chooser_place(int j) { return {5 + 15 * (j % CHOOSER_COLUMNS), CHOOSER_FIRST_ROW + j / CHOOSER_COLUMNS}; }

int choose_definition_file(std::string_view pattern, std::string_view extension, std::string& name,
                           DefinitionChooserScreen& screen) {
    screen.draw_frame(pattern);
    const std::vector<std::string> stems = find_definition_files(pattern);
    if (stems.empty()) {
        screen.show_none_found();
        return 1;
    }
    const auto text = [&](int j) { return stems[static_cast<std::size_t>(j)] + "." + std::string(extension); };
    const int count = static_cast<int>(stems.size());
    for (int j = 0; j < count; ++j) screen.show_place(j, text(j), false);

    int j = 0;
    for (;;) {
        screen.show_place(j, text(j), true);
        const KeyCode key = screen.read_key();
        screen.show_place(j, text(j), false);
        switch (key) {
            case KEY_ARROW_RIGHT:
            case KEY_ARROW_DOWN:
            // Moves wrap at both ends, so j stays within 0 to count - 1 and indexes stems validly.
            case KEY_SPACE: j = j + 1 < count ? j + 1 : 0; break;
            case KEY_ARROW_UP:
            case KEY_BS:
            case KEY_ARROW_LEFT: j = j > 0 ? j - 1 : count - 1; break;
            case KEY_RETURN: name = stems[static_cast<std::size_t>(j)]; return 0;
            // ESC returns 0 just as Return does; the caller sees the difference in name alone.
            case KEY_ESC: return 0;
            default: break;
        }
    }
}

std::string shown_pattern(std::string_view pattern) {
    std::string safe;
    for (unsigned char c : pattern) safe += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    if (safe.size() <= PATTERN_ROOM) return safe;
    // Character starts from the front, so the cut never falls on a trail byte.
    const std::size_t keep_from = safe.size() - (PATTERN_ROOM - 3);
    std::size_t at = 0;
    while (at < keep_from) at += is_sjis_lead(static_cast<std::uint8_t>(safe[at])) && at + 1 < safe.size() ? 2 : 1;
    return "..." + safe.substr(at);
}

void ConsoleDefinitionChooser::draw_frame(std::string_view pattern) {
    draw_box(3, 16, 78, 24, BOX_ERASE, default_attribute());
    draw_box(3, 16, 78, 24, BOX_SQUARE, ATTR_CHOOSER_FRAME);
    put_textf(5, position_word(16, ATTR_CHOOSER_FRAME), "<< %s >>", shown_pattern(pattern).c_str());
}

void ConsoleDefinitionChooser::show_none_found() {
    put_text(22, position_word(22, ATTR_CHOOSER_NOTICE), "  定義ファイルが見つかりません！  \a");
    pause_seconds(2);
}

void ConsoleDefinitionChooser::show_place(int j, std::string_view text, bool current) {
    const ChooserPlace p = chooser_place(j);
    put_text(p.column, position_word(p.row, current ? ATTR_CHOOSER_CURRENT : 0), text);
}

std::uint16_t ConsoleDefinitionChooser::read_key() { return flush_and_read_key(); }

bool check_definition_name(std::string& stem, std::string_view extension, bool asked,
                           const std::string& settings_path) {
    const std::string dir = definition_directory(settings_path);
    // An existing file leaves the screen and stem untouched unless the list was asked for.
    if (!asked && definition_file_exists(dir, extension, stem) == 0) return false;
    SavedArea rows(1, 16, 80, 24);
    clear_rows(16, 24);
    ConsoleDefinitionChooser screen;
    // Takes the point off, since the pattern and the grid text add their own.
    const std::string bare(extension.substr(extension.empty() || extension[0] != '.' ? 0 : 1));
    choose_definition_file(dir + "*." + bare, bare, stem, screen);
    flush_keys();
    rows.restore();
    return true;
}

}  // namespace tarnik
