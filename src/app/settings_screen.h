// The two settings screens of main-menu letter K. f･1 (or leaving after the last field) stores
// what changed in the settings file; ESC leaves with the changes in force for this run only.
// f･10 on the first screen leads to the second.
#pragma once

#include <array>
#include <functional>
#include <span>

#include "console/key_codes.h"

namespace tarnik {

struct AppState;
struct Settings;

// One choice of a setting byte: the row it is shown on (at column 34) and its text.
struct SettingChoice {
    int row;
    const char* text;  // Shift-JIS
};
extern const std::array<SettingChoice, 11> SETTING_CHOICES;

// The choice index of a setting byte: byte - 0x2E for a digit ("0" is 2), first + 1 for a
// blank, first for "*" (kept within the table).
int setting_choice_index(char byte, int first, std::size_t table_size);

// Shows the byte's choice highlighted; the space bar steps it (blank and "*" swap, a digit
// counts up and "2" wraps to "0"); any other key ends the choice and is returned.
KeyCode choose_setting(char& byte, int first, std::span<const SettingChoice> table);

// f･9 on the first screen opens this (the export-width editor of the search output, set with
// the search screens); the field is edited again afterwards.
std::function<void(Settings& settings)>& settings_export_width_key();

// The first screen on the run's settings; 1 when it was left with f･10 (the second screen
// follows), else 0.
int settings_screen(Settings& settings);
// The second screen; with load_only the records 2 and 3 are loaded without a screen.
void settings_screen_2(Settings& settings, bool load_only);

// Menu letter K: the first screen, the second when asked for, then the title line's station
// text and the entry screen's copy of the settings brought up to date.
void run_settings_screens(AppState& state);

}  // namespace tarnik
