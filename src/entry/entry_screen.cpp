// The entry screen's flow: opening, the ten pages, the field loop, the confirmation.
#include "entry/entry_screen.h"
#include "entry/radio_reading.h"

#include <cstring>
#include <new>

#include "console/keyboard.h"
#include "console/palette.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "entry/bands_modes.h"
#include "entry/entry_link.h"
#include "entry/entry_screen_steps.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/field_editors.h"
#include "entry/registration.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_PAGE_CURRENT = palette::YELLOW;
constexpr std::uint8_t ATTR_PAGE_UNDER_WAY = palette::CYAN_REVERSE_BLINK;
constexpr std::uint8_t ATTR_PAGE_OTHER = palette::WHITE_REVERSE;

// Valid only while the ten blocks are allocated, that is from the assign in entry_screen_loop
// until PagesGuard clears them.
EntryPageBlock& current_block() {
    EntryState& st = entry_state();
    return st.pages[static_cast<std::size_t>(st.current_page)];
}

// Rows 2 to 13 reach down to the last field row, REMARKS２; the bottom rule on row 14 and the
// status line on row 15 are shared by the pages and are not saved.
void save_page_rows(EntryPageBlock& b) {
    save_area(1, 2, 80, 13, b.rows_2_13);
    save_area(1, 24, 80, 24, b.row_24);
}

void restore_page_rows(const EntryPageBlock& b) {
    restore_area(1, 2, 80, 13, b.rows_2_13);
    restore_area(1, 24, 80, 24, b.row_24);
}

// The default band-and-mode texts of the first opening in a run: the main band and three
// blanks, and the mode, each followed by its NUL.
BandAndMode initial_band_and_mode(RunContext& run) {
    // A scratch form does the padding and places the terminators, so the bytes copied out have the
    // layout that a later memcpy into another form expects.
    EntryForm f;
    f.set(form::FREQ, run.settings.main_band() + "   ");
    f.set(form::MODE, run.settings.default_mode());
    BandAndMode bm;
    std::memcpy(bm.data(), f.field(form::BAND_AND_MODE), bm.size());
    return bm;
}

// The page blocks go when the screen is left in any way (a fatal error included).
struct PagesGuard {
    // The destructor runs on return and on an exception alike, so neither path has to free the
    // blocks itself.
    ~PagesGuard() {
        EntryState& st = entry_state();
        st.pages.clear();
        st.pages.shrink_to_fit();
        st.mode = EntryMode::Entry;
    }
};

// The first time the screen is drawn after opening: every page starts from this form with its
// own band-and-mode and these rows, its reports following its own mode as if the mode had been
// typed there (599 on a CW page, 59 on the others).
void fill_pages_from_screen() {
    // show_field_value prints from the shared form, so each page's form is put there in turn
    // before its rows are saved. The form must already be drawn, because the saved rows are read
    // back from the screen.
    EntryState& st = entry_state();
    const EntryForm page_a = st.form;
    for (int i = 0; i < ENTRY_PAGE_COUNT; ++i) {
        EntryPageBlock& b = st.pages[static_cast<std::size_t>(i)];
        b.form = page_a;
        std::memcpy(b.form.field(form::BAND_AND_MODE), st.band_mode_defaults[static_cast<std::size_t>(i)].data(),
                    sizeof(BandAndMode));
        // Page A is on the screen already and clear_entry_form has adjusted its reports. The other
        // pages differ from it only in the two reports, FREQ and MODE, so just these four are
        // printed over the previous page.
        if (i > 0) {
            if (!st.options.report_auto_off) apply_rst_rule(b.form);
            st.form = b.form;
            for (FieldLetter l : {LETTER_HIS, LETTER_MY, LETTER_FREQ, LETTER_MODE}) show_field_value(l);
        }
        save_page_rows(b);
    }
    // The loop leaves the last page in the shared form and on the screen; both go back to page A,
    // which is the current one.
    st.form = page_a;
    restore_page_rows(st.pages[0]);
    show_page_indicators();
}

}  // namespace

void show_page_indicators() {
    EntryState& st = entry_state();
    for (int i = 0; i < ENTRY_PAGE_COUNT; ++i) {
        std::uint8_t attr = ATTR_PAGE_OTHER;
        // The current page is tested first because its block holds the form as of the last switch,
        // not what is being typed now. For the others a DATE that is not blank marks an entry
        // under way.
        if (i == st.current_page) attr = ATTR_PAGE_CURRENT;
        else if (st.pages_open() && !st.pages[static_cast<std::size_t>(i)].form.is_blank(form::DATE))
            attr = ATTR_PAGE_UNDER_WAY;
        put_text(51 + 2 * i, position_word(1, attr), page_letter(i));
    }
}

// Rows, form and letter of the old page must be stored before current_page changes, since
// current_block and current_flags follow it. The result is the letter at which the new page was
// left.
FieldLetter switch_entry_page(int direction) {
    EntryState& st = entry_state();
    EntryPageBlock& from = current_block();
    save_page_rows(from);
    key_click();
    from.form = st.form;
    st.current_flags().letter = st.letter;
    // Adding the page count keeps the remainder from going negative: from page 0 with direction -1
    // it is (0 - 1 + 10) % 10 = 9.
    st.current_page = (st.current_page + direction + ENTRY_PAGE_COUNT) % ENTRY_PAGE_COUNT;
    EntryPageBlock& to = current_block();
    st.form = to.form;
    restore_page_rows(to);
    st.letter = st.current_flags().letter;
    show_page_indicators();
    entry_link_publish(st.form);
    return st.letter;
}

