// The settings file as the running system takes it in: both halves of the load, then the
// function-key strings handed to the field editor.
#pragma once

#include <string>

#include "db/error_code.h"
#include "settings/settings_file.h"

namespace tarnik {

// Gives the field editor the ten function-key strings.
void apply_function_key_strings(const Settings& s);

// load_settings, load_settings_records_2_3, then apply_function_key_strings.
ErrorCode settings_load(Settings& s, const std::string& path);

}  // namespace tarnik
