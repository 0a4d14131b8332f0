#include "entry/qsos_by_code.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "console/boxes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/band_marks.h"
#include "db/companion_file.h"
#include "db/master_lookup.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "entry/code_window_text.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"
#include "entry/list_scope.h"
#include "entry/record_browse.h"
#include "platform/text.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_MENU_BOX = palette::WHITE;
constexpr std::uint8_t ATTR_MENU_TITLE = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_MENU_CHOICE = palette::WHITE;
constexpr std::uint8_t ATTR_MENU_CURRENT = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_HEADING = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_LIST_BOX = palette::RED;
constexpr std::uint8_t ATTR_COLUMNS = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_LINE = palette::WHITE;
constexpr std::uint8_t ATTR_HIGHLIGHT = palette::CYAN_REVERSE;

// The scrolling list area inside the box of rows 14-24.
constexpr int LIST_TOP = 16, LIST_BOTTOM = 23;

constexpr const char* CHOICES[4] = {"1. そのまま検索", "2. 現在のバンド", "3. 現在のモード", "4. バンドモード"};

#define RULE "\x86\xA5"
constexpr const char* COLUMN_HEADER = " No   ＣＡＬＬ  " RULE "ＤＡＴＥ" RULE " TIME " RULE "FREQ" RULE "MODE" RULE
                                      " CODE " RULE " ＮＡＭＥ   " RULE "Q" RULE "S" RULE "R";
#undef RULE

using platform::trimmed;

bool begins_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Which codes the key takes: a city key (four characters) the city and its wards, a county
// key (five) the county and its towns and villages; a six-character key every code under it.
bool key_takes(const std::string& key, std::string_view code) {
    if (code.size() < 6) return false;
    const int kind = code_kind(code.data());
    if (key.size() == 4) return kind == 4 || kind == 6;
    if (key.size() == 5) return kind == 5 || kind == 7;
    return true;
}

// The first entry of the QSO "CODE" index from where it stands (inclusive) that the key
// takes, while the key matches; 0 when there is none.
std::uint32_t first_taken(IndexFile& ix, std::uint32_t n, const std::string& key) {
    while (n != 0) {
        const std::string_view code = ndx_current_key(ix);
        if (!begins_with(code, key)) return 0;
        if (key_takes(key, code)) return n;
        n = ndx_next(ix);
    }
    return 0;
}

// A QSO the index names; one that cannot be read ends the system.
QsoRecord read_qso(LogFiles& f, std::uint32_t n, std::string_view index_key = {}) {
    std::vector<std::uint8_t> data(f.qso.data_length());
    if (data.size() < QSO_DATA_LENGTH) raise_fatal(err::NOT_A_TABLE, 0, f.qso.path);
    const ErrorCode rc = dbf_read(f.qso, n, data.data());
    if (rc == err::RECORD_PAST_END || rc == err::RECORD_BELOW_1) raise_fatal(err::NEEDS_REBUILD, 0, f.qso.path);
    if (rc != err::OK) raise_fatal(rc, 0, f.qso.path);
    QsoRecord q;
    qso_unpack(data.data(), q);
    if (!index_key.empty() && std::string_view(q.code.data(), q.code.size()) != index_key)
        raise_fatal(err::NEEDS_REBUILD, 0, f.qso.path);
    return q;
}

// The QSO passes the menu's choice: 2 its band is the form's, 3 its mode is, 4 both.
bool passes_choice(int choice, const QsoRecord& q, BandIndex form_band, std::string_view form_mode) {
    const bool band_ok = band_of_frequency(freq_text(q.freq.data(), 4)) == form_band;
    const bool mode_ok = std::string_view(q.mode.data(), q.mode.size()) == form_mode;
    switch (choice) {
        case 2: return band_ok;
        case 3: return mode_ok;
        case 4: return band_ok && mode_ok;
        default: return true;
    }
}

void draw_line(int row, std::size_t number, const QsoRecord& q, std::uint8_t attr) {
    const std::uint16_t pos = position_word(row, attr);
    const std::string call = window_text(q.call_sign(), 7);
    put_textf(2, pos, "%3d  %s%64s", static_cast<int>(number), call.c_str(), "");
    const std::string suffix = window_text({q.potbl.data(), q.potbl.size()}, 3);
    if (suffix != "   ") put_text(q.ign != ' ' ? 14 : 13, pos, "/" + suffix);
    const std::string d = date_text(q.date.data()), t = time_text(q.time.data());
    put_text(20, pos, window_text(d.substr(0, 2) + "-" + d.substr(2, 2) + "-" + d.substr(4, 2), 8));
    put_text(30, pos, window_text(t.substr(0, 2) + ":" + t.substr(2, 3), 6));
    put_text(38, pos, window_text(freq_text(q.freq.data(), 4), 4));
    put_text(45, pos, window_text({q.mode.data(), q.mode.size()}, 3));
    put_text(50, pos, window_text({q.code.data(), q.code.size()}, 6));
    put_text(58, pos, window_text({q.name.data(), q.name.size()}, 12));
    const std::string qsl = window_text({q.qsl.data(), q.qsl.size()}, 3);
    put_textf(72, pos, "%c  %c  %c ", qsl[0], qsl[1], qsl[2]);
}

// The QSO shown on the form as the record browser shows a record; the form itself keeps the
// QSO being typed or corrected.
void show_on_form(RunContext& run, std::uint32_t n) {
    LogFiles& f = run.log();
    const QsoRecord q = read_qso(f, n);
    CompanionEntry texts;
    // A companion entry that cannot be read shows as empty texts: only the display suffers.
    if (q.ofs != 0 && f.open_companion() && companion_read(f.companion, q.ofs, texts) != err::OK)
        texts = CompanionEntry{};
    show_record(n, q, texts, run.whole_calls);
}

