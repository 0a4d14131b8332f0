// The definition file HOME/TARNIK.DEF: default options, one per line, applied before the
// command line (which wins).
#pragma once

#include <string>
#include <vector>

namespace tarnik {

struct AppState;

// The name of the definition file: the home stem with ".DEF".
std::string definition_file_path(const AppState& state);

// Reads the definition file and applies its lines. The reader comes with the definition-file
// work; until then no definition file is read and the command line alone sets the options.
void read_definition_file(AppState& state, const std::vector<std::string>& argv);

}  // namespace tarnik
