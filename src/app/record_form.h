// The QSO record form of the main screen (rows 2-15): the " No" label, the ruled frame of the
// form with its labels and the status line with the record count and the free disk space.
// The entry screen draws the same form around its fields; until it exists the main screen
// draws it from here.
#pragma once

#include <cstdint>
#include <string>

namespace tarnik {

struct AppState;

// More than this many free bytes on the data drive count as enough.
constexpr std::uint64_t LOW_DISK_BYTES = 51200;

// Rows 5-14 of the form, each 80 bytes of Shift-JIS (one byte per cell; the ruled-line
// characters are two-cell pairs 0x86xx).
std::string record_form_row(int row);

// Clears row 15 and writes "レコード件数 %ld件%12sディスク容量 %ldKﾊﾞｲﾄ" centred in 0xC1.
// True when more than LOW_DISK_BYTES are free.
bool show_status_line(long record_count, std::uint64_t free_bytes);

// Free bytes of the file system that holds the QSO table (0 when it cannot be asked).
std::uint64_t data_drive_free_bytes(const AppState& state);

// Clears rows 2-3, draws the " No" label of row 4, the frame rows 5-14 and the status line.
// Returns the status line's result.
bool draw_record_form(const AppState& state);

}  // namespace tarnik
