/*
 * Lets the operator type one width per export item in a window and changes the caller's widths
 * only when the result differs. While being edited the widths are two-character texts; the outer
 * loop draws the window and runs the field loop, then turns the texts into numbers, caps them and
 * starts again if all are 0. The caller's widths are written only after that, so ESC leaves them
 * as they were.
 */
#include "search/export_widths.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr int ITEMS = static_cast<int>(EXPORT_ITEM_COUNT);
constexpr const char* VERTICAL_RULE = "\x86\xA4";  // the PC-98 ruled-line character

std::string width_text(int w) {
    char t[8];
    // Left-aligned and padded to the two characters of the "99" mask: 7 gives "7 ", 28 gives "28".
    std::snprintf(t, sizeof t, "%-2d", w);
    return t;
}

void draw_editor(const std::array<std::string, EXPORT_ITEM_COUNT>& texts) {
    draw_box(24, 3, 34, 20, 3, default_attribute());
    draw_box(23, 2, 35, 21, 0, palette::RED_REVERSE);
    put_text(24, position_word(3, palette::YELLOW_REVERSE), " 項目   幅 ");
    for (int j = 0; j < ITEMS; ++j) {
        char line[32];
        std::snprintf(line, sizeof line, "%-5s%s%s", EXPORT_ITEMS[static_cast<std::size_t>(j)].label, VERTICAL_RULE,
                      texts[static_cast<std::size_t>(j)].c_str());
        put_text(25, position_word(j + 4), line);
    }
}

// A blank field counts as 0, since strtol finds no digits in it.
int value_of(const std::string& t) { return static_cast<int>(std::strtol(trimmed_copy(t).c_str(), nullptr, 10)); }

}  // namespace

bool edit_export_widths(ExportWidths& widths, const std::function<bool(const ExportWidths&)>& store) {
    SavedArea saved(21, 2, 37, 22);
    std::array<std::string, EXPORT_ITEM_COUNT> texts;
    for (int j = 0; j < ITEMS; ++j)
        texts[static_cast<std::size_t>(j)] = width_text(widths[static_cast<std::size_t>(j)]);
    ExportWidths chosen{};
    for (;;) {
        draw_editor(texts);
        int c = 0;
        for (bool editing = true; editing;) {
            std::string& t = texts[static_cast<std::size_t>(c)];
            const KeyCode key = edit_fixed(32, position_word(c + 4), "99", t) & 0xFF;
            switch (key) {
                case KEY_ESC: return false;  // the saved area comes back
                case KEY_F1: editing = false; break;
                case KEY_ARROW_DOWN:
                case KEY_ARROW_RIGHT: c = (c + 1) % ITEMS; break;
                case KEY_ARROW_UP:
                // Adding ITEMS - 1 steps back without going negative: from item 0 it lands on the
                // last one.
                case KEY_ARROW_LEFT: c = (c + ITEMS - 1) % ITEMS; break;
                default: {
                    const int largest = EXPORT_ITEMS[static_cast<std::size_t>(c)].largest;
                    // A width over the limit is replaced and the cursor stays on the item, so the
                    // operator sees the new value: with a limit of 54, 60 becomes 54.
                    if (value_of(t) > largest) {
                        t = width_text(largest);
                        put_text(32, position_word(c + 4), t);
                    } else if (++c == ITEMS) {
                        // c is now one past the last item, so the loop has to end before texts is
                        // indexed with it again.
                        editing = false;
                    }
                }
            }
        }
        bool any = false;
        for (int j = 0; j < ITEMS; ++j) {
            const int w = value_of(texts[static_cast<std::size_t>(j)]);
            const int largest = EXPORT_ITEMS[static_cast<std::size_t>(j)].largest;
            // The arrow keys and f･1 leave a field without the check made on Return, so the limit
            // is applied again here.
            chosen[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(w > largest ? largest : w);
            any |= w != 0;
        }
        if (any) break;
    }
    if (chosen == widths) return false;
    widths = chosen;
    if (store) store(widths);
    put_text(23, position_word(22, palette::CYAN_REVERSE), " 変更あり ！ \a");
    pause_seconds(2);
    return true;
}

}  // namespace tarnik