// The small menu of which QSOs with the code to list (all, or those of the current band,
// mode, or both); false for ESC.
bool ask_choice(bool wide, int& choice) {
    draw_box(41, 14, 58, 20, BOX_ROUNDED, ATTR_MENU_BOX);
    draw_box(42, 15, 57, 19, BOX_ERASE, 0);
    put_text(42, position_word(15, ATTR_MENU_TITLE), wide ? "<区・町・村検索>" : "<通常コード検索>");
    for (;;) {
        for (int i = 1; i <= 4; ++i)
            put_text(42, position_word(15 + i, i == choice ? ATTR_MENU_CURRENT : ATTR_MENU_CHOICE), CHOICES[i - 1]);
        const KeyCode key = read_key();
        if (key == KEY_ARROW_UP) {
            choice = choice == 1 ? 4 : choice - 1;
        } else if (key == KEY_ARROW_DOWN) {
            choice = choice == 4 ? 1 : choice + 1;
        } else if (key >= '1' && key <= '4') {
            choice = key - '0';
            return true;
        } else {
            return key != KEY_ESC;
        }
    }
}

void draw_list_frame(const std::string& key, const std::string& master_qth, bool wide) {
    clear_row(25);
    put_text(1, position_word(4, palette::CYAN), " No              ");
    draw_box(1, 14, 80, 24, BOX_ALT, ATTR_LIST_BOX);
    draw_box(2, 15, 79, 23, BOX_ERASE, 0);
    char heading[96];
    const int length = std::snprintf(heading, sizeof heading, " %s %s %s ", key.c_str(), master_qth.c_str(),
                                     wide ? "<区・町・村検索>" : "<通常コード検索>");
    put_text((82 - length) / 2, position_word(14, ATTR_HEADING), heading);
    put_text(2, position_word(15, ATTR_COLUMNS), COLUMN_HEADER);
    set_scroll_region(2, LIST_TOP, 79, LIST_BOTTOM);
}

}  // namespace

int& qsos_by_code_choice() { return entry_state().qsos_by_code_choice; }

std::string qsos_by_code_key(const char code[6], bool wide) {
    std::size_t length = 6;
    if (!wide) {
        switch (code_kind(code)) {
            case 4:
            case 6: length = 4; break;  // a city, or a ward: its city
            case 5:
            case 7: length = 5; break;  // a county, or a town or village: its county
            default: break;
        }
    }
    return std::string(code, length);
}

int qsos_by_code(RunContext& run, bool wide) {
    EntryState& st = entry_state();
    LogFiles& files = run.log();
    if (!files.open_qso() || !files.code()) return 1;
    const std::string key = qsos_by_code_key(st.form.field(form::CODE), wide);

    IndexFile& ix = *files.code();
    std::uint32_t n = first_taken(ix, ndx_seek(ix, key, static_cast<int>(key.size())), key);
    if (n == 0) return 1;
    read_qso(files, n, ndx_current_key(ix));

    std::string master_qth;
    if (files.has_master()) {
        MasterFiles m = files.master_files();
        std::string code = key;
        code.resize(6, ' ');
        MasterRecord entry;
        if (check_code(m, code.c_str(), &entry) == 1)
            master_qth = trimmed(window_text({entry.qth.data(), entry.qth.size()}, 28));
    }

    ListScope scope(4);  // rows 4-24
    int& choice = qsos_by_code_choice();
    if (!ask_choice(wide, choice)) return 0;
    draw_list_frame(window_text(key, key.size()), master_qth, wide);

    // The walk: every QSO the key takes that passes the choice, at most QSOS_BY_CODE_MAX.
    const BandIndex form_band = band_of_frequency(st.form.text(form::FREQ));
    const std::string_view form_mode = st.form.text(form::MODE);
    std::vector<std::uint32_t> listed;
    int row = LIST_TOP - 1;
    while (n != 0) {
        if (poll_key() != 0) return 0;  // a key ends the whole operation
        const QsoRecord q = read_qso(files, n, ndx_current_key(ix));
        if (passes_choice(choice, q, form_band, form_mode)) {
            listed.push_back(n);
            if (row < LIST_BOTTOM) ++row;
            else scroll_region_up();
            draw_line(row, listed.size(), q, ATTR_LINE);
            if (listed.size() == QSOS_BY_CODE_MAX) break;
        }
        n = first_taken(ix, ndx_next(ix), key);
    }

    if (listed.empty()) {
        put_textf(2, position_word(LIST_TOP, ATTR_HIGHLIGHT), "%25s-- 該当データがありません --%25s\a", "", "");
        flush_and_read_key();
        return 0;
    }

    // The highlight from the last line listed; every move shows its QSO on the form.
    put_text(30, position_word(24, ATTR_LIST_BOX), "[↑]・[↓]キーで前後\a");
    std::size_t current = listed.size() - 1;
    for (;;) {
        draw_line(row, current + 1, read_qso(files, listed[current]), ATTR_HIGHLIGHT);
        const KeyCode k = read_key();
        draw_line(row, current + 1, read_qso(files, listed[current]), ATTR_LINE);
        if (k == KEY_ARROW_UP) {
            if (current == 0) {
                key_click();
            } else {
                --current;
                if (row > LIST_TOP) --row;
                else scroll_region_down();
            }
        } else if (k == KEY_ARROW_DOWN) {
            if (current + 1 == listed.size()) {
                key_click();
            } else {
                ++current;
                if (row < LIST_BOTTOM) ++row;
                else scroll_region_up();
            }
        } else {
            return 0;
        }
        show_on_form(run, listed[current]);
    }
}

}  // namespace tarnik
