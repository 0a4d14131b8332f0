// The definition-file chooser of the settings screens' name fields: the existing files (found
// by db/definition_chooser.h) offered in a grid of 35 places, 5 columns by 7 rows, drawn on
// the console (the frame over rows 16-24, the grid of stems, the not-found notice).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/definition_chooser.h"

namespace tarnik {

constexpr int CHOOSER_COLUMNS = 5;
constexpr int CHOOSER_FIRST_ROW = 17;
struct ChooserPlace {
    int column;
    int row;
};
// Place j (0-34): columns 5, 20, 35, 50, 65 and rows 17-23, filled row by row.
ChooserPlace chooser_place(int j);

// What the chooser needs of a screen.
class DefinitionChooserScreen {
public:
    virtual ~DefinitionChooserScreen() = default;
    // The frame of the chooser with the pattern in its top line.
    virtual void draw_frame(std::string_view pattern) = 0;
    // The notice that no file matches, held for two seconds.
    virtual void show_none_found() = 0;
    // Place j holding text ("ABC     .CFG"), highlighted when it is the current place.
    virtual void show_place(int j, std::string_view text, bool current) = 0;
    // One raw key, pending keys discarded first.
    virtual std::uint16_t read_key() = 0;
};

// Offers the files matching pattern; Return copies the current stem (8 characters,
// blank-padded) into name, ESC leaves name as it was. Returns 1 when no file matches (after
// the notice), else 0. extension is shown after each stem, without its point ("CFG").
int choose_definition_file(std::string_view pattern, std::string_view extension, std::string& name,
                           DefinitionChooserScreen& screen);

class ConsoleDefinitionChooser final : public DefinitionChooserScreen {
public:
    void draw_frame(std::string_view pattern) override;
    void show_none_found() override;
    void show_place(int j, std::string_view text, bool current) override;
    std::uint16_t read_key() override;
};

// The pattern as the frame shows it: control bytes as "?", and a pattern too long for the
// frame's top line shortened to "..." and its tail (never starting inside a double-byte
// character).
std::string shown_pattern(std::string_view pattern);

// The name check of a definition-file field: when `asked` (HELP was pressed) or no file of
// the stem exists beside the settings file, rows 16-24 are saved and cleared, the chooser runs
// over "*" + extension, the keyboard is flushed and the rows come back. extension comes with
// its point (".CFG"). Returns whether the chooser ran.
bool check_definition_name(std::string& stem, std::string_view extension, bool asked, const std::string& settings_path);

}  // namespace tarnik
