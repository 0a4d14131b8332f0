/*
 * Paints the main screen and turns key presses into one code for the main loop. draw_main_screen
 * lays out the title, record form, frame, dates and row 25, and main_menu then writes the labels
 * and runs the cursor. Between keys the wait loop keeps the clock on row 23 running. The code that
 * comes back is looked up in the dispatch table, so the menu itself starts no screen. The screen
 * has to be drawn before main_menu runs, because the menu paints only labels, clock and quit box.
 */
#include "app/main_menu.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/record_form.h"
#include "console/boxes.h"
#include "console/palette.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/clock.h"

namespace tarnik {

// Items are stored column by column, six to a column, so 0-5, 6-11 and 12-17 are the three columns
// on screen. The cursor arithmetic depends on this order. The first byte of a label is also the
// code Return gives back, so it must match the letter in the dispatch table.
const std::array<MenuItem, MENU_ITEM_COUNT> MENU_ITEMS = {{
    {5, 17, "A･ データの入力"},
    {5, 18, "C･ ｺｰﾙｻｲﾝで検索"},
    {5, 19, "F･ 複合文字列検索"},
    {5, 20, "J･ JCCｺｰﾄﾞで検索"},
    {5, 21, "N･ ﾚｺｰﾄﾞ番号で検索"},
    {5, 22, "L･ 文字列検索出力"},
    {30, 17, "H･ Wkd/Cfm 件数表示"},
    {30, 18, "E･ ｴﾘｱ別交信件数表示"},
    {30, 19, "P･ ログリスト出力"},
    {30, 20, "Q･ ＱＳＬカード発行"},
    {30, 21, "M･ QSL未着未発行確認"},
    {30, 22, "W･ Wkd/Cfm 一覧出力"},
    {57, 17, "T･ データの結合"},
    {57, 18, "G･ ｸﾞﾘｯﾄﾞﾛｹｰﾀｰ"},
    {57, 19, "D･ データの保守"},
    {57, 20, "K･ 環境設定"},
    {57, 21, "S･ 日付と時間で ｿｰﾄ"},
    {57, 22, "I･ JCCﾏｽﾀｰ 一覧表示"},
}};

namespace {

constexpr int LAST_ITEM = MENU_ITEM_COUNT - 1;
constexpr int ITEMS_PER_COLUMN = 6;
// How long one poll of the menu waits before the clock on row 23 is written again.
constexpr int CLOCK_POLL_MS = 200;

// Left to this system: the notice that closes the title line (23 columns).
constexpr const char* AUTHOR_NOTICE = "   JA Station Logbook  ";

// Two bytes per day, Sunday first.
constexpr const char* WEEKDAY_KANJI = "日月火水木金土";

void draw_menu_time() {
    platform::DateTime t = platform::jst_now();
    put_textf(68, position_word(23, ATTR_BANNER), "%02d:%02d:%02d", t.hour, t.minute, t.second);
}

// A poll that times out gives 0 and goes round again, so the time is rewritten about five times a
// second while no key comes.
KeyCode wait_for_key_with_clock() {
    for (;;) {
        draw_menu_time();
        if (KeyCode k = poll_key(CLOCK_POLL_MS)) return k;
    }
}

void draw_item(int item, std::uint8_t attr) {
    const MenuItem& m = MENU_ITEMS[static_cast<std::size_t>(item)];
    put_text(m.column, position_word(m.row, attr), m.label);
}

}  // namespace

void draw_function_key_line(const AppState& state) {
    const std::uint16_t row = position_word(25, ATTR_KEY_LABEL);
    // One page counts as 16 KB: 3 pages are shown as 48.
    if (state.ems_pages > 0) put_textf(3, position_word(25, ATTR_EMS_NOTE), "EMSﾒﾓﾘ %dKﾊﾞｲﾄ使用", state.ems_pages * 16);
    if (state.options.reference_flags & REFERENCE_W) put_text(24, row, " f･6 -W ");
    if (state.options.reference_flags & REFERENCE_V) put_text(33, row, " f･7 -V ");
    put_text(51, row, " f･9 DOS ");
    put_text(61, row, " f･10終了 ");
}

bool draw_main_screen(const AppState& state) {
    flush_keys();
    put_textf(1, position_word(1, ATTR_TITLE), " Kolvo TARNIK Version %-7s%-28s%s", SYSTEM_VERSION,
              state.my_call.c_str(), AUTHOR_NOTICE);
    put_textf(8, position_word(4, ATTR_BANNER), "%14s《   Ｋｏｌｖｏ    ＴＡＲＮＩＫ   》%23s", "", "");
    bool disk_ok = draw_record_form(state);
    // Rows 16-25 are wiped before the frame, the dates and the key line go in; clearing later
    // would remove them.
    clear_rows(16, 25);
    draw_box(2, 16, 79, 24, BOX_ALT, palette::WHITE);
    put_textf(5, position_word(23, ATTR_BANNER), "ログ最終更新日･･ %02d-%02d-%02d", state.last_update.year % 100,
              state.last_update.month, state.last_update.day);
    platform::DateTime today = platform::jst_now();
    // Each weekday character takes two bytes of the string: weekday 3 picks bytes 6 and 7, the
    // character for Wednesday. The remainder keeps the index within the 14 bytes.
    const int w = today.weekday % 7;
    put_textf(45, position_word(23, ATTR_BANNER), "%d年%2d月%2d日 （%c%c）", today.year, today.month, today.day,
              WEEKDAY_KANJI[2 * w], WEEKDAY_KANJI[2 * w + 1]);
    draw_function_key_line(state);
    return disk_ok;
}

std::optional<int> menu_cursor_move(int item, KeyCode key) {
    int next;
    switch (key) {
        case KEY_ARROW_RIGHT:
        case KEY_SPACE:
            // Next column; the last column wraps to the next row of the first.
            if (item == LAST_ITEM) return 0;
            // Item 2 goes to 8, 14, then 20, which is past 17 and becomes 3, the second column's
            // start in a later row being reached only through column one. Item 17 is handled
            // above, as 23 - 17 would give 6 and not 0.
            next = item + ITEMS_PER_COLUMN;
            return next > LAST_ITEM ? next - LAST_ITEM : next;
        case KEY_ARROW_LEFT:
        case KEY_BS:
            // Previous column; the first column wraps to the previous row of the last.
            if (item == 0) return LAST_ITEM;
            // The mirror of the move right: item 3 gives -3, then 14, the last column one row up.
            // Item 0 is handled above, since it would come out as 11.
            next = item - ITEMS_PER_COLUMN;
            return next < 0 ? next + LAST_ITEM : next;
        case KEY_ARROW_UP: return item == 0 ? LAST_ITEM : item - 1;
        case KEY_ARROW_DOWN: return item == LAST_ITEM ? 0 : item + 1;
        default: return std::nullopt;
    }
}

bool quit_prompt() {
    draw_box(30, 19, 52, 21, BOX_SQUARE, ATTR_QUIT_BOX);
    put_text(31, position_word(20, ATTR_QUIT_TEXT), " 終了しますか？  y/n \a");
    KeyCode k = read_key_translated(-1);
    if (k == 'Y' || k == KEY_RETURN) return true;
    // The erased area covers the labels of P, Q and M on rows 19-21, so the caller has to draw the
    // items again after a no.
    draw_box(30, 19, 54, 21, BOX_ERASE, 0);
    return false;
}

int main_menu() {
    for (;;) {
        for (int i = 0; i < MENU_ITEM_COUNT; ++i) draw_item(i, 0);
        int item = 0;
        bool restart = false;
        while (!restart) {
            draw_item(item, ATTR_CURRENT_ITEM);
            KeyCode key = wait_for_key_with_clock();
            draw_item(item, 0);
            key_click();
            // Keys that piled up during the wait are dropped, so a held key cannot run the cursor
            // on after it is released.
            flush_keys();
            if (auto moved = menu_cursor_move(item, key)) {
                item = *moved;
                continue;
            }
            switch (key) {
                case KEY_RETURN: return MENU_ITEMS[static_cast<std::size_t>(item)].label[0];
                case KEY_F1: return 'A';
                case KEY_F2: return 'C';
                case KEY_F3: return 'F';
                case KEY_F4: return 'J';
                case KEY_F5: return 'N';
                case KEY_ESC:
                case KEY_F10:
                    if (quit_prompt()) return MENU_QUIT;
                    restart = true;  // the labels are drawn again, the cursor is back on A
                    break;
                // Letters and other keys leave the menu without moving the cursor; the main loop
                // decides whether a screen belongs to the code.
                default: return translate_key(key);
            }
        }
    }
}

}  // namespace tarnik
