// The sample definition files a new installation starts with: a QSL card (SAMPLE.QSL) and a
// log list (SAMPLE.CFG), written into the folder of the settings file so that the operator
// can print at once and edit from a working example.
#pragma once

#include <string>
#include <string_view>

namespace tarnik {

constexpr const char* SAMPLE_DEFINITION_STEM = "SAMPLE";
// The sender's call on the sample card until the station's own is known.
constexpr const char* SAMPLE_OWN_CALL = "JA1XXX";

// The files' texts (Shift-JIS, CR LF lines). The card prints own_call large at its top.
std::string sample_qsl_definition(std::string_view own_call = SAMPLE_OWN_CALL);
std::string sample_log_list_definition();

// Writes both files into folder, each only when no file of that name exists. 0 or the first
// errno value.
int write_sample_definitions(const std::string& folder);

// The station's call (MY CALL) into the sample card in folder, in place of SAMPLE_OWN_CALL,
// while the file is still the sample as shipped; an edited file, a missing one or a call
// with characters other than A-Z, 0-9 and "/" is left alone. 0 or the errno value.
int put_own_call_in_sample(const std::string& folder, const std::string& my_call);

}  // namespace tarnik
