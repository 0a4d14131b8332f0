// Texts the system writes to the plain terminal before it takes over the console or after it
// gave it back (usage text, start-up refusals). The system's texts are Shift-JIS; the terminal
// speaks UTF-8, so they are converted on the way out.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnik {

// Converts (platform::terminal_utf8) and writes the text; "\r\n" becomes "\n" (the POSIX
// terminal adds the CR itself).
void write_system_text(std::FILE* out, std::string_view sjis);

// The usage text, exactly as the system words it (Shift-JIS, lines ending "\r\n", a bell at
// the end).
std::string usage_text();

}  // namespace tarnik