FieldLetter confirm_entry(RunContext& run) {
    EntryState& st = entry_state();
    clear_row(16);
    // Two blanks at the very start of the form count as a missing call sign, and nothing is
    // registered.
    if (st.form.bytes[0] == ' ' && st.form.bytes[1] == ' ') {
        put_text(12, position_word(16, palette::YELLOW_REVERSE), "  コールサインを入力してください ！ \a");
        pause_seconds(1);
        return LETTER_CALLSIGN;
    }
    put_text(17, position_word(16, ATTR_ENTRY_VALUE), "データを登録します． Press any key...  [ESC]=中止");
    KeyCode key = read_key();
    clear_row(16);
    switch (key) {
        case KEY_ARROW_UP: return LETTER_RCV;
        case KEY_F2:
        case KEY_F3:
        case KEY_F4:
        case KEY_F5:
        case KEY_F6:
        case KEY_F7:
        case KEY_F8:
        case KEY_F9:
        case KEY_F10: return function_key_letter(key);
        case KEY_ESC:
        case KEY_TAB: return LETTER_NEW_ENTRY;
        // Any key not listed above registers the entry, F1 included; Esc and Tab start a new entry
        // without storing this one.
        default: register_qso(run); return LETTER_NEW_ENTRY;
    }
}

FieldLetter run_field_editors(RunContext& run, FieldLetter letter) {
    EntryState& st = entry_state();
    // A hook that is set replaces the built-in editors completely.
    if (st.hooks.edit_field_by_letter) return st.hooks.edit_field_by_letter(run, letter);
    return edit_field_by_letter(run, letter);
}

void qso_entry_screen(RunContext& run) {
    take_entry_options(run);
    entry_screen_loop(run);
}

void entry_screen_loop(RunContext& run) {
    EntryState& st = entry_state();
    const std::optional<std::uint16_t>& segment = st.options.link_segment;
    // The open is tried even without a segment, but its result is looked at only when one was
    // given.
    if (const EntryLinkOpen link = entry_link_open(segment); segment) {
        // The link stays off; the operator is told why once.
        if (const std::string why = entry_link_refusal(link, *segment); !why.empty() && st.link_refusal_told != link) {
            clear_row(16);
            put_text(4, position_word(16, palette::CYAN_REVERSE), why);
            pause_seconds(2);
            // Remembering the result keeps the same refusal from being shown at each opening,
            // while a different one is still told.
            st.link_refusal_told = link;
        }
    }

    clear_rows(16, 25);
    st.current_page = 0;
    for (EntryPageFlags& f : st.page_flags) f = EntryPageFlags{};
    // Band-and-mode defaults and memo lines are set up once per run, so later openings find them
    // as they were left.
    if (!st.opened_before) {
        st.band_mode_defaults.fill(initial_band_and_mode(run));
        for (std::string& line : st.memo.lines) line.assign(40, ' ');
        st.opened_before = true;
    }
    // The guard stands before the allocation so that a failure there is cleaned up too.
    PagesGuard guard;
    try {
        st.pages.assign(ENTRY_PAGE_COUNT, EntryPageBlock{});
    } catch (const std::bad_alloc&) {
        raise_fatal(err::NO_MEMORY);
    }
    // clear_entry_form keeps the band and mode it finds, so page A's must be in the form before
    // the first pass.
    std::memcpy(st.form.field(form::BAND_AND_MODE), st.band_mode_defaults[0].data(), sizeof(BandAndMode));

    bool first_drawing = true;
    FieldLetter next = LETTER_NEW_ENTRY;
    for (;;) {
        // A new entry goes on into the redraw below in the same pass.
        if (next == LETTER_NEW_ENTRY) {
            st.current_flags().date_pending = true;
            clear_entry_form(run);
            take_radio_reading();
            next = STEP_REDRAW;
        }
        if (next == STEP_REDRAW) {
            st.mode = EntryMode::Entry;
            show_entry_key_labels();
            draw_entry_form(run);
            show_recent_qsos(run);
            show_form_values();
            // The notice has to follow show_entry_key_labels, which clears row 25; the labels end
            // at column 70, so column 72 is free.
            if (st.radio_notice_pending) {
                put_text(72, position_word(25, ATTR_ENTRY_KEYS), "無線機ｴﾗｰ");
                st.radio_notice_pending = false;
            }
            if (first_drawing) {
                fill_pages_from_screen();
                first_drawing = false;
            }
            entry_link_publish(st.form);
            next = LETTER_CALLSIGN;
        }

        // The field loop, until a new entry, a redraw or leaving.
        FieldLetter l = next;
        for (;;) {
            st.letter = l;
            st.current_flags().letter = l;
            // After the help the flag is removed and the loop comes back to the same field.
            if (has_help_flag(l)) {
                if (st.hooks.show_help) st.hooks.show_help(st.help_topic);
                l = without_help_flag(l);
                continue;
            }
            if (l == LETTER_NEW_ENTRY || l == STEP_REDRAW || l == STEP_LEAVE) break;
            if (l == LETTER_CALLSIGN) {
                l = call_sign_step(run);
            } else if (l == LETTER_CONFIRM) {
                l = confirm_entry(run);
            } else if (is_editor_letter(l)) {
                l = run_field_editors(run, l);
                entry_link_publish(st.form);
            } else {
                // A letter that no step handles leads back to the call sign.
                l = LETTER_CALLSIGN;
            }
        }
        if (l == STEP_LEAVE) return;
        next = l;
    }
}

}  // namespace tarnik
