#include "entry/registered_behind.h"

#include "console/screen.h"
#include "entry/entry_screen.h"
#include "entry/entry_screen_steps.h"
#include "entry/entry_state.h"
#include "platform/clock.h"

namespace tarnik {

namespace {

// The notice takes the guide's columns; the radio's error mark at column 72 stays.
constexpr int NOTICE_WIDTH = 71;

}  // namespace

bool entry_screen_open() { return entry_state().pages_open(); }

bool entry_screen_at_rest() {
    const EntryState& st = entry_state();
    return st.pages_open() && st.mode == EntryMode::Entry && saved_areas_open() == 0;
}

void show_registered_behind(RunContext& run, const std::string& notice) {
    EntryState& st = entry_state();
    show_status_line(run);
    show_recent_qsos(run);
    std::string text = notice.substr(0, NOTICE_WIDTH);
    text.resize(NOTICE_WIDTH, ' ');
    put_text(1, position_word(25, ATTR_ENTRY_KEYS), text);
    st.behind_notice_until_us = platform::clock().now_utc_micros() + NOTICE_SECONDS * 1000000LL;
}

void expire_registered_notice() {
    EntryState& st = entry_state();
    if (st.behind_notice_until_us == 0 || platform::clock().now_utc_micros() < st.behind_notice_until_us) return;
    if (!entry_screen_at_rest()) return;  // put back once the window over the screen is gone
    st.behind_notice_until_us = 0;
    // The guide again; the radio's mark at column 72 stays as it was.
    AreaBuffer mark;
    save_area(NOTICE_WIDTH + 1, 25, 80, 25, mark);
    show_entry_key_labels();
    restore_area(NOTICE_WIDTH + 1, 25, 80, 25, mark);
}

}  // namespace tarnik
