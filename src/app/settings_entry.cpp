/*
 * Fills the entry screen's settings record from the loaded settings, mostly through their
 * accessors.
 */
#include "app/settings_entry.h"

#include "app/settings.h"
#include "entry/entry_settings.h"

namespace tarnik {

static_assert(ENTRY_EDIT_ITEM_COUNT == EDIT_ITEM_COUNT);
// The copy loop runs to the settings' count and indexes the entry side with it, so differing
// counts must stop the build.
static_assert(ENTRY_BAND_MEMORY_COUNT == BAND_MEMORY_COUNT);

void fill_entry_settings(const Settings& from, EntrySettings& to) {
    to.main_band = from.main_band();
    to.mode = from.default_mode();
    to.rst = from.default_rst();
    to.qsl_initial = from.qsl_initial();
    to.utc = from.utc();
    to.write_at_exit = from.write_at_exit();
    to.edit_item_flags = from.edit_item_flags;
    for (int k = 0; k < BAND_MEMORY_COUNT; ++k) to.band_memories[static_cast<std::size_t>(k)] = from.band_memory(k);
    to.fep_fields = from.fep_fields();
    to.remarks1_default = from.remarks1_default();
    to.remarks2_default = from.remarks2_default();
    to.area1_prefix_list = field_text(from.area, settings_field::AREA1_PREFIX_LIST);
}

}  // namespace tarnik
