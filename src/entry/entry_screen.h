// The QSO entry screen (main-menu letter A): the form on rows 2-15, the ten entry pages, the
// field loop, the call-sign step, the confirmation and leaving the screen. The form drawing and
// the status line are also used by the main screen, the searches and the record browser.
#pragma once

#include "settings/run_context.h"

#include <cstdint>
#include <string>

#include "db/qso_record.h"
#include "db/companion_file.h"
#include "entry/entry_form.h"
#include "entry/next_field.h"
#include "console/palette.h"

namespace tarnik {

// Attributes of the screen.
constexpr std::uint8_t ATTR_ENTRY_FRAME = palette::CYAN;                   // frame, labels
constexpr std::uint8_t ATTR_ENTRY_LABEL_EDIT = palette::YELLOW_UNDERLINE;  // the label of the field being edited
constexpr std::uint8_t ATTR_ENTRY_VALUE = palette::WHITE;                  // field values
constexpr std::uint8_t ATTR_ENTRY_STATUS = palette::YELLOW;                // status line (row 15)
constexpr std::uint8_t ATTR_ENTRY_KEYS = palette::WHITE_REVERSE;           // function-key guide (row 25)

// More than this many free bytes on the data drive count as enough.
constexpr std::uint64_t ENTRY_LOW_DISK_BYTES = 51200;

// Main-menu letter A on the run's files, settings and options. Returns when the operator
// leaves the screen.
void qso_entry_screen(RunContext& run);
// The same with the options the entry state already holds (tests set them directly).
void entry_screen_loop(RunContext& run);

// Clears rows 2-3, draws the " No" label of row 4, the frame rows 5-14 with their labels and
// the status line; returns the status line's result.
bool draw_entry_form(RunContext& run);
// The same with the numbers of the status line given (the main screen, which keeps its own).
bool draw_entry_form(long record_count, std::uint64_t free_bytes);
// Clears row 15 and writes "レコード件数 %ld件%12sディスク容量 %ldKﾊﾞｲﾄ" centred in 0xC1 with the
// QSO table's record count and the free space (KiB) of the file system holding it. True when
// more than ENTRY_LOW_DISK_BYTES are free.
bool show_status_line(RunContext& run);
// The same with the numbers given (the main screen before the files are open).
bool show_status_line(long record_count, std::uint64_t free_bytes);
// Free bytes of the file system that holds the QSO table (0 when it cannot be asked).
std::uint64_t entry_free_bytes(RunContext& run);

// Rows 5-14 of the form frame, 80 bytes each (the ruled-line characters are two-cell pairs
// 0x86xx); blanks for other rows.
std::string entry_form_row(int row);

// Prints every field of the form but the call sign at its place (0xE1).
void show_form_values();
// Keeps FREQ and MODE and blanks every other field; HIS and MY the report setting (then the
// tone rule of the mode), QSL the QSL setting.
void clear_entry_form(RunContext& run);
// The form from a QSO record and its companion entry.
void form_from_record(const QsoRecord& rec, const CompanionEntry& texts);
void form_from_record(EntryForm& form, const QsoRecord& rec, const CompanionEntry& texts);

// Where a field's value and label stand on the screen.
struct EntryFieldPlace {
    int row = 0, column = 0;              // the value (the editor's position)
    int label_row = 0, label_column = 0;  // the label redrawn while the field is edited
    const char* label = "";
};
// Letters C and those of EDITOR_LETTERS; a place of row 0 for any other letter.
EntryFieldPlace entry_field_place(FieldLetter l);
// The label of a field in 0xC9 (being edited) or 0xA1.
void show_field_label(FieldLetter l, bool editing);
// One field's value at its place (DATE as yy-mm-dd, TIME as hh:mm and the zone letter).
void show_field_value(FieldLetter l);

// Row 1: the page indicators Ａ-Ｊ at columns 51, 53 .. 69 (current 0xC1, a page with an entry
// under way 0xA7, others 0xE5).
void show_page_indicators();
// Saves the current page, makes the page `direction` steps away current (wrapping) and
// restores it; returns its letter. Roll Down is +1, Roll Up -1.
FieldLetter switch_entry_page(int direction);

// DATE and TIME from the clock: JST with zone letter "J", or UTC (nine hours earlier) with "U".
void fill_date_time_from_clock(EntryForm& form, bool utc);

// The function-key guide of the screen on row 25.
void show_entry_key_labels();

}  // namespace tarnik
