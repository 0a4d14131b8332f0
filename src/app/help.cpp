#include "app/help.h"

#include <algorithm>

#include "app/viewer_lookup.h"
#include "console/boxes.h"
#include "console/charset.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "db/dbf_table.h"
#include "platform/file.h"
#include "console/palette.h"

namespace tarnik {

namespace {

// The help file as the system writes it:
//   OFFSET  SIZE    DESCRIPTION
//   0       1       version 3
//   1       3       last update 0x63 0x0B 0x1C
//   4       4       record count
//   8       2       header length 65
//   10      2       record length 69
//   12      20      zero
//   32      32      field descriptor "HELP", type C, width 68
//   64      1       terminator 0x0D
//   65      69 x n  the lines, each a blank deletion flag and 68 bytes
//   65+69n  1       end-of-file byte 0x1A
constexpr std::uint16_t HELP_RECORD_LENGTH = HELP_LINE_WIDTH + 1;

constexpr int WINDOW_LEFT = 7;
constexpr int WINDOW_TOP = 8;
constexpr int WINDOW_RIGHT = 75;
constexpr int WINDOW_BOTTOM = 21;
constexpr int WINDOW_LINES = WINDOW_BOTTOM - WINDOW_TOP + 1;
constexpr std::uint8_t ATTR_WINDOW = palette::RED;
constexpr std::uint8_t ATTR_CURSOR_LINE = palette::YELLOW_UNDERLINE;
constexpr std::uint8_t ATTR_LINE = palette::WHITE;

bool acceptable(const DbfTable& t) {
    return t.header.version == HELP_FILE_VERSION && t.header.date[0] == HELP_FILE_DATE[0] &&
           t.header.date[1] == HELP_FILE_DATE[1] && t.header.date[2] == HELP_FILE_DATE[2] &&
           t.header.record_length == HELP_RECORD_LENGTH && t.header.record_count > 0;
}

// Opens the help file: the one found, or the built-in one written to the home folder when
// none is found. False when there is none that reads as a help file.
bool open_help_file(const std::string& home, DbfTable& t) {
    std::string path = locate_document(HELP_FILE_NAME, home);
    if (path.empty()) {
        if (home.empty()) return false;
        path = home + "/" + HELP_FILE_NAME;
        if (!install_help_file(path)) return false;
    }
    if (dbf_open(path, t, DbfAccess::ReadOnly) != err::OK) {
        if (t.is_open()) dbf_close(t);
        return false;
    }
    if (!acceptable(t)) {
        dbf_close(t);
        return false;
    }
    return true;
}

// A help line as it may stand on the screen: exactly 68 bytes, control bytes and a lead byte
// without its trail byte shown as blanks.
std::string screen_line(const std::uint8_t* bytes) {
    std::string line(HELP_LINE_WIDTH, ' ');
    for (std::size_t i = 0; i < HELP_LINE_WIDTH; ++i) {
        const std::uint8_t b = bytes[i];
        if (is_sjis_lead(b)) {
            if (i + 1 < HELP_LINE_WIDTH && is_sjis_trail(bytes[i + 1])) {
                line[i] = static_cast<char>(b);
                line[i + 1] = static_cast<char>(bytes[i + 1]);
                ++i;
            }
            continue;
        }
        if (b >= 0x20 && b != 0x7F) line[i] = static_cast<char>(b);
    }
    return line;
}

void draw_line(DbfTable& t, std::uint32_t record, int row, std::uint8_t attr) {
    std::uint8_t data[HELP_LINE_WIDTH];
    std::fill(std::begin(data), std::end(data), ' ');
    if (dbf_read(t, record, data) != err::OK) std::fill(std::begin(data), std::end(data), ' ');
    put_text(WINDOW_LEFT, position_word(row, attr), screen_line(data));
}

// Records top, top + 1, ... on the 14 rows; after the last record numbering goes on with 1.
void draw_page(DbfTable& t, std::uint32_t top) {
    const std::uint32_t count = t.record_count();
    for (int i = 0; i < WINDOW_LINES; ++i)
        draw_line(t, (top - 1 + static_cast<std::uint32_t>(i)) % count + 1, WINDOW_TOP + i, ATTR_LINE);
}

void cannot_open() {
    draw_box(26, 10, 52, 12, BOX_SQUARE, ATTR_QUESTION_BOX);
    put_text(27, position_word(11, ATTR_QUESTION_TEXT), " TARNIK.HLP can't open ! \a");
    pause_seconds(2);
    flush_keys();
}

}  // namespace

std::vector<std::string> help_lines() {
    std::vector<std::string> lines;
    for (const HelpSection& s : help_sections()) {
        lines.resize(static_cast<std::size_t>(s.first_record - 1), std::string(HELP_LINE_WIDTH, ' '));
        for (std::size_t i = 0; i < s.count; ++i) {
            std::string line(s.lines[i].substr(0, HELP_LINE_WIDTH));
            line.resize(HELP_LINE_WIDTH, ' ');
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::uint8_t> help_file_image() {
    return dbf_table_image(HELP_FILE_VERSION, {HELP_FILE_DATE[0], HELP_FILE_DATE[1], HELP_FILE_DATE[2]},
                           {{"HELP", static_cast<std::uint8_t>(HELP_LINE_WIDTH)}}, help_lines());
}

bool install_help_file(const std::string& path) {
    const std::vector<std::uint8_t> image = help_file_image();
    return platform::write_whole_file_atomic(path, image.data(), image.size()) == 0;
}

void show_help(const std::string& home, int topic) {
    SavedArea saved(3, 7, 78, 22);
    DbfTable t;
    if (!open_help_file(home, t)) {
        cannot_open();
        return;
    }
    const ScrollRegion region = console().region;
    open_window(WINDOW_LEFT, WINDOW_TOP, WINDOW_RIGHT, WINDOW_BOTTOM, BOX_ALT, ATTR_WINDOW);
    const std::uint32_t count = t.record_count();
    std::uint32_t top =
        topic >= 1 && static_cast<std::uint32_t>(topic) <= count ? static_cast<std::uint32_t>(topic) : 1;
    std::uint32_t record = top;
    int row = WINDOW_TOP;
    draw_page(t, top);
    for (bool open = true; open;) {
        draw_line(t, record, row, ATTR_CURSOR_LINE);
        const KeyCode key = read_key();
        draw_line(t, record, row, ATTR_LINE);
        switch (key) {
            // At the window's edge the lines move by one. The window is drawn again from its
            // new top line rather than scrolled, which would cut the double-width characters
            // that stand in its first column.
            case KEY_ARROW_UP:
                record = record > 1 ? record - 1 : count;
                if (row == WINDOW_TOP) draw_page(t, top = record);
                else --row;
                break;
            case KEY_ARROW_DOWN:
                record = record < count ? record + 1 : 1;
                if (row == WINDOW_BOTTOM) draw_page(t, top = top < count ? top + 1 : 1);
                else ++row;
                break;
            case KEY_HELP_KEY:
                top = record = 1;
                row = WINDOW_TOP;
                draw_page(t, top);
                break;
            default: open = false; break;
        }
    }
    dbf_close(t);
    console().region = region;
    flush_keys();
}

}  // namespace tarnik
