// File-name handling. "\", "/" and ":" all separate folders.
#pragma once

#include <string>
#include <string_view>

namespace tarnik {

// A "." among the last four characters (and after the last separator) cuts the name there;
// then the extension (with its dot) is appended. "MY.LOG.X" + ".DBS" -> "MY.LOG.DBS".
std::string set_extension(std::string_view name, std::string_view extension);
// The path up to and including its last separator; empty when there is none.
std::string directory_part(std::string_view path);

}  // namespace tarnik
