// The areas of the settings file that begin at a record's deletion flag and run on over the
// following records: the flag bytes they cover hold text, not deletion marks. The writers of
// these areas and the integrity checker take them from here, so that both agree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnik {

constexpr std::uint16_t SETTINGS_RECORD_LENGTH = 140;

struct SettingsTextArea {
    std::uint32_t record;  // the first record; the area starts at its deletion flag
    std::size_t length;    // bytes
    constexpr std::uint32_t last_record() const {
        return record + static_cast<std::uint32_t>((length - 1) / SETTINGS_RECORD_LENGTH);
    }
};

constexpr SettingsTextArea SETTINGS_BAND_TEXTS{5, 1935};       // QSL printing's band texts
constexpr SettingsTextArea SETTINGS_COMMAND_HISTORY{20, 828};  // the shell's command history
constexpr SettingsTextArea SETTINGS_QSL_COMMENTS{26, 378};     // QSL printing's comments
constexpr SettingsTextArea SETTINGS_TEXT_AREAS[] = {SETTINGS_BAND_TEXTS, SETTINGS_COMMAND_HISTORY,
                                                    SETTINGS_QSL_COMMENTS};

// Whether the deletion flag byte of settings record n lies inside one of those areas.
constexpr bool settings_flag_holds_text(std::uint32_t n) {
    for (const SettingsTextArea& a : SETTINGS_TEXT_AREAS)
        if (n >= a.record && n <= a.last_record()) return true;
    return false;
}

}  // namespace tarnik
