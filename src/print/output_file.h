// Text output files of the lists (LOGLST.TXT, MASLST.TXT, ...): never one of the open data
// files, replaced only after the operator agreed, written beside under a temporary name and
// renamed in when complete, so a list that breaks off leaves the old file whole.
#pragma once

#include <string>
#include <string_view>

#include "db/output_target.h"
#include "platform/output_file.h"

namespace tarnik {

// "<folder>/<name>.$$$": beside the target, in the same folder (so the rename stays on one
// file system).
std::string sibling_temp_name(const std::string& path);

// The system's one output file (written beside, synced, renamed in).
using platform::OutputFile;

// A UTF-8 text (a path, a message of the system) as Shift-JIS for the screen: characters the
// screen cannot show and control bytes become "?"; at most max_cells cells.
std::string screen_text_of(std::string_view utf8, std::size_t max_cells);

// The screen side: refuses a data file with a message (row 22), asks before replacing an
// existing file (row 22, y/n). True when the file may be written.
bool confirm_output_path(const std::string& path, const std::string& shown_name, const ProtectedFiles& data_files);

// An output that could not be written (err an errno value): named on row 25 until a key is
// pressed. The file that was there is as it was.
void show_output_failure(const std::string& shown_name, int err);

}  // namespace tarnik
