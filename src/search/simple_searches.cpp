// Menu letters C, J and N: one question, a seek, and the hit handed to the record browser.
#include <string>

#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/extension_table.h"
#include "db/master_lookup.h"
#include "db/ndx_file.h"
#include "entry/call_history.h"
#include "entry/code_window.h"
#include "entry/entry_screen.h"
#include "entry/extension_calls.h"
#include "entry/field_clipboard.h"
#include "entry/field_hooks.h"
#include "entry/record_browse.h"
#include "search/search_common.h"
#include "search/search_screens.h"
#include "console/palette.h"

namespace tarnik {

using namespace search_detail;

namespace {

IndexFile& index_of(RunContext& run, int order) {
    LogFiles& f = run.log();
    return order == BROWSE_BY_CODE ? *f.code() : *f.calls();
}

// Makes record n the QSO table's current record, as the browser starts from it.
void read_hit(RunContext& run, std::uint32_t n) {
    std::uint8_t data[QSO_DATA_LENGTH];
    const ErrorCode c = dbf_read(run.log().qso, n, data);
    if (c != err::OK) raise_fatal(err::NEEDS_REBUILD, 0, index_of(run, BROWSE_BY_CALL).path);
}

bool key_begins_with(std::string_view key, std::string_view text) {
    return key.size() >= text.size() && key.substr(0, text.size()) == text;
}

// The seek of letter J from its first hit: a city finds the first QSO of the city or one of
// its wards, a county the first of the county or one of its towns and villages; 0 when the
// code's entries end first.
std::uint32_t seek_code(IndexFile& x, const std::string& code) {
    std::uint32_t r = ndx_seek(x, code, static_cast<int>(code.size()));
    if (r == 0) return 0;
    char shape[6];
    const std::string padded = (code + "      ").substr(0, 6);
    std::copy(padded.begin(), padded.end(), shape);
    const int kind = code_kind(shape);
    if (kind != 4 && kind != 5) return r;
    for (; r != 0; r = ndx_next(x)) {
        const std::string_view key = ndx_current_key(x);
        if (!key_begins_with(key, code)) return 0;
        char k[6];
        for (int i = 0; i < 6; ++i) k[i] = i < static_cast<int>(key.size()) ? key[static_cast<std::size_t>(i)] : ' ';
        const int found = code_kind(k);
        if (kind == 4 && (found == 4 || found == 6)) return r;
        if (kind == 5 && (found == 5 || found == 7)) return r;
    }
    return 0;
}

// A call the records hold only in part (FP/G4EAG kept as FP/G4EA, HB0/OK6DJ/P as HB0/OK6): the
// first QSO whose whole call is the typed call or has it as a part between "/", found through
// its record's own call in the index (which is left on it); 0 when none.
std::uint32_t seek_whole_call(RunContext& run, IndexFile& x, const std::string& call) {
    reload_whole_calls(run);
    const std::string key = run.whole_calls.key_of_part(call);
    if (key.empty()) return 0;
    std::string stored = key.substr(0, std::min<std::size_t>(7, x.key_length()));
    trim_right(stored);
    std::uint8_t data[QSO_DATA_LENGTH];
    for (std::uint32_t r = ndx_seek(x, stored, static_cast<int>(stored.size())); r != 0; r = ndx_next(x)) {
        if (!key_begins_with(ndx_current_key(x), stored)) return 0;
        if (dbf_read(run.log().qso, r, data) != err::OK) return 0;
        if (extension_key_of_data(data) == key) return r;
    }
    return 0;
}

// The browser on the hit in an index order, with the notice when more QSOs share the text.
void browse_hit(RunContext& run, int order, std::uint32_t n, const std::string& key) {
    note_several_matches(run, order, key);
    read_hit(run, n);
    browse_records(run, order);
}

}  // namespace

void note_several_matches(RunContext& run, int order, std::string_view key) {
    IndexFile& x = index_of(run, order);
    const std::string_view text = key.substr(0, std::min(key.size(), x.key_length()));
    if (ndx_next(x) != 0) {
        if (key_begins_with(ndx_current_key(x), text))
            put_text(5, position_word(24, ATTR_NOT_FOUND), "  該当データは複数あります  \a");
        // Back whenever the step found an entry, so that the browser starts on the hit itself.
        ndx_prev(x);
    } else {
        ndx_last(x);
    }
}

void search_by_call(RunContext& run) {
    take_entry_options(run);
    require_files(run, BROWSE_BY_CALL);
    BorrowedForm borrowed;
    for (;;) {
        entry_state().form.clear();
        start_query(run, " 《  コールサインによる検索（訂正）  》 ");
        draw_box(17, 18, 61, 20, 2, palette::BLUE);
        put_text(21, position_word(18, ATTR_PROMPT), "★  コールサインを入力してください  ★");
        put_text(25, position_word(19, ATTR_PROMPT), "[↑]･[↓]検索ヒストリー");
        std::string call(7, ' ');
        const KeyCode key = edit_call_with_history(false, call);
        if ((key & 0xFF) == KEY_ESC) return;
        trim_right(call);
        if (call.empty()) return;
        IndexFile& x = index_of(run, BROWSE_BY_CALL);
        std::uint32_t r = ndx_seek(x, call, static_cast<int>(std::min(call.size(), x.key_length())));
        std::string hit = call;
        if (r == 0 && (r = seek_whole_call(run, x, call)) != 0) hit = ndx_current_key(x);
        clear_rows(16, 25);
        if (r != 0) browse_hit(run, BROWSE_BY_CALL, r, hit);
        else not_found_notice(" この局とは交信していません  Press any key \a");
    }
}

void search_by_code(RunContext& run) {
    take_entry_options(run);
    require_files(run, BROWSE_BY_CODE);
    BorrowedForm borrowed;
    EntryState& st = entry_state();
    for (;;) {
        st.form.clear();
        start_query(run, " 《  ＪＣＣコードによる検索（訂正）  》 ");
        draw_box(11, 17, 69, 21, 2, palette::YELLOW);
        put_text(13, position_word(18, ATTR_PROMPT), "☆  コードを入力してください  ☆");
        put_text(50, position_word(18, ATTR_TITLE), "[HOME]=ＤＸコード");
        put_text(15, position_word(20, ATTR_TITLE), "[f･1～f･10]=市郡コード    [f･11～f･20]=区町村コード");
        KeyCode key;
        for (;;) {
            key = edit_fixed(65, position_word(8), "!!!!!!", st.form.field(form::CODE));
            if (!handle_clipboard_key(key, LETTER_CODE, st.form, st.clipboard)) break;
            show_field_value(LETTER_CODE);
        }
        // A code window for a domestic entry without band marks.
        st.form.set(form::IGN, "");
        st.form.set(form::FREQ, "");
        st.form.set(form::TIME, "0000J");
        const KeyCode plain = key & 0xFF;
        int window = 0;
        for (int i = 0; i < 10; ++i) {
            if (plain != FUNCTION_KEY_CODES[i]) continue;
            code_window_area() = static_cast<char>(i == 9 ? '0' : '1' + i);
            window = (key & KEY_SHIFT_FLAG) ? CODE_WINDOW_WARD : CODE_WINDOW_CITY;
        }
        if (plain == KEY_HOME_CLR || plain == KEY_HELP_KEY) {
            st.form.field(form::TIME)[4] = 'U';
            window = CODE_WINDOW_DX;
        }
        if (plain == KEY_ESC) return;
        if (window != 0) {
            if (code_window(run, window) != CODE_WINDOW_CHOSEN) continue;
        } else if (st.form.is_blank(form::CODE)) {
            return;
        }
        std::string code(st.form.text(form::CODE));
        trim_right(code);
        if (code.empty()) continue;
        IndexFile& x = index_of(run, BROWSE_BY_CODE);
        const std::uint32_t r = seek_code(x, code);
        clear_rows(16, 25);
        if (r != 0) browse_hit(run, BROWSE_BY_CODE, r, code);
        else not_found_notice(" この地域とは交信していません  Press any key \a");
    }
}

void search_by_number(RunContext& run) {
    take_entry_options(run);
    require_files(run, BROWSE_BY_NUMBER);
    BorrowedForm borrowed;
    DbfTable& qso = run.log().qso;
    for (;;) {
        entry_state().form.clear();
        start_query(run, "《 レコードナンバーによる検索（修正） 》");
        draw_box(16, 17, 63, 19, 2, palette::RED);
        put_text(19, position_word(18, ATTR_PROMPT), "★  レコードナンバーを入力してください  ★");
        std::string digits(6, ' ');
        const KeyCode key = edit_fixed(6, position_word(4), "999999", digits);
        if ((key & 0xFF) == KEY_ESC) return;
        clear_rows(16, 25);
        const long n = std::strtol(trimmed_copy(digits).c_str(), nullptr, 10);
        if (n <= 0) return;
        std::uint8_t data[QSO_DATA_LENGTH];
        if (dbf_read(qso, static_cast<std::uint32_t>(n), data) != err::OK) {
            not_found_notice(" このレコードナンバーはありません  Press any key \a");
            continue;
        }
        browse_records(run, BROWSE_BY_NUMBER);
    }
}

}  // namespace tarnik
