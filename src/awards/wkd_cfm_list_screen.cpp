/*
 * Asks where the list goes, then repeats a cycle of selecting, choosing the kind of list and
 * producing it until ESC is pressed in the selection fields. The output choice is made once and
 * holds for the whole visit. With a file, the lists made are written one after another into the
 * same open file, which is committed on the way out; with a printer, each list is a job of its
 * own. The selection travels in one WkdCfmSelection: the entry fields fill it, wkd_cfm_heading
 * adjusts it, and the list writer reads it.
 */
#include <cstdio>
#include <string>

#include "awards/award_print_job.h"
#include "awards/shown_text.h"
#include "awards/wkd_cfm_list.h"
#include "db/band_marks.h"
#include "db/qso_record.h"
#include "db/text_output.h"
#include "print/output_file.h"
#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "console/palette.h"

namespace tarnik {

namespace {

// Handed to the list writers as their stop test; a key other than ESC does not stop a list.
bool esc_pending() { return poll_key() == KEY_ESC; }

// Keeps the low byte of an editor's result, so that it can be compared with the plain KEY_
// constants.
KeyCode key_of(KeyCode k) { return static_cast<KeyCode>(k & 0xFF); }

// In band order: entry b belongs to the letter 'A' + b.
const char* const WIDE_BAND_TEXTS[BAND_COUNT] = {"１．９",  "３．５",  "７  ",     "１０ ",    "１４ ",
                                                 "１８ ",   "２１ ",   "２４ ",    "２８ ",    "５０ ",
                                                 "１４４ ", "４３０ ", "１２００", "２４００", "５６００"};

void show_band_letters() {
    for (int b = 0; b < BAND_COUNT; ++b) {
        // Eight bands go in the left column, rows 13-20, and the other seven in the right one,
        // rows 13-19. Band 9, for example, is letter J at column 44, row 14. Row 20 on the right
        // stays free for P.
        const int col = b < 8 ? 17 : 44;
        const int row = 13 + (b < 8 ? b : b - 8);
        put_textf(col, position_word(row, palette::WHITE), "%c.%11sＭＨｚ", 'A' + b, WIDE_BAND_TEXTS[b]);
    }
    put_text(44, position_word(20, palette::WHITE), "P.   オールバンド");
}

// The output file, asked until one can be created. False: ESC.
bool ask_output_file(const AwardsFiles& f, const AwardsSettings& s, TextOutputFile& out, std::string& shown, int row,
                     int label_col, int field_col) {
    OutputPathContext c{s.output_drive, s.output_path, s.print.data_files};
    c.protect.add(f.qso_table_path);
    OutputPathPrompt p;
    p.row = row;
    p.label_col = label_col;
    p.field_col = field_col;
    // The prompt tries each path through this callback, so on success out is already open and the
    // caller can write to it at once.
    const auto a = ask_output_path(c, "LOGLST.TXT", p, [&out](const std::string& path) { return out.open(path); });
    if (!a) return false;
    shown = a->shown;
    return true;
}

// The date fields hold their six digits; the template shows the separators.
std::string today_yymmdd() {
    const platform::DateTime t = platform::jst_now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", t.year % 100, t.month, t.day);
    return buf;
}

// Non-digits are dropped, so "991231" and "99-12-31" give the same date. "000000" and text that
// does not convert both give three zero bytes, which as date_from mean no lower bound.
std::array<std::uint8_t, 3> date_of(const std::string& yymmdd) {
    std::string digits;
    for (char c : yymmdd)
        if (c >= '0' && c <= '9') digits += c;
    std::array<std::uint8_t, 3> d{};
    if (digits == "000000" || !date_from_text(digits, d)) return {};
    return d;
}

// A date of the range as the entry screen checks its DATE; "00-00-00" as date-from is no
// lower bound.
bool range_date_ok(const std::string& yy_mm_dd, bool from) {
    std::string digits;
    for (char c : yy_mm_dd)
        if (c != '-') digits += c;
    // The zero date passes only as date-from; as date-to it has to get through date_text_ok like
    // other dates.
    return (from && digits == "000000") || date_text_ok(digits);
}

// Holds the message for two seconds and then clears row 24; the caller edits the same field again.
void show_date_refused() {
    put_text(20, position_word(24, palette::YELLOW_REVERSE), " 日 付 の 指 定 が 違 い ま す \a");
    pause_seconds(2);
    clear_row(24);
}

// The five selection fields. False: ESC.
bool edit_selection(WkdCfmSelection& sel, std::string& date_from, std::string& date_to) {
    // Local to the call, so the code kind starts blank for each list, while the mode in sel
    // carries over from the list before.
    std::string kind = " ";
    int field = 0;
    for (;;) {
        KeyCode k = 0;
        switch (field) {
            case 0: k = edit_fixed(29, position_word(21), "!!!!!!!!!!!!!", sel.bands); break;
            case 1: k = edit_fixed(56, position_word(21), "!!!", sel.mode); break;
            case 2: k = edit_fixed(29, position_word(22), "9", kind); break;
            case 3: k = edit_template(29, position_word(23), "99-99-99", date_from); break;
            case 4: k = edit_template(43, position_word(23), "99-99-99", date_to); break;
        }
        k = key_of(k);
        if (k == KEY_ESC) return false;
        if (k == KEY_ARROW_UP || k == KEY_ARROW_LEFT || k == KEY_BS) {
            // Going back wraps round from the first field to the last.
            field = field == 0 ? 4 : field - 1;
            if (k != KEY_ARROW_UP) field_editor_state().edit_start_position = -1;
            continue;
        }
        if ((field == 3 || field == 4) && !range_date_ok(field == 3 ? date_from : date_to, field == 3)) {
            show_date_refused();
            continue;
        }
        // Only the first position is tested here: A-O for a band, or P for all bands. Letters
        // further on are left to wkd_cfm_heading, which blanks those it does not know.
        if (field == 0 && !(sel.bands[0] >= 'A' && sel.bands[0] <= 'P')) continue;
        if (field == 2 && !(kind[0] >= '1' && kind[0] <= '6')) continue;
        if (field == 4) {
            // Turns the menu digit into the FLG character of the master index: '1' becomes '3' and
            // '6' becomes '8'.
            sel.flg = static_cast<char>(kind[0] + 2);
            return true;
        }
        ++field;
    }
}

}  // namespace

void wkd_cfm_list_screen(AwardsFiles& f, const AwardsSettings& s) {
    clear_screen();
    draw_box(11, 3, 71, 9, BOX_SQUARE, palette::WHITE);
    // Stays closed when the printer is chosen; is_open() is what later tells the two outputs
    // apart.
    TextOutputFile out;
    std::string shown_name;
    bool ten_inch = false;
    for (;;) {
        put_text(21, position_word(5, palette::WHITE), "出 力 先    P. プリンタ     F. ファイル  [ ]");
        // Wipes the 10-inch question that an answer other than Y or N leaves in row 7; columns
        // 12-69 lie inside the frame.
        put_text(12, position_word(7), std::string(58, ' '));
        std::string choice = " ";
        if (key_of(edit_fixed(63, position_word(5), "!", choice)) == KEY_ESC) {
            clear_screen();
            return;
        }
        if (choice[0] == 'F') {
            if (!ask_output_file(f, s, out, shown_name, 7, 16, 42)) {
                clear_screen();
                return;
            }
            break;
        }
        if (choice[0] == 'P') {
            put_text(21, position_word(7, palette::WHITE), "１０インチプリンタですか？  y/n  [ ]");
            std::string yn = " ";
            if (key_of(edit_fixed(55, position_word(7), "!", yn)) == KEY_ESC) {
                clear_screen();
                return;
            }
            // Goes back to the choice of output, not just to this question.
            if (yn[0] != 'Y' && yn[0] != 'N') continue;
            ten_inch = yn[0] == 'Y';
            break;
        }
    }

    WkdCfmSelection sel;
    sel.mode = s.mode;
    // The mode field is edited at a fixed width of three.
    sel.mode.resize(3, ' ');
    sel.lines_per_page = s.print_lines;
    for (;;) {
        flush_keys();
        clear_rows(19, 24);
        put_text(23, position_word(11, palette::CYAN_REVERSE), "  Ｗｋｄ／Ｃｆｍ  一 覧 の 出 力　");
        // Bands and dates start afresh for each list.
        sel.bands = std::string(13, ' ');
        std::string date_from = "000000", date_to = today_yymmdd();
        show_band_letters();
        put_textf(15, position_word(21, palette::YELLOW), "周波数を選択 [%13s]   電波型式 [%s]空白でｵｰﾙﾓｰﾄﾞ", "",
                  sel.mode.c_str());
        put_text(15, position_word(22, palette::YELLOW), "コードを選択 [ ]   1.ＤＸ  2.市  3.郡  4.区  5.町  6.村");
        put_textf(15, position_word(23, palette::YELLOW), "日付の指定   [00-00-00]から[%.2s-%.2s-%.2s]まで",
                  date_to.c_str(), date_to.c_str() + 2, date_to.c_str() + 4);
        if (!edit_selection(sel, date_from, date_to)) break;
        sel.date_from = date_of(date_from);
        sel.date_to = date_of(date_to);
        // Must run before the list is written, because it also cleans up sel.bands, which the
        // writer reads.
        const std::string heading = wkd_cfm_heading(sel);
        put_text(15, position_word(24, palette::WHITE), "処理を選択  Y.Wkd/Cfm一覧  M.未交信一覧  C.未ｺﾝﾌｧｰﾑ一覧");
        const KeyCode t = read_key_translated(-1);
        // Any other key, ESC included, drops this selection and starts the entry again.
        if (t != 'Y' && t != 'M' && t != 'C') continue;
        sel.type = static_cast<char>(t);
        clear_rows(24, 25);
        clear_rows(1, 2);
        put_text(31, position_word(24, palette::CYAN_BLINK), "出  力  中  ！");
        put_text(5, position_word(1, palette::WHITE), heading);
        const char flg = sel.flg;
        // Looks for a first entry whose key begins with the FLG character; 0 means the kind has
        // none. Doing this before the output starts keeps an empty job from being created.
        const std::uint32_t first = ndx_seek(*f.master_flg_code, std::string_view(&flg, 1), 1);
        if (first == 0) {
            put_text(25, position_word(24, palette::RED_REVERSE), "  該当データがありません ！  \a");
            pause_seconds(2);
            continue;
        }
        // Confirmed codes are counted separately only for the "Y" list; "M" and "C" show a single
        // total.
        const auto shown = [&](const char* code, const WkdCfmResult& r) {
            if (sel.type == 'Y')
                put_textf(5, position_word(2, palette::WHITE), "ｺｰﾄﾞ %.6s   Wkd.%lu／Cfm.%lu",
                          shown_bytes(code).c_str(), static_cast<unsigned long>(r.listed),
                          static_cast<unsigned long>(r.confirmed));
            else
                put_textf(5, position_word(2, palette::WHITE), "ｺｰﾄﾞ %.6s   %lu件", shown_bytes(code).c_str(),
                          static_cast<unsigned long>(r.listed));
        };
        if (out.is_open()) write_wkd_cfm_list(f, sel, heading, out.text, esc_pending, shown);
        else {
            // One job per list; row 25 keeps where it went until the next list starts.
            SpooledAwardPrinter printer(s.print);
            const WkdCfmResult r =
                print_wkd_cfm_list(f, sel, heading, printer, ten_inch, s.left_margin, esc_pending, shown);
            // Tells the job whether the list was cut short by ESC.
            printer.finish(r.stopped);
        }
    }
    // Reached by ESC in the selection fields, even if no list was made; the file then holds just
    // this line end.
    if (out.is_open()) {
        // The file takes its name only when the whole list is in it.
        text_write_string("\r\n", out.text);
        if (const int e = out.commit(); e != 0) show_output_failure(shown_name, e);
    }
    clear_screen();
}

}  // namespace tarnik
