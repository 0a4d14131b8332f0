// The start-up options the entry screen follows. The application sets them from the command
// line each time the screen opens; the settings themselves are read from the loaded settings
// file (settings/settings_file.h).
#pragma once

#include <cstdint>
#include <optional>

namespace tarnik {

struct EntryOptions {
    bool reuse_last_date_time = false;          // -p: DATE and TIME of the newest QSO as the proposal
    bool report_auto_off = false;               // -o: the tone digit of the reports is left alone
    bool clear_qth_after_copy = false;          // -q: QSOs are stored without QTH
    std::optional<std::uint16_t> link_segment;  // -i: the form is published under this number
};

}  // namespace tarnik
