/*
 * Runs the grid locator menu and the dialogs behind it: counts, lists, the index rebuild, the
 * position entry and the map. One LocatorIndex lives as long as the menu, and the options that
 * walk the log read through it, so the menu loop starts only after open() has succeeded and
 * close() comes after the loop. The chosen band is kept in a state object that outlasts the
 * screen, while the mode is a local string that the counts edit and the map reads. A walk that
 * ends with OutOfStep leads to a message asking for a rebuild.
 */
#include "awards/grid_locator_screen.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "awards/locator_list.h"
#include "awards/locator_map.h"
#include "awards/prefecture_map.h"
#include "awards/wkd_cfm_list.h"
#include "platform/printer_sink.h"
#include "print/output_file.h"
#include "console/field_editor.h"
#include "console/palette.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace tarnik {

namespace {

// Handed to the walks as their stop test; keys other than ESC do not stop a walk.
bool esc_pending() { return poll_key() == KEY_ESC; }
// Keeps the low byte of what edit_fixed returns; the callers compare only this part with the KEY_
// constants.
KeyCode key_of(KeyCode k) { return static_cast<KeyCode>(k & 0xFF); }

// The position in this table is the band number the filter uses; the last one, 15, is "ALL" and
// equals NO_BAND.
const char* const LABELS[16] = {"1.9", "3.5", "7",   "10",  "14",   "18",   "21",   "24",
                                "28",  "50",  "144", "430", "1200", "2400", "5600", "ALL"};
// Runs in parallel with LABELS, so a change to one table needs the same change in the other.
const int LABEL_COLUMNS[16] = {4, 9, 14, 17, 21, 25, 29, 33, 37, 41, 45, 50, 55, 61, 67, 73};

// The running figures of a count on row 1; the map's figures show in the same place.
void show_counts_on_row1(const LocatorCounts& c) {
    // The padding gives a constant 13 characters up to six digits, so a shorter figure overwrites
    // a longer one: 12 and 3 come out as four blanks, "12/3" and five blanks.
    put_textf(66, position_word(1, palette::WHITE), "%6lu/%-6lu", static_cast<unsigned long>(c.wkd),
              static_cast<unsigned long>(c.cfm));
}

// Waits for a key before the row is cleared, since the menu would otherwise wipe the message at
// once.
void out_of_step() {
    put_text(10, position_word(22, palette::RED_REVERSE), "  エラー！ GLTEMP.NDXを再構築して下さい。 \a");
    flush_and_read_key();
    clear_row(22);
}

// The band and mode choice of a count. False: ESC.
bool choose_band_and_mode(std::string& mode) {
    put_textf(13, position_word(20, palette::CYAN), "MODE =>［%s］ 空白でｵｰﾙﾓｰﾄﾞ", mode.c_str());
    for (int i = 0; i < 16; ++i) put_text(LABEL_COLUMNS[i], position_word(18, palette::WHITE), LABELS[i]);
    // A reference into the kept state: each arrow key changes the stored band immediately, and
    // leaving with ESC does not bring the earlier band back.
    int& band = grid_band_selection();
    for (;;) {
        // Highlighted only while waiting for the key and drawn plain again before the band
        // changes, so that two labels are never left highlighted.
        put_text(LABEL_COLUMNS[band], position_word(18, palette::YELLOW_REVERSE_BLINK), LABELS[band]);
        const KeyCode k = read_key();
        put_text(LABEL_COLUMNS[band], position_word(18, palette::WHITE), LABELS[band]);
        key_click();
        // The choice wraps round: left from 0 goes to 15, right from 15 goes to 0.
        if (k == KEY_ARROW_LEFT) band = band == 0 ? 15 : band - 1;
        else if (k == KEY_ARROW_RIGHT) band = band == 15 ? 0 : band + 1;
        else if (k == KEY_ESC) return false;
        else {
            // Any key other than the two arrows and ESC fixes the band and moves on to the mode
            // field. Leaving that field with something other than RETURN or ESC comes back to the
            // band row.
            put_text(LABEL_COLUMNS[band], position_word(18, palette::CYAN_REVERSE), LABELS[band]);
            const KeyCode e = key_of(edit_fixed(22, position_word(20), "!!!", mode));
            if (e == KEY_ESC) return false;
            if (e == KEY_RETURN) return true;
        }
    }
}

void count_screen(LocatorIndex& gl, AwardsFiles& f, std::string& mode, int k) {
    if (!choose_band_and_mode(mode)) return;
    LocatorFilter filter{grid_band_selection(), mode};
    const LocatorCounts c = count_locators(gl.index(), *f.qso, k, filter, esc_pending, show_counts_on_row1);
    // After ESC the partial figures stay on row 1, but nothing is written beside the menu line,
    // where only complete counts appear.
    if (c.result == LocatorWalk::Stopped) return;
    if (c.result == LocatorWalk::OutOfStep) {
        out_of_step();
        return;
    }
    // Rows 5 and 7 are the menu lines of options 1 and 2. The menu loop clears only row 1 and rows
    // 18 to 24, so the result stays visible next to its option.
    put_textf(52, position_word(k == 4 ? 5 : 7, palette::WHITE), "･････%6lu/%-6lu\a", static_cast<unsigned long>(c.wkd),
              static_cast<unsigned long>(c.cfm));
}

// The map of the prefectures for the same band and mode, beside the grid map (PREFMAP with
// the same extension); an existing file only after a yes, a failure named on row 22.
void write_prefectures_beside(AwardsFiles& f, const std::string& grid_path, const std::string& mode,
                              const ProtectedFiles& protect, const std::string& home) {
    // The prefecture map is a by-product: whatever fails or is refused here leaves the grid map
    // already written as it is, and the caller is not told.
    const std::string path = prefecture_map_path(grid_path);
    // The part after the last slash, or the whole path when there is none: "/out/X.PDF" gives
    // "X.PDF".
    const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (!confirm_output_path(path, name, protect)) return;
    WorkedPrefectures prefs;
    // A failed collection becomes EIO, so that it skips the drawing and reaches the same message
    // as a write error.
    int err = collect_prefectures(*f.qso, LocatorFilter{grid_band_selection(), mode}, prefs) ? 0 : EIO;
    // A u8 literal consists of char8_t, which std::string does not take directly, so it is copied
    // over byte by byte.
    const std::u8string heading = u8"交信した都道府県";
    std::string title(heading.begin(), heading.end());
    // The title names the filter only where it restricts something: band 4 with mode "CW " appends
    // "  14 MHz  CW", while all bands with a blank mode append nothing.
    if (grid_band_selection() != NO_BAND) title += std::string("  ") + LABELS[grid_band_selection()] + " MHz";
    std::string m = mode;
    while (!m.empty() && m.back() == ' ') m.pop_back();
    if (!m.empty()) title += "  " + m;
    if (err == 0) err = write_prefecture_map(prefs, path, map_format_of(path), title, nullptr, choose_paper(home));
    if (err != 0) {
        clear_row(22);
        put_textf(3, position_word(22, palette::YELLOW_REVERSE), "%s: %s\a", screen_text_of(name, 20).c_str(),
                  screen_text_of(platform::sink_error_text("", err).substr(2), 40).c_str());
        flush_and_read_key();
        clear_row(22);
    }
}

// Only a failed write goes round the loop again, asking for another path; ESC, an index out of
// step and success all return.
void map_screen(LocatorIndex& gl, AwardsFiles& f, const AwardsSettings& s, const std::string& mode) {
    for (;;) {
        OutputPathContext c{s.output_drive, s.output_path, s.print.data_files};
        // Protects the QSO table, which the walk below is reading, from being chosen as the output
        // file.
        c.protect.add(f.qso_table_path);
        const auto a = ask_output_path(c, "GLMAP.PDF", OutputPathPrompt{19, 13, 39, palette::GREEN});
        if (!a) {
            clear_row(19);
            return;
        }
        const std::string& typed = a->shown;
        const std::string& path = a->path;
        clear_row(19);
        put_text(28, position_word(19, palette::MAGENTA_BLINK), "出 力 中 ..");
        WorkedSquares squares;
        const LocatorWalk w =
            collect_squares(gl.index(), *f.qso, LocatorFilter{grid_band_selection(), mode}, squares, esc_pending);
        clear_row(19);
        // Nothing has been written at this point, so a stopped walk leaves the disk untouched.
        if (w == LocatorWalk::Stopped) return;
        if (w == LocatorWalk::OutOfStep) {
            out_of_step();
            return;
        }
        const std::u8string heading = u8"交信したグリッドスクエア";
        std::string title(heading.begin(), heading.end());
        if (grid_band_selection() != NO_BAND) title += std::string("  ") + LABELS[grid_band_selection()] + " MHz";
        std::string m = mode;
        while (!m.empty() && m.back() == ' ') m.pop_back();
        if (!m.empty()) title += "  " + m;
        MapSummary sum;
        int error = 0;
        if (!write_locator_map(squares, path, map_format_of(path), title, &sum, &error, choose_paper(s.print.home))) {
            show_output_failure(typed, error);
            continue;  // asked again
        }
        // Comes after the grid map has been written, because its path is derived from the path
        // that was accepted for that map.
        write_prefectures_beside(f, path, mode, c.protect, s.print.home);
        clear_row(1);
        std::string shown = typed;
        // Keeps the end of a long path, where the file name is: 60 bytes become "..." and the last
        // 47, 50 in all. Starting at column 2, that stays clear of the label at column 58.
        if (shown.size() > 50) shown = "..." + shown.substr(shown.size() - 47);
        put_text(2, position_word(1, palette::WHITE), shown);
        put_text(58, position_word(1, palette::WHITE), "Wkd/Cfm");
        show_counts_on_row1(square_counts(squares));
        return;
    }
}

// strtoul skips leading blanks and gives 0 when there are no digits, so a field left blank counts
// as 0.
unsigned number_of(const std::string& s) { return static_cast<unsigned>(std::strtoul(s.c_str(), nullptr, 10)); }

}  // namespace

