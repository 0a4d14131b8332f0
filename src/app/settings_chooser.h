// The definition-file chooser drawn on the console (the frame over rows 16-24, the grid of
// stems, the not-found notice), for the name fields of the settings screens.
#pragma once

#include <string>
#include <string_view>

#include "db/definition_chooser.h"

namespace tarnik {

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
bool check_definition_name(std::string& stem, std::string_view extension, bool asked);

}  // namespace tarnik
