/*
 * Moves the command lines between fixed slots in the settings file and padded strings, and
 * extracts the runnable part of a line. Reading checks the file's header first and returns it with
 * the lines, because writing goes through that same header. Callers must test `readable` before
 * writing, since a failed read also yields blank lines.
 */
#include "app/shell_escape_history.h"

#include "settings/settings_file.h"
#include "platform/file.h"

namespace tarnik {

namespace {

// The records the 828 bytes run through.
constexpr std::uint32_t HISTORY_LAST_RECORD =
    HISTORY_RECORD + (HISTORY_BYTES + SETTINGS_RECORD_LENGTH - 1) / SETTINGS_RECORD_LENGTH - 1;

// Record 25 must exist for the history to fit: (828 + 139) / 140 = 6 records, and 20 + 6 - 1 = 25.
bool read_header(const std::string& path, DbfHeader& header) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return false;
    std::uint8_t image[DBF_IMAGE_SIZE];
    if (!f.read_exact(0, image, sizeof image).ok()) return false;
    header = DbfHeader::from_image(image);
    return header.version != 0 && header.record_length == SETTINGS_RECORD_LENGTH &&
           header.header_length > DBF_HEADER_SIZE && header.record_count >= HISTORY_LAST_RECORD;
}

std::string line_from(const char* bytes) {
    std::string line(HISTORY_LINE_WIDTH, ' ');
    for (std::size_t i = 0; i < HISTORY_LINE_WIDTH; ++i) {
        // Unsigned, because a Shift-JIS byte from 0x80 up could be negative as a plain char and
        // would then be blanked as a control byte.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) break;
        if (b >= 0x20 && b != 0x7F) line[i] = static_cast<char>(b);
    }
    return line;
}

}  // namespace

CommandHistory blank_command_history() {
    CommandHistory h;
    h.fill(std::string(HISTORY_LINE_WIDTH, ' '));
    return h;
}

StoredHistory read_command_history(const std::string& settings_path) {
    StoredHistory stored;
    if (!read_header(settings_path, stored.header)) return stored;
    std::string bytes(HISTORY_BYTES, '\0');
    if (!dbf_read_bytes_at_path(settings_path, stored.header, HISTORY_RECORD, bytes.data(), 0, bytes.size()))
        return stored;
    for (int i = 0; i < HISTORY_LINES; ++i)
        stored.lines[static_cast<std::size_t>(i)] =
            line_from(bytes.data() + HISTORY_SLOT * static_cast<std::size_t>(i));
    stored.readable = true;
    return stored;
}

ErrorCode write_command_history(const std::string& settings_path, const DbfHeader& header,
                                const CommandHistory& lines) {
    std::string bytes(HISTORY_BYTES, '\0');
    for (int i = 0; i < HISTORY_LINES; ++i) {
        std::string line = lines[static_cast<std::size_t>(i)].substr(0, HISTORY_LINE_WIDTH);
        line.resize(HISTORY_LINE_WIDTH, ' ');
        bytes.replace(HISTORY_SLOT * static_cast<std::size_t>(i), HISTORY_LINE_WIDTH, line);
    }
    return dbf_write_bytes_at_path(settings_path, header, HISTORY_RECORD, bytes.data(), 0, bytes.size());
}

std::string command_of_line(std::string_view line) {
    // Without a ';' find gives npos and the whole line is kept. A Shift-JIS second byte is 0x40 or
    // higher, so neither ';' nor a blank can match inside a character.
    line = line.substr(0, line.find(';'));
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = line.find_last_not_of(' ');
    return std::string(line.substr(first, last - first + 1));
}

}  // namespace tarnik
