// CODE: the award code, checked against the master file, found through the code windows,
// and shown with its worked/confirmed marks.
#include <string>

#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/band_marks.h"
#include "db/master_lookup.h"
#include "db/ndx_file.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"
#include "entry/field_clipboard.h"
#include "entry/field_editor_common.h"
#include "entry/field_editors.h"
#include "entry/field_hooks.h"

namespace tarnik {

using namespace field_detail;

namespace {

constexpr ErrorBox CODE_ERROR_BOX{38, 77, 40, 75, 41};
constexpr KeyCode SHIFTED(KeyCode k) { return static_cast<KeyCode>(KEY_SHIFT_FLAG | k); }

// The ruled line between the key names of the prompt.
#define RULE "\x86\xA5"

void show_code_prompt(bool domestic) {
    const std::uint16_t row15 = position_word(15, ATTR_NOTICE), row16 = position_word(16, ATTR_NOTICE);
    if (domestic) {
        put_text(36, row15, "[SHIFT+↓]" RULE "[↓]ﾏｽﾀｰ入力 " RULE "[INS]市" RULE "[HOME]郡");
        put_text(36, row16, "[f･6]ﾁｪｯｸ " RULE "[SHIFT+INS]区" RULE "[UP]町 " RULE "[DOWN]村");
    } else {
        put_text(48, row16, "[HOME] ＤＸコード");
    }
}

#undef RULE

// The code window a key opens, 0 for other keys.
int code_window_of_key(KeyCode key) {
    switch (key) {
        case KEY_INS:
        case SHIFTED(KEY_F6): return CODE_WINDOW_CITY;
        case KEY_HOME_CLR:
        case SHIFTED(KEY_F7): return CODE_WINDOW_COUNTY;
        case SHIFTED(KEY_INS):
        case SHIFTED(KEY_F8): return CODE_WINDOW_WARD;
        case KEY_ROLL_UP:
        case SHIFTED(KEY_F9): return CODE_WINDOW_TOWN;
        case KEY_ROLL_DOWN:
        case SHIFTED(KEY_F10): return CODE_WINDOW_VILLAGE;
        default: return 0;
    }
}

// SHIFT+↓: the first master code that begins with the typed text (trailing blanks removed);
// the master "CODE" index is left standing on it for the window. False when none does.
bool seek_code_prefix(RunContext& run, EntryForm& f) {
    LogFiles& files = run.log();
    if (!files.has_master()) return false;
    std::string prefix(f.text(form::CODE));
    while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    IndexFile& ix = *files.open_index(SLOT_MASTER_CODE);
    if (ndx_seek(ix, prefix, static_cast<int>(prefix.size())) == 0) return false;
    f.set(form::CODE, ndx_current_key(ix).substr(0, form::CODE.width));
    return true;
}

}  // namespace

int check_code(RunContext& run, bool fill_qth, MasterRecord* found) {
    EntryState& st = entry_state();
    EntryForm& f = st.form;
    const char* code = f.field(form::CODE);
    if (f.is_blank(form::CODE)) return 2;
    MasterRecord entry;
    int rc = 0;
    if (run.log().has_master()) {
        MasterFiles m = run.log().master_files();
        rc = check_code(m, code, &entry);
    }
    if (rc != 1) {
        show_error_box(CODE_ERROR_BOX, " このコードは登録されておりません \a");
        return 0;
    }
    if (found) *found = entry;
    if (fill_qth) {
        set_sjis_field(f, form::QTH, std::string_view(entry.qth.data(), entry.qth.size()));
        show_field_value(LETTER_QTH);
    }
    return 1;
}

void show_wkd_cfm_line(const MasterRecord& entry) {
    static constexpr int COLUMNS[BAND_COUNT] = {1, 7, 13, 17, 22, 27, 32, 37, 42, 47, 52, 58, 64, 70, 76};
    clear_row(24);
    const std::string marks = decode_band_marks(entry.marks);
    if (marks.find_first_of("WC") == std::string::npos) {
        put_text(5, position_word(24, ATTR_NOTICE), " Ｗｋｄ／Ｃｆｍ情報無し！ \a");
        return;
    }
    for (int i = 0; i < BAND_COUNT; ++i) {
        const char mark = marks[static_cast<std::size_t>(i)];
        const std::uint8_t attr = mark == 'W' ? 0xA5 : mark == 'C' ? 0xC5 : 0xE1;
        put_textf(COLUMNS[i], position_word(24, attr), "%s%c", BAND_SHORT_LABELS[static_cast<std::size_t>(i)], mark);
    }
}

FieldLetter edit_code_field(RunContext& run) {
    EntryState& st = entry_state();
    EntryForm& f = st.form;
    for (;;) {
        clear_row(PROMPT_ROW);
        SavedArea prompt_area(34, 15, 79, 16);
        show_code_prompt(domestic_entry(f));
        KeyCode key = edit_masked(LETTER_CODE, form::CODE, "9##!!!", FIXED_MODE_CODE_GUIDE);
        if (is_help_key(key)) return help_result(LETTER_CODE, HELP_TOPIC_CODE);
        if (handle_clipboard_key(key, LETTER_CODE, f, st.clipboard)) continue;

        int checked = -1;  // the answer of the last check_code
        MasterRecord entry;
        int window = code_window_of_key(key);
        if (key == KEY_F6) {
            checked = check_code(run, false, &entry);  // the key stays f･6: CODE comes back
        } else if (key == KEY_ARROW_DOWN) {
            checked = check_code(run, true, &entry);
            if (checked == 0) continue;
        } else if (key == KEY_RETURN && !f.is_blank(form::CODE) && run.log().has_master()) {
            // Return checks the code as it will be stored: an unregistered one is reported and
            // typed again; a registered one fills a blank QTH.
            const std::string typed(f.text(form::CODE));
            const std::array<char, 6> code = chosen_code(f.field(form::CODE));
            f.set(form::CODE, std::string_view(code.data(), code.size()));
            checked = check_code(run, f.is_blank(form::QTH), &entry);
            if (checked == 0) {
                f.set(form::CODE, typed);
                continue;
            }
        } else if (key == SHIFTED(KEY_ARROW_DOWN) && !f.is_blank(form::CODE)) {
            if (!seek_code_prefix(run, f)) continue;
            show_field_value(LETTER_CODE);
            window = CODE_WINDOW_FROM_INDEX;
        }
        if (window != 0) {
            const auto& open_window = field_hooks().code_window;
            if (!open_window) continue;  // no window: CODE is edited again
            const int result = open_window(run, window);
            if (result == CODE_WINDOW_ESC) continue;
            if (result == CODE_WINDOW_CHOSEN) {
                checked = check_code(run, true, &entry);
                if (checked == 0) continue;
            }
            key = KEY_RETURN;
        }

        // A DX code names the entity: its fourth to sixth characters become "A" and blanks.
        const std::array<char, 6> code = chosen_code(f.field(form::CODE));
        f.set(form::CODE, std::string_view(code.data(), code.size()));
        if (checked == 1) show_wkd_cfm_line(entry);
        show_field_value(LETTER_CODE);
        prompt_area.restore();
        return next_field(run, key, LETTER_MODE, LETTER_GL);
    }
}

}  // namespace tarnik
