/*
 * Works in two stages: an optional pass that raises marks in the master file from the QSO table,
 * then a loop that counts those marks per band for a chosen kind. The counting reads only the
 * master file, so it shows QSOs only as far as a pass has taken them in. The number of the last
 * record taken in is kept in the settings and offered as the next starting point.
 */
#include "awards/wkd_cfm_screen.h"

#include <cstdio>
#include <string>

#include "awards/area_count.h"
#include "awards/wkd_cfm_marks.h"
#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/palette.h"

namespace tarnik {

namespace {

bool esc_pending() { return poll_key() == KEY_ESC; }

// The first part: the log data checked (and marked) before counting. False: ESC, back to the
// main menu.
bool run_check(AwardsFiles& f, AwardsSettings& s) {
    clear_screen();
    draw_box(11, 5, 71, 11, BOX_SQUARE, palette::YELLOW);
    put_text(15, position_word(6, palette::CYAN), "ＪＣＣ・ＪＣＧ管理のため、ログデータをチェックします．");
    put_text(15, position_word(8, palette::CYAN), "何番から実施しますか ？      [f･10] = チェック省略");
    put_text(15, position_word(10, palette::CYAN), "［ＥＳＣ］で戻る．     ﾚｺｰﾄﾞﾅﾝﾊﾞｰ [      ]");
    // Offers the last record counted, so an unchanged start takes that record in once more; this
    // is harmless because marks only rise.
    std::string field = s.last_counted_record;
    field.resize(6, ' ');
    const KeyCode k = static_cast<KeyCode>(edit_fixed(50, position_word(10), "######", field) & 0xFF);
    if (k == KEY_ESC) {
        clear_screen();
        return false;
    }
    // Skips the pass: the counts use the marks as they stand, and the stored number does not
    // change.
    if (k == KEY_F10) return true;
    const std::uint32_t count = f.qso->record_count();
    const std::uint32_t start = marks_start_number(field, count);
    put_text(26, position_word(12, palette::GREEN_BLINK), "しばらくお待ちください．");
    put_textf(37, position_word(14, palette::WHITE), " / %-lu", static_cast<unsigned long>(count));
    MarksFiles m{*f.master, *f.master_code};
    MarksPass pass;
    pass.stop_requested = esc_pending;
    pass.progress = [](std::uint32_t n) {
        put_textf(31, position_word(14, palette::WHITE), "%6lu", static_cast<unsigned long>(n));
    };
    // ESC ends the pass early but not the screen: what was taken in is still committed and the
    // counting follows. If record 121 is the first not taken in, "120" is stored.
    const std::uint32_t next = check_log_for_marks(m, *f.qso, start, pass);
    // The marks are made durable before the start number moves past them.
    if (const ErrorCode rc = dbf_commit(*f.master); rc != err::OK) raise_fatal(rc, 0, f.master->path);
    s.last_counted_record = last_counted_text(next);
    // The settings in memory are updated in either case; saving them depends on a callback being
    // set.
    if (s.store_last_counted) s.store_last_counted(s.last_counted_record);
    return true;
}

void show_header() {
    clear_screen();
    static const char* const groups[6] = {"1.ＤＸWkd/Cfm", "2.市Wkd/Cfm", "3.郡Wkd/Cfm",
                                          "4.区Wkd/Cfm",   "5.町Wkd/Cfm", "6.村Wkd/Cfm"};
    std::string header;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) header += "│";
        header += groups[i];
    }
    header += " ";
    put_text(1, position_word(3, palette::YELLOW_REVERSE), header);
    for (int b = 0; b < BAND_COUNT; ++b)
        put_text(1, position_word(5 + b, palette::CYAN), BAND_COUNT_LABELS[static_cast<std::size_t>(b)]);
}

// The second part: the counts shown.
void run_counts(AwardsFiles& f) {
    show_header();
    // Typing '0' sets this to 1; each finished kind moves it on, and after kind 6 it returns to 0
    // and the prompt waits again.
    int continuous = 0;  // the next kind of "0", 0 when not running
    for (;;) {
        flush_keys();
        put_text(9, position_word(21, palette::YELLOW), "番号を指定してください．[ ]   '0'で1～6連続");
        int kind = 0;
        if (continuous != 0) {
            kind = continuous;
        } else {
            std::string c = " ";
            const KeyCode k = static_cast<KeyCode>(edit_fixed(34, position_word(21), "9", c) & 0xFF);
            if (k == KEY_ESC) return;
            if (c[0] == '0') kind = continuous = 1;
            else if (c[0] >= '1' && c[0] <= '6') kind = c[0] - '0';
            else continue;
        }
        // Kinds 1-6 are the FLG characters '3'-'8'.
        const char flg = static_cast<char>('2' + kind);
        KindCounts counts;
        bool found = false;
        put_text(30, position_word(23, palette::GREEN_BLINK), "カ ウ ン ト 中");
        // ESC while counting leaves the whole screen, a running '0' sequence included, and the
        // partial counts are not shown.
        if (!count_kind_marks(*f.master, *f.master_flg_code, flg, counts, found, esc_pending)) return;
        clear_row(23);
        // A kind without entries draws nothing and does not beep, but a sequence still goes on to
        // the next kind.
        if (found) {
            for (int b = 0; b < BAND_COUNT; ++b) {
                const auto i = static_cast<std::size_t>(b);
                if (counts.wkd[i] == 0 && counts.cfm[i] == 0) continue;
                std::string cfm = five_columns(counts.cfm[i]);
                // Moves the confirmed count up against the slash and pads it on the right: 12
                // becomes "12   ", which also covers older digits.
                cfm.erase(0, cfm.find_first_not_of(' '));
                cfm.resize(5, ' ');
                // Each kind has a 13-column slot, so kind 3 starts at column 31; the row matches
                // the band label drawn by show_header.
                put_text(5 + 13 * (kind - 1), position_word(5 + b, palette::WHITE),
                         five_columns(counts.wkd[i]) + "/" + cfm);
            }
            beep();
        }
        if (continuous != 0) continuous = kind < 6 ? kind + 1 : 0;
    }
}

}  // namespace

void wkd_cfm_count_screen(AwardsFiles& f, AwardsSettings& s) {
    // ESC at the record number has already cleared the screen.
    if (!run_check(f, s)) return;
    run_counts(f);
    clear_screen();
}

}  // namespace tarnik
