// The state of the QSO entry screen for the run: the one EntryForm, the ten entry pages, the
// band-and-mode defaults, entry or correction mode, the current field letter, the run-wide
// helpers of the field editors (clipboard, call-sign history, memo) and the hooks through
// which screens built elsewhere are reached. The files and settings it works on are the run
// context's, given to every function that needs them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "db/log_files.h"
#include "entry/entry_form.h"
#include "entry/entry_link.h"
#include "entry/entry_options.h"
#include "entry/field_hooks.h"
#include "entry/next_field.h"
#include "settings/run_context.h"

namespace tarnik {

constexpr int ENTRY_PAGE_COUNT = 10;  // pages Ａ to Ｊ

enum class EntryMode {
    Entry,       // typing new QSOs: next_field skips switched-off fields, Roll keys switch pages
    Correction,  // a stored record is corrected: no skipping, no page switching
};

// What a page keeps while another page is current (allocated when the screen opens).
struct EntryPageBlock {
    AreaBuffer rows_2_13;  // screen rows 2-13 as they were when the page was left
    EntryForm form;
    AreaBuffer row_24;
};

// Kept for each page beside its block.
struct EntryPageFlags {
    FieldLetter letter = LETTER_CALLSIGN;  // the page's current field
    bool earlier_shown = false;            // the earlier-QSO window was reached with ↓ (short mode next)
    bool date_pending = true;              // DATE and TIME wait to be filled from the clock
};

// FREQ and MODE of a page with their NULs (form bytes 36-47).
using BandAndMode = std::array<char, 12>;

// One stored text per field for eight fields (SHIFT+Roll Up stores, SHIFT+Roll Down recalls);
// an empty text is an empty entry. Kept for the run.
enum ClipboardSlot {
    CLIP_CALLSIGN,
    CLIP_FREQ,
    CLIP_CODE,
    CLIP_GL,
    CLIP_NAME,
    CLIP_QTH,
    CLIP_REMARKS1,
    CLIP_REMARKS2,
    CLIP_COUNT
};
struct FieldClipboard {
    std::array<std::string, CLIP_COUNT> text{};
};

// The last 15 call signs left with Return (entry 0 the most recent), blank at the start of the
// run; position 0 is unset, 1-15 the entry being browsed.
struct CallHistory {
    std::array<std::string, 15> entries{};
    int position = 0;
    bool initialised = false;
};

// The memo window's 15 lines of 40 characters and its current line (0-14).
struct StationMemo {
    std::array<std::string, 15> lines{};
    int current = 0;
};

// A station found in one of the loaded reference sets.
struct EntryReferenceHit {
    std::string tag;  // shown at column 59 on rows 3-5
    std::uint8_t tag_attr = 0xE1;
    std::string name, code, qth, remark;
};

// The entry screen's own windows (earlier_qsos.h, call_history.h, station_memo.h,
// station_line.h, record_browse.h): the defaults of the hooks below.
FieldLetter show_earlier_qsos(RunContext& run, std::uint32_t first_record);
KeyCode edit_call_with_history(bool entry_mode, std::string& text);
KeyCode memo_window();
void append_station_line();
void correct_newest_record(RunContext& run, std::uint32_t n);

// The windows the entry screen opens. The entry screen's own are there by default; those
// built elsewhere (help viewer, master data list, reference look-ups) are set by the
// application. An empty hook is a window that is not there: the step goes on as the window's
// absence asks (tests take windows out to try a step on its own).
struct EntryHooks {
    // The earlier-QSO window on the record the "CALLS" look-up found; returns the next letter.
    // Absent: the call-sign step goes on with its next letter.
    std::function<FieldLetter(RunContext& run, std::uint32_t first_record)> show_earlier_qsos =
        [](RunContext& run, std::uint32_t first) { return ::tarnik::show_earlier_qsos(run, first); };
    // The call-sign editor with the history (row 8, column 4). Absent: a plain masked edit.
    std::function<KeyCode(std::string& call)> edit_call_with_history = [](std::string& call) {
        return ::tarnik::edit_call_with_history(true, call);
    };
    // f･2 in the call-sign step; the key that ended it (Return: a memo line was taken over).
    std::function<KeyCode()> memo_window = [] { return ::tarnik::memo_window(); };
    // SHIFT+f･1 in any field.
    std::function<void()> append_station_line = [] { ::tarnik::append_station_line(); };
    // ↑ in the call-sign step: the record browser on the newest record, in correction mode.
    std::function<void(RunContext& run, std::uint32_t record)> correct_record = [](RunContext& run, std::uint32_t n) {
        ::tarnik::correct_newest_record(run, n);
    };
    // HOME in the call-sign step: the master data list (maintenance, not built yet).
    std::function<void()> master_list;
    // The help viewer at a topic.
    std::function<void(int topic)> show_help;
    // The loaded reference sets of the run, in the order V, W, E, asked with the first six
    // characters of the call sign; one hit per set that holds the station.
    std::function<std::vector<EntryReferenceHit>(RunContext& run, std::string_view call6)> reference_lookup;
    // Runs the field editor of a letter of EDITOR_LETTERS and those it chains to; returns the
    // first letter outside them. Absent: the field editors' own dispatcher.
    std::function<FieldLetter(RunContext& run, FieldLetter)> edit_field_by_letter;
    // The radio's FREQ and MODE texts for a new QSO; false when the radio did not answer.
    // Absent: no radio is configured and FREQ and MODE stay as the band memories left them.
    std::function<bool(std::string& freq, std::string& mode)> radio_reading;
};

struct EntryState {
    EntryForm form;  // the one form of the QSO being typed or corrected
    EntryMode mode = EntryMode::Entry;
    FieldLetter letter = LETTER_CALLSIGN;  // the current letter of the field loop

