// Small file helpers of the tests: a file's whole contents, and whether an output left its
// temporary beside it.
#pragma once

#include <string>

// The bytes of the file (empty when it cannot be read).
std::string read_whole_file(const std::string& path);

// Whether a file whose name begins with name (the temporary it was written under) is left in
// folder beside it.
bool temporary_left(const std::string& folder, const std::string& name);
