// The definition files named on the settings screens: the QSL definition (".QSL") and the
// log-list definition (".CFG"), looked for in the folder of the settings file by their stem of
// at most 8 characters. This module tests whether such a file exists and offers the existing
// ones in a grid of 35 places to choose from. It never reads the files' contents.
//
// The chooser draws through a small interface, so that the engine needs no console; the
// settings screens give it one drawing on the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr std::size_t DEFINITION_STEM_WIDTH = 8;

// The grid: 5 columns by 7 rows, filled row by row.
constexpr int CHOOSER_PLACES = 35;
constexpr int CHOOSER_COLUMNS = 5;
constexpr int CHOOSER_FIRST_ROW = 17;
struct ChooserPlace {
    int column;
    int row;
};
// Place j (0-34): columns 5, 20, 35, 50, 65 and rows 17-23.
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

// The folder part of the settings file's path: everything up to and including its last "/",
// "\" or ":" (empty when there is none).
std::string definition_directory(std::string_view settings_path);

// 0 when the file directory + name + extension opens for reading, -1 otherwise. The name has
// its leading and trailing blanks removed first; extension comes with its point (".QSL").
int definition_file_exists(std::string_view directory, std::string_view extension, std::string_view name);

// The stems of the regular files matching pattern (a folder followed by a name pattern such as
// "*.CFG"; "*" and "?" match any run / any one character, letters whatever their case), each
// blank-padded to 8 characters, sorted, at most 35. Names whose stem (the part before the
// first ".") is empty, longer than 8 bytes or holds a control byte, and names with a second
// ".", cannot be named by the settings and are left out.
std::vector<std::string> find_definition_files(std::string_view pattern);

// Offers the files matching pattern; Return copies the current stem (8 characters,
// blank-padded) into name, ESC leaves name as it was. Returns 1 when no file matches (after
// the notice), else 0. extension is shown after each stem, without its point ("CFG").
int choose_definition_file(std::string_view pattern, std::string_view extension, std::string& name,
                           DefinitionChooserScreen& screen);

}  // namespace tarnik
