// The values of the loaded settings that the search screens take, kept apart from the search
// headers (the settings' and the export table's item counts share a name).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnik {

using SettingsExportWidths = std::array<std::uint8_t, 17>;

struct SearchSettingsValues {
    char output_drive = 'C';
    SettingsExportWidths export_widths{};
};

struct Settings;

SearchSettingsValues loaded_search_settings(const Settings& settings);
// The widths into the loaded settings record 1 and the settings file; false when the file
// could not be written.
bool store_settings_export_widths(Settings& settings, const SettingsExportWidths& widths);

}  // namespace tarnik
