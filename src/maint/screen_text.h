// Small helpers the maintenance screens share.
#pragma once

#include "db/qso_record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik::maint {

// Bytes read from a file, made safe to show: control bytes become "?".
std::string shown_text(std::string_view bytes);
// The file a failure concerns, "（path）" at the column of the row (cut at its left to fit the
// row), so that a message such as a full disk names the file it stopped.
void show_failed_file(int row, int column, const std::string& path, std::uint8_t attr);
// "YY-MM-DD" and "HH:MM" followed by the zone letter (J or U) of a record.
std::string date_text(const QsoRecord& r);
std::string time_text(const QsoRecord& r);
// A number field's value ("  12  " is 12; 0 when it holds no digit).
long field_value(std::string_view text);

}  // namespace tarnik::maint