    // The pages: blocks allocated while the screen is open (empty otherwise).
    std::vector<EntryPageBlock> pages;
    std::array<EntryPageFlags, ENTRY_PAGE_COUNT> page_flags{};
    int current_page = 0;  // 0 Ａ .. 9 Ｊ

    // Band-and-mode of each page, kept for the run (set the first time the screen opens).
    std::array<BandAndMode, ENTRY_PAGE_COUNT> band_mode_defaults{};
    bool opened_before = false;
    // The radio did not answer: said once (row 25) until it answers again.
    bool radio_notice_shown = false;
    bool radio_notice_pending = false;
    // A QSO registered behind the form is named on row 25 until then (clock microseconds; 0:
    // no such notice is up).
    std::int64_t behind_notice_until_us = 0;

    EntryOptions options;  // the run context's, taken each time the screen opens
    // The refusal of the form's link that was last told on row 16 (each is told once a run).
    EntryLinkOpen link_refusal_told = EntryLinkOpen::Open;
    int help_topic = 0;  // the topic the help viewer opens at
    FieldClipboard clipboard;
    CallHistory call_history;
    StationMemo memo;

    // The lowest record number changed since the last floppy backup (0: none); corrections and
    // QSL marks lower it, new QSOs leave it.
    std::uint32_t first_changed_record = 0;

    EntryHooks hooks;
    FieldHooks field_hooks;  // the windows of the field editors (field_hooks())

    // Kept for the run: the call area the code windows list (code_window_area()) and the
    // menu choice of the list of QSOs by code (qsos_by_code_choice()).
    char code_window_area = '1';
    int qsos_by_code_choice = 1;

    bool pages_open() const { return !pages.empty(); }
    EntryPageFlags& current_flags() { return page_flags[static_cast<std::size_t>(current_page)]; }
};

// The entry state of this run.
EntryState& entry_state();
// Back to the start-of-run state (tests); both sets of hooks are kept.
void reset_entry_state();
// The start-up options of the run context, taken by the entry screen and by every screen of
// another library that opens the entry screen's windows (the record browser, the earlier
// QSOs) as it opens.
void take_entry_options(const RunContext& run);

// The full-width letter of a page (Ａ .. Ｊ) as Shift-JIS.
std::string page_letter(int page);

}  // namespace tarnik
