// The settings the entry screen works with, handed to it as its own plain record (the entry
// library knows nothing of the settings file).
#pragma once

namespace tarnik {

struct Settings;
struct EntrySettings;

// Copies band, mode, report, QSL mark, time zone, write timing, edit items, band memories,
// FEP fields and remark defaults; the start-up options of the record are left as they are.
void fill_entry_settings(const Settings& from, EntrySettings& to);

}  // namespace tarnik
