// The definition files named on the settings screens: the QSL definition (".QSL") and the
// log-list definition (".CFG"), looked for in the folder of the settings file by their stem of
// at most 8 characters. This module tests whether such a file exists and finds the existing
// ones that can be offered (at most 35); the settings screens offer them in their grid
// (app/settings_chooser.h). It never reads the files' contents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

constexpr std::size_t DEFINITION_STEM_WIDTH = 8;

// The most files offered: the places of the chooser's grid.
constexpr int CHOOSER_PLACES = 35;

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

}  // namespace tarnik
