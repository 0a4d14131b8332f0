// The terminal's description from terminfo (ncursesw), behind a small interface so that the
// terminfo header's capability macros stay out of the rest of the code.
#pragma once

#include <string>

namespace tarnik::platform::terminfo {

// Loads the description of $TERM for the terminal on fd; false (with a reason) when there is none.
bool load(int fd, std::string& error);
void unload();
// A string capability ("" when absent or cancelled), or one with parameters filled in.
std::string str(const char* cap);
std::string param(const char* cap, int a, int b = 0);
// A numeric capability, -1 when absent.
int num(const char* cap);

}  // namespace tarnik::platform::terminfo
