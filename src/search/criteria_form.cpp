/*
 * Runs the form in which the operator enters search criteria and hands them back in a
 * SearchCriteria with Execute or Cancel. The fields are those of the entry screen, edited in the
 * shared entry state and copied into the criteria after every key, with a date range added below
 * them. One loop edits a field, checks the range dates when needed, then lets the key choose the
 * next field. Each call starts from cleared criteria, so nothing typed for an earlier search
 * carries over.
 */
#include "search/criteria_form.h"

#include <cstdio>
#include <cstring>

#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/qso_record.h"
#include "entry/entry_screen.h"
#include "settings/settings_file.h"
#include "entry/field_editor_common.h"
#include "entry/next_field.h"
#include "entry/record_browse.h"
#include "platform/clock.h"
#include "search/search_common.h"
#include "console/palette.h"

namespace tarnik {

namespace {

using namespace field_detail;

// Both digits must also stand in CRITERIA_ORDER, because neighbour() takes a letter it can't find
// there for the first entry.
constexpr FieldLetter LETTER_DATE_FROM = '1';
constexpr FieldLetter LETTER_DATE_TO = '2';
// The field loop's order; after RCV the date range, then the call sign again.
constexpr char CRITERIA_ORDER[] = "CPDTHYFMEGNQLRKSV12";
constexpr int DATE_FROM_COLUMN = 31, DATE_TO_COLUMN = 45, DATE_ROW = 17;

// Steps through CRITERIA_ORDER as a ring. Adding n keeps the sum from going negative before the
// remainder: with 19 entries, -1 from "C" gives (0 - 1 + 19) % 19 = 18, the "2", and +1 from "2"
// gives 38 % 19 = 0, "C" again.
FieldLetter neighbour(FieldLetter l, int direction) {
    const char* p = std::strchr(CRITERIA_ORDER, l);
    const int n = static_cast<int>(std::strlen(CRITERIA_ORDER));
    const int i = p ? static_cast<int>(p - CRITERIA_ORDER) : 0;
    return CRITERIA_ORDER[(i + direction + n) % n];
}

// "240305" becomes "24-03-05". The text must hold at least four characters, since substr throws
// when it starts past the end.
std::string with_dashes(const std::string& yymmdd) {
    return yymmdd.substr(0, 2) + "-" + yymmdd.substr(2, 2) + "-" + yymmdd.substr(4, 2);
}

void draw_criteria_form(RunContext& run, const SearchCriteria& c, std::string_view title) {
    draw_entry_form(run);
    put_text(20, position_word(4, search_detail::ATTR_TITLE), title);
    clear_rows(16, 25);
    char line[64];
    std::snprintf(line, sizeof line, "日付の範囲  [00-00-00]から[%s]まで", with_dashes(c.date_to).c_str());
    put_text(18, position_word(DATE_ROW, palette::CYAN), line);
    draw_box(11, 18, 66, 20, 2, palette::RED);
    put_text(14, position_word(19, palette::WHITE), "★  検索データを入力してください．ＥＳＣで終了  ★");
    show_entry_key_labels();
    flush_keys();
}

// The letter cases leave their text in the shared entry state, from which edit_criteria copies it;
// only the two range dates are edited in c itself. The default case is the upper date.
KeyCode edit_criterion(RunContext& run, FieldLetter l, SearchCriteria& c) {
    const std::uint8_t fep = run.settings.fep_fields();
    switch (l) {
        case LETTER_CALLSIGN: return edit_masked(l, form::CALLSIGN, "!!!!!!!", FIXED_MODE_STAY);
        case LETTER_IGN: return edit_masked(l, form::IGN, "!!!", FIXED_MODE_STAY);
        case LETTER_DATE: return edit_through_template(l, form::DATE, "##-##-##");
        case LETTER_TIME: return edit_through_template(l, form::TIME, "##:##!");
        case LETTER_HIS: return edit_masked(l, form::HIS, "###", FIXED_MODE_STAY);
        case LETTER_MY: return edit_masked(l, form::MY, "###", FIXED_MODE_STAY);
        case LETTER_FREQ: return edit_masked(l, form::FREQ, "#######", FIXED_MODE_STAY);
        case LETTER_MODE: return edit_masked(l, form::MODE, "!!!", FIXED_MODE_STAY);
        case LETTER_CODE: return edit_masked(l, form::CODE, "!!!!!!", FIXED_MODE_STAY);
        case LETTER_GL: return edit_masked(l, form::GL, "!!!!!!", FIXED_MODE_STAY);
        case LETTER_NAME: return edit_free_text(l, form::NAME, fep & FEP_NAME);
        case LETTER_QTH: return edit_free_text(l, form::QTH, fep & FEP_QTH);
        case LETTER_QSL: return edit_masked(l, form::QSL, "!", FIXED_MODE_STAY);
        case LETTER_REMARKS1: return edit_free_text(l, form::REMARKS1, fep & FEP_RMKS1);
        case LETTER_REMARKS2: return edit_free_text(l, form::REMARKS2, fep & FEP_RMKS2);
        case LETTER_SEND: return edit_masked(l, form::SEND, "!", FIXED_MODE_STAY);
        case LETTER_RCV: return edit_masked(l, form::RCV, "!", FIXED_MODE_STAY);
        case LETTER_DATE_FROM: return edit_template(DATE_FROM_COLUMN, position_word(DATE_ROW), "99-99-99", c.date_from);
        default: return edit_template(DATE_TO_COLUMN, position_word(DATE_ROW), "99-99-99", c.date_to);
    }
}

// The date range is checked as the entry screen checks its DATE; date-from "000000" is no
// lower limit. Returns the letter of a wrong field, 0 when both are right.
FieldLetter wrong_range_date(const SearchCriteria& c) {
    // Only the lower date may be all zeros; an upper date of "000000" has to pass date_text_ok
    // like any other.
    if (c.date_from != "000000" && !date_text_ok(c.date_from)) return LETTER_DATE_FROM;
    if (!date_text_ok(c.date_to)) return LETTER_DATE_TO;
    return 0;
}

void show_date_refused() {
    constexpr ErrorBox DATE_ERROR_BOX{16, 52, 18, 50, 19};
    show_error_box(DATE_ERROR_BOX, " 日 付 の 指 定 が 違 い ま す \a");
}

}  // namespace

// Japan time with a two-digit year: 5 March 2024 gives "240305".
std::string today_yymmdd() {
    const platform::DateTime now = platform::jst_now();
    char t[16];
    std::snprintf(t, sizeof t, "%02d%02d%02d", now.year % 100, now.month % 100, now.day % 100);
    return t;
}

CriteriaEnd edit_criteria(RunContext& run, SearchCriteria& c, std::string_view title) {
    EntryState& st = entry_state();
    CorrectionModeScope mode;
    for (;;) {
        // Reached at the start and again after Tab, which throws away everything typed and sets
        // the dates anew.
        clear_criteria(c, today_yymmdd());
        st.form = c.form;
        draw_criteria_form(run, c, title);
        FieldLetter letter = LETTER_CALLSIGN;
        bool restart = false;
        while (!restart) {
            st.letter = letter;
            put_text(1, position_word(25, palette::GREEN_REVERSE), " 実行 ");
            const KeyCode key = edit_criterion(run, letter, c);
            c.form = st.form;
            const KeyCode plain = key & 0xFF;
            const bool range_field = letter == LETTER_DATE_FROM || letter == LETTER_DATE_TO;
            // Escape and Tab skip the check because both abandon the input, so a wrong date can't
            // hold the operator in the form.
            if (plain != KEY_ESC && plain != KEY_TAB && (range_field || key == KEY_F1)) {
                // A wrong date is edited again, as on the entry screen; execution waits for it.
                const FieldLetter wrong = wrong_range_date(c);
                // F1 is refused for either date, from whichever field it is pressed; another key
                // only when the date just edited is the wrong one.
                if (wrong != 0 && (key == KEY_F1 || wrong == letter)) {
                    show_date_refused();
                    letter = wrong;
                    continue;
                }
            }
            if (plain == KEY_ESC || key == KEY_F1) {
                clear_rows(16, 24);
                return plain == KEY_ESC ? CriteriaEnd::Cancel : CriteriaEnd::Execute;
            }
            if (plain == KEY_TAB) {
                restart = true;
                continue;
            }
            // A result that is zero, 0x80 or above, or not in CRITERIA_ORDER leaves the cursor in
            // the same field. Zero must be ruled out first, since strchr would find it at the
            // string's end.
            const FieldLetter next = next_field(run, key, neighbour(letter, -1), neighbour(letter, +1));
            // f･2 .. f･10 lead to their fields; the date range has no letter of its own.
            if (next > 0 && next < 0x80 && std::strchr(CRITERIA_ORDER, next)) letter = next;
        }
    }
}

}  // namespace tarnik
