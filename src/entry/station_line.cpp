/*
 * Builds one fixed-column text line from the entry form and appends it to a file when the operator
 * confirms with a key. The text is built apart from the writing, and success is reported only
 * after the file has closed without error, which decides whether the bell sounds.
 */
#include "entry/station_line.h"

#include <cerrno>

#include "console/keyboard.h"
#include "entry/entry_state.h"
#include "platform/file.h"

namespace tarnik {

namespace {

void append_field(std::string& line, const EntryForm& form, EntryFieldSpan f, std::size_t width) {
    std::string_view t = form.text(f).substr(0, width);
    for (char c : t) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The unsigned copy matters for Shift-JIS: where `char` is signed, bytes from 0x80 up are
        // negative and would pass as control bytes.
        line.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
}

// The rising sweep of the confirmation. A terminal has no tone generator: its bell stands for
// the sweep.
void sound_rising_sweep() { beep(); }

}  // namespace

std::string station_line_text(const EntryForm& form) {
    std::string line = "'";
    append_field(line, form, form::CALLSIGN, 6);
    append_field(line, form, form::NAME, form::NAME.width);
    append_field(line, form, form::CODE, form::CODE.width);
    append_field(line, form, form::QTH, form::QTH.width);
    append_field(line, form, form::REMARKS2, form::REMARKS2.width);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool write_station_line(const std::string& path, const EntryForm& form) {
    int err = 0;
    platform::File file = platform::File::open(path, platform::OpenMode::ReadWrite, err);
    // Only a missing file leads to creation; any other open error, such as denied access, ends in
    // false.
    if (!file.is_open() && err == ENOENT) file = platform::File::open(path, platform::OpenMode::CreateNew, err);
    if (!file.is_open()) return false;
    std::uint64_t end = 0;
    if (!file.size(end).ok()) return false;
    // Writing at the measured end keeps the earlier lines, and text and CR LF go out in one call.
    const std::string line = station_line_text(form) + "\r\n";
    if (!file.write_at(end, line.data(), line.size()).ok()) return false;
    return file.close().ok();
}

void append_station_line() {
    // Any other key is used up here and nothing is written.
    if (read_key() != '!') return;
    // The sweep confirms the line; a line that was not written stays silent.
    if (write_station_line(STATION_LINE_FILE, entry_state().form)) sound_rising_sweep();
}

}  // namespace tarnik
