// The command history of the shell escape: 12 command lines kept in the settings file.
//
// Layout, 828 bytes from record 20, offset 0 (the deletion flag) of TARNIK.SET onwards,
// across records 20-25:
//   OFFSET     SIZE  DESCRIPTION
//   69 x i     68    command line i (0-11), Shift-JIS, blank-padded
//   69 x i+68  1     its terminator 0x00
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/settings_text_areas.h"

namespace tarnik {

constexpr int HISTORY_LINES = 12;
constexpr std::size_t HISTORY_LINE_WIDTH = 68;
constexpr std::size_t HISTORY_SLOT = HISTORY_LINE_WIDTH + 1;
constexpr std::size_t HISTORY_BYTES = HISTORY_SLOT * HISTORY_LINES;        // 828
constexpr std::uint32_t HISTORY_RECORD = SETTINGS_COMMAND_HISTORY.record;  // from its deletion flag
static_assert(SETTINGS_COMMAND_HISTORY.length == HISTORY_BYTES);

// The lines as the editor works on them: 68 bytes each.
using CommandHistory = std::array<std::string, HISTORY_LINES>;

CommandHistory blank_command_history();

// The history as read from the settings file, and the header it was read through (needed to
// write it back). When the file cannot be read, or its header is not that of a settings file
// (140-byte records, enough of them), the lines are blank and `readable` is false. A line
// ends at its first NUL; control bytes read from the file become blanks.
struct StoredHistory {
    CommandHistory lines = blank_command_history();
    DbfHeader header;
    bool readable = false;
};
StoredHistory read_command_history(const std::string& settings_path);

// Writes the 12 lines (each with its terminator) back through the header they were read with.
ErrorCode write_command_history(const std::string& settings_path, const DbfHeader& header, const CommandHistory& lines);

// The command a history line holds: the text before its first ";", without leading and
// trailing blanks; empty when nothing is left ("dir ; list" gives "dir").
std::string command_of_line(std::string_view line);

}  // namespace tarnik