// The state is created at the first call and lives until the program ends, which is how the band
// survives leaving the screen.
GridLocatorState& grid_locator_state() {
    static GridLocatorState s;
    return s;
}

// Puts the band back to -1, so that the next entry into the screen takes it from the main band
// again.
void reset_grid_locator_state() { grid_locator_state() = GridLocatorState{}; }

int& grid_band_selection() { return grid_locator_state().band; }

void locator_from_position() {
    put_text(14, position_word(19, palette::YELLOW), "東経 [   ]度 [   ]分 [   ]秒");
    put_text(14, position_word(21, palette::YELLOW), "北緯 [   ]度 [   ]分 [   ]秒");
    // Fields 0 to 2 are the longitude on row 19, fields 3 to 5 the latitude on row 21. Field 4,
    // for example, stands at cols[1] = 28 on row 21, the minutes of latitude.
    std::string v[6] = {"   ", "   ", "   ", "   ", "   ", "   "};
    const int cols[3] = {20, 28, 36};
    int i = 0;
    for (;;) {
        const KeyCode k =
            key_of(edit_fixed(static_cast<std::uint16_t>(cols[i % 3]), position_word(i < 3 ? 19 : 21), "###", v[i]));
        if (k == KEY_ESC) return;
        // Going back from the first field leads to the last one.
        if (k == KEY_ARROW_UP || k == KEY_ARROW_LEFT || k == KEY_BS) {
            i = i == 0 ? 5 : i - 1;
            if (k != KEY_ARROW_UP) field_editor_state().edit_start_position = -1;
            continue;
        }
        if (k != KEY_RETURN && k != KEY_ARROW_DOWN) continue;
        // RETURN or down on the sixth field starts the conversion. The index then returns to 0
        // while the texts are kept, so one figure can be corrected without typing the others
        // again.
        if (++i < 6) continue;
        i = 0;
        const Position p{number_of(v[0]), number_of(v[1]), number_of(v[2]),
                         number_of(v[3]), number_of(v[4]), number_of(v[5])};
        clear_row(22);
        const auto gl = locator_of_position(p);
        if (!gl) {
            put_text(50, position_word(20), std::string(30, ' '));  // the last locator goes
            put_text(10, position_word(22, palette::RED_REVERSE),
                     "  エラー！ 東経は180度、北緯は90度まで、分と秒は59までです。 \a");
            continue;
        }
        put_text(50, position_word(20, palette::YELLOW), "ＧＬ：" + full_width_locator(*gl) + "\a");
    }
}

