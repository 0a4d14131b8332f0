// Menu letter F: the criteria form, then the matching QSOs one at a time, from the newest
// towards older ones (↑ turns towards newer ones).
#include "console/keyboard.h"
#include "console/screen.h"
#include "entry/entry_screen.h"
#include "entry/extension_calls.h"
#include "entry/record_browse.h"
#include "search/criteria_form.h"
#include "search/search_common.h"
#include "search/search_screens.h"
#include "search/search_walk.h"
#include "console/palette.h"

namespace tarnik {

using namespace search_detail;

namespace {

constexpr const char* SEARCHING = "検  索  中  ！";

// Picks the notice by the code find_match gave: RECORD_PAST_END and INDEX_END give the ＥＯＦ text,
// whatever else gives ＢＯＦ. It waits for a key, so the notice stays until the operator has seen it.
void show_walk_end(int code) {
    clear_row(25);
    if (code == err::RECORD_PAST_END || code == err::INDEX_END)
        put_text(10, position_word(19, ATTR_END), "  ＥＯＦ・これ以上データはありません．  Press any key ...  \a");
    else put_text(10, position_word(19, ATTR_END), "  ＢＯＦ・これ以上データはありません．  Press any key ...  \a");
    read_key();
}

// One walk over the matches; returns when the operator goes back to the form.
void walk_matches(RunContext& run, const PreparedCriteria& criteria) {
    LogFiles& f = run.log();
    reload_whole_calls(run);  // the hits show the whole call where the record holds a part
    SearchWalk walk({f.open_qso(), f.open_companion(), nullptr}, ORDER_NATURAL);
    walk.whole_calls = &run.whole_calls;
    walk.escape_pressed = [] { return poll_key() == KEY_ESC; };
    long counter = 1;
    int step = -1;
    put_text(32, position_word(18, palette::YELLOW), SEARCHING);
    for (;;) {
        const int found = walk.find_match(criteria, step);
        clear_row(18);
        if (found == MATCH_ESCAPED) return;
        if (found != MATCH_FOUND) {
            show_walk_end(found);
            return;
        }
        show_record(walk.current(), walk.record(), walk.texts(), run.whole_calls);
        put_textf(64, position_word(21, palette::WHITE), "%6ld 件", counter);
        put_text(11, position_word(19, palette::YELLOW_REVERSE),
                 "  [↑]で後方へ・その他のキーで前方へ向かって検索します． ");
        const KeyCode key = read_key();
        if (key == KEY_ESC) return;
        if (key == KEY_ARROW_UP) {
            step = +1;
            --counter;
        } else {
            step = -1;
            ++counter;
        }
        clear_row(19);
        if (const FieldLetter l = function_key_letter(key); l != 0 && key != KEY_F1) {
            correct_record(run, walk.current(), l);
            return;
        }
        put_text(32, position_word(18, palette::YELLOW), SEARCHING);
    }
}

}  // namespace

void compound_search(RunContext& run) {
    take_entry_options(run);
    require_files(run, ORDER_NATURAL);
    BorrowedForm borrowed;
    flush_keys();
    SearchCriteria criteria;
    for (;;) {
        if (edit_criteria(run, criteria, "   《  複 合 部 分 文 字 列 検 索  》   ") == CriteriaEnd::Cancel) return;
        PreparedCriteria prepared;
        if (!prepare_criteria(criteria, prepared)) continue;
        walk_matches(run, prepared);
        clear_row(25);
    }
}

}  // namespace tarnik
