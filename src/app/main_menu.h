// The main screen and the main menu: the title line, the record form, the framed menu of 18
// items with the dates on row 23, the function-key line, the key handling of the menu and the
// quit prompt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/key_codes.h"
#include "console/palette.h"

namespace tarnik {

struct AppState;

struct MenuItem {
    int column;
    int row;
    const char* label;  // Shift-JIS; the first character is the item's letter
};

constexpr int MENU_ITEM_COUNT = 18;
extern const std::array<MenuItem, MENU_ITEM_COUNT> MENU_ITEMS;

// What main_menu returns for a confirmed quit.
constexpr int MENU_QUIT = -1;

// Attributes of the main screen.
constexpr std::uint8_t ATTR_TITLE = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_BANNER = palette::GREEN;  // banner, date line, menu clock
constexpr std::uint8_t ATTR_CURRENT_ITEM = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_KEY_LABEL = palette::MAGENTA_REVERSE;
constexpr std::uint8_t ATTR_EMS_NOTE = palette::MAGENTA;
constexpr std::uint8_t ATTR_QUIT_BOX = palette::RED_REVERSE;
constexpr std::uint8_t ATTR_QUIT_TEXT = palette::WHITE;

// The whole main screen: type-ahead flushed, title, banner, record form, menu
// frame, dates on row 23 and the function-key line. Returns the record form's disk check.
bool draw_main_screen(const AppState& state);
// Row 25 alone: EMS note and the labels of f･6, f･7 (when their sets are loaded), f･9, f･10.
void draw_function_key_line(const AppState& state);

// Runs the menu until a choice: a letter, a key code passed through, or MENU_QUIT.
int main_menu();

// The item a cursor key (→ space ← BS ↑ ↓) leads to from `item` (0-17); nothing for other keys.
std::optional<int> menu_cursor_move(int item, KeyCode key);

// The quit prompt: true for Y (any case, the katakana of the Y key) or Return. Otherwise the
// box is erased (columns 30-54 of rows 19-21).
bool quit_prompt();

}  // namespace tarnik