void grid_locator_screen(AwardsFiles& f, AwardsSettings& s) {
    clear_screen();
    if (s.commit_qso_files) s.commit_qso_files();
    if (s.release_reference_indexes) s.release_reference_indexes();
    // Its destructor restores the reference indexes on every way out, exceptions included. It is
    // declared before the LocatorIndex and so destroyed after it: the reference indexes come back
    // only when the borrowed slot has been dealt with.
    struct Reopen {
        const AwardsSettings& s;
        ~Reopen() {
            if (s.reopen_reference_indexes) s.reopen_reference_indexes();
        }
    } reopen{s};
    // Negative only until the first use; later visits keep the band last chosen.
    if (grid_band_selection() < 0) grid_band_selection() = band_of_frequency(s.main_band);
    std::string mode = s.mode;
    // The mode field is three characters wide: "CW" becomes "CW ", and a longer text is cut.
    mode.resize(3, ' ');

    LocatorIndex gl(f, s);
    const auto building = [] { put_text(20, position_word(22, palette::GREEN_BLINK), "しばらくお待ちください"); };
    // Turns the outcome of open() and rebuild() into whether the menu may go on. A failed build is
    // explained here; OpenFailed ends the menu without a message from this function.
    const auto opened = [&](LocatorIndex::Open o) {
        clear_row(22);
        if (o == LocatorIndex::Open::BuildFailed) {
            put_text(20, position_word(19, palette::YELLOW_REVERSE), " インデックスが作成できませんでした \a");
            flush_and_read_key();
            return false;
        }
        return o != LocatorIndex::Open::OpenFailed;
    };
    bool ok = opened(gl.open(building));
    while (ok) {
        clear_rows(18, 24);  // row 25 keeps where the last print job went
        put_text(24, position_word(3, palette::CYAN), "【 グリッドロケーター管理 】");
        put_text(10, position_word(5, palette::YELLOW), "1. スクエア（４桁まで） Wkd/Cfm件数");
        put_text(10, position_word(7, palette::YELLOW), "2. サブスクエア（６桁） Wkd/Cfm件数");
        put_text(10, position_word(9, palette::YELLOW), "3. グリッドロケーター順ログ印刷");
        put_text(10, position_word(11, palette::YELLOW), "4. グリッドロケーター順テキスト出力");
        put_text(10, position_word(13, palette::YELLOW), "5. インデックス再構築(GLTEMP.NDX)");
        put_text(10, position_word(15, palette::YELLOW), "6. グリッドロケーターの計算");
        put_text(10, position_word(16, palette::YELLOW), "7. 交信スクエアの地図（PDF・PNG）");
        put_text(13, position_word(17, palette::CYAN), "処理を選択してください。  [ ]");
        std::string c = " ";
        // This break leaves the menu loop, so close() below still runs.
        if (key_of(edit_fixed(40, position_word(17), "9", c)) == KEY_ESC) break;
        clear_row(1);
        switch (c[0]) {
            case '1': count_screen(gl, f, mode, 4); break;
            case '2': count_screen(gl, f, mode, 6); break;
            case '3':
            case '4': {
                if (c[0] == '3') {
                    put_text(23, position_word(18, palette::WHITE), "よろしいですか？  y/n\a");
                    // Only a yes goes on; every other key, ESC included, returns to the menu.
                    const bool yes = read_key_translated(-1) == 'Y';
                    clear_row(18);
                    if (!yes) break;
                }
                if (list_by_locator(gl.index(), f, s, c[0] == '3') == LocatorWalk::OutOfStep) out_of_step();
                break;
            }
            case '5': {
                put_text(23, position_word(18, palette::WHITE), "よろしいですか？  y/n\a");
                const bool yes = read_key_translated(-1) == 'Y';
                clear_row(18);
                // A failed rebuild leaves no index to walk, so it ends the menu through ok.
                if (yes) ok = opened(gl.rebuild(building));
                break;
            }
            case '6': locator_from_position(); break;
            case '7': map_screen(gl, f, s, mode); break;
            default: break;
        }
    }
    // Reached after a failed open() or rebuild() as well as after ESC.
    gl.close();  // a master index that cannot be reopened is a fatal error
    clear_screen();
}

}  // namespace tarnik
