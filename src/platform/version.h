// The version of the system and of its commands, as `--version` prints it and the main screen
// shows it.
#pragma once

#include <cstring>

namespace tarnik {

inline constexpr const char* PROGRAM_VERSION = "3.41i";

// True when the only argument is `--version`. The system's own options never begin with two
// dashes, so this takes nothing from them.
inline bool asks_for_version(int argc, char** argv) { return argc == 2 && std::strcmp(argv[1], "--version") == 0; }

}  // namespace tarnik
