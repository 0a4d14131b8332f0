/*
 * Loads the settings file in two steps and passes the function-key strings to the field editor; if
 * the first step fails, neither later step runs.
 */
#include "app/settings_load.h"

#include "console/field_editor.h"

namespace tarnik {

void apply_function_key_strings(const Settings& s) {
    for (int i = 0; i < FUNCTION_KEY_STRING_COUNT; ++i)
        set_function_key_string(i, s.function_key_strings[static_cast<std::size_t>(i)]);
}

ErrorCode settings_load(Settings& s, const std::string& path) {
    if (ErrorCode c = load_settings(s, path); c != err::OK) return c;
    load_settings_records_2_3(s);
    apply_function_key_strings(s);
    return err::OK;
}

}  // namespace tarnik
