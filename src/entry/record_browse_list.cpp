// The browser's list window (HOME): QSOs one per line from the browser's record on, with a
// highlight that moves the browser through its order.
#include <string>

#include "console/boxes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "entry/code_window_text.h"
#include "entry/entry_screen.h"
#include "entry/list_scope.h"
#include "entry/record_browse.h"
#include "entry/extension_calls.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_BOX = palette::BLUE;
constexpr std::uint8_t ATTR_LINE = palette::WHITE;
constexpr std::uint8_t ATTR_HIGHLIGHT = palette::YELLOW_REVERSE;
constexpr int LIST_TOP = 15, LIST_BOTTOM = 23;
constexpr int PAGE_BOTTOM = 22;  // a page filled by Roll Up or Roll Down
constexpr std::int32_t ROLL_BACK = 17;

//   COLUMN  TEXT
//   2       "%-6ld %s%-14s": record number, call sign, blanks
//   15      "/" and the suffix when there is one (16 when the call has seven characters)
//   20      date yy-mm-dd, FREQ (4; a point in the fourth place as a blank), MODE, NAME (10),
//           CODE, QTH (18), two blanks apart
void draw_line(int row, std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts, std::uint8_t attr,
               const WholeCalls& whole) {
    const std::uint16_t pos = position_word(row, attr);
    const std::string call = window_text(rec.call_sign(), 7);
    put_textf(2, pos, "%-6ld %s%-14s", static_cast<long>(n), call.c_str(), "");
    const std::string suffix = window_text({rec.potbl.data(), rec.potbl.size()}, 3);
    if (const std::string shown = whole_call_shown(whole, rec, 10); !shown.empty()) put_text(9, pos, shown);
    else if (suffix != "   ") put_text(rec.ign != ' ' ? 16 : 15, pos, "/" + suffix);
    const std::string d = date_text(rec.date.data());
    const std::string date = window_text(d.substr(0, 2) + "-" + d.substr(2, 2) + "-" + d.substr(4, 2), 8);
    std::string freq = window_text(freq_text(rec.freq.data(), 4), 4);
    if (freq[3] == '.') freq[3] = ' ';
    const std::string mode = window_text({rec.mode.data(), rec.mode.size()}, 3);
    const std::string name = window_text({rec.name.data(), rec.name.size()}, 10);
    const std::string code = window_text({rec.code.data(), rec.code.size()}, 6);
    const std::string qth = window_text(texts.get(CompanionText::QTH), 18);
    put_textf(20, pos, "%s  %s  %s  %s  %s  %s", date.c_str(), freq.c_str(), mode.c_str(), name.c_str(), code.c_str(),
              qth.c_str());
}

// Lines from the cursor's record on, down to `last_row` or the end of the order; the cursor
// then stands on its record again.
void fill_page(BrowseOrder& cursor, int last_row) {
    clear_region();
    const std::uint32_t kept = cursor.current();
    for (int row = LIST_TOP; row <= last_row; ++row) {
        draw_line(row, cursor.current(), cursor.record(), browse_read_texts(cursor.run(), cursor.record()), ATTR_LINE,
                  cursor.run().whole_calls);
        if (row == last_row || !cursor.skip(+1)) break;
    }
    cursor.go_to(kept);
}

// A step in the order; past either end a click and the end record. False at an end.
bool step(BrowseOrder& cursor, std::int32_t n) {
    if (cursor.skip(n)) return true;
    key_click();
    if (n > 0) cursor.last();
    else cursor.first();
    return false;
}

}  // namespace

void list_window(BrowseOrder& cursor) {
    clear_row(25);
    ListScope scope(14);  // rows 14-24
    draw_box(1, 14, 80, 24, BOX_ALT, ATTR_BOX);
    set_scroll_region(2, LIST_TOP, 79, LIST_BOTTOM);
    fill_page(cursor, LIST_BOTTOM);

    int row = LIST_TOP;
    for (;;) {
        const CompanionEntry texts = browse_read_texts(cursor.run(), cursor.record());
        show_record(cursor.current(), cursor.record(), texts, cursor.run().whole_calls);
        draw_line(row, cursor.current(), cursor.record(), texts, ATTR_HIGHLIGHT, cursor.run().whole_calls);
        const KeyCode key = read_key();
        draw_line(row, cursor.current(), cursor.record(), texts, ATTR_LINE, cursor.run().whole_calls);
        switch (key) {
            case KEY_ARROW_UP:
                if (!step(cursor, -1)) break;
                if (row > LIST_TOP) --row;
                else scroll_region_down();
                break;
            case KEY_ARROW_DOWN:
                if (!step(cursor, +1)) break;
                if (row < LIST_BOTTOM) ++row;
                else scroll_region_up();
                break;
            case KEY_ROLL_DOWN:
            case KEY_ROLL_UP:
                step(cursor, key == KEY_ROLL_DOWN ? +1 : -ROLL_BACK);
                fill_page(cursor, PAGE_BOTTOM);
                row = LIST_TOP;
                break;
            case KEY_RETURN:
            case KEY_ESC:
            case KEY_HOME_CLR: return;
            default: break;
        }
    }
}

}  // namespace tarnik
