/*
 * Copies the output drive and export widths out of the settings, and writes widths back.
 */
#include "app/search_dispatch_settings.h"

#include "settings/settings_file.h"

namespace tarnik {

// SettingsExportWidths spells its size out as 17; a different item count stops the build here.
static_assert(EXPORT_ITEM_COUNT == 17);

SearchSettingsValues loaded_search_settings(const Settings& s) {
    SearchSettingsValues v;
    v.output_drive = s.output_drive;
    for (std::size_t i = 0; i < EXPORT_ITEM_COUNT; ++i) v.export_widths[i] = s.export_width(static_cast<int>(i));
    return v;
}

bool store_settings_export_widths(Settings& s, const SettingsExportWidths& w) {
    return s.store_export_widths(w) == err::OK;
}

}  // namespace tarnik
