// The sample definition files a new installation starts with: a QSL card (SAMPLE.QSL) and a
// log list (SAMPLE.CFG), written into the folder of the settings file so that the operator
// can print at once and edit from a working example.
#pragma once

#include <string>

namespace tarnik {

constexpr const char* SAMPLE_DEFINITION_STEM = "SAMPLE";

// The files' texts (Shift-JIS, CR LF lines).
std::string sample_qsl_definition();
std::string sample_log_list_definition();

// Writes both files into folder, each only when no file of that name exists. 0 or the first
// errno value.
int write_sample_definitions(const std::string& folder);

}  // namespace tarnik
