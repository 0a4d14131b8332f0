// The one-shot modes of the command line (-c -x -t -tk -n -nk -s -sK): run on the plain
// terminal before the system takes the console over; they end the process.
#pragma once

#include <cstdio>

#include "app/command_line.h"
#include "app/data_paths.h"

namespace tarnik {

// Runs the mode on the named files (mapped like every other name: drive letters,
// backslashes) and returns the exit code of the process.
int run_one_shot_mode(const OneShotRequest& one_shot, const PathMap& map, std::FILE* out, std::FILE* err);

}  // namespace tarnik
