// The field editors of the entry form, one per field letter, and their dispatcher.
//
// Every editor works on the entry state's form in place: it highlights its label, shows its
// prompt on row 16 where it has one, edits the field, restores the label, acts on the field's
// own keys and checks, and hands the key that ended the edit to next_field. HELP sets the help
// topic (some fields leave the topic of the last request) and returns the field's own letter
// with the help flag, so that the field comes back after the help. The same editors serve the
// correction of stored records, where next_field skips nothing.
#pragma once

#include "db/master_record.h"
#include "entry/next_field.h"
#include "settings/run_context.h"

namespace tarnik {

// Help topics of the fields (the help viewer opens at the topic last set).
constexpr int HELP_TOPIC_CALLSIGN = 29;
constexpr int HELP_TOPIC_IGN = 37;
constexpr int HELP_TOPIC_DATE_TIME = 43;
constexpr int HELP_TOPIC_FREQ_MODE = 48;
constexpr int HELP_TOPIC_CODE = 54;
constexpr int HELP_TOPIC_QTH = 72;
constexpr int HELP_TOPIC_QSL = 79;
constexpr int HELP_TOPIC_REMARKS = 86;
constexpr int HELP_TOPIC_SEND_RCV = 96;

// `edit_field_by_letter`: while the letter is one of "PDTHYFMEGNQLRKSV" (without the help
// flag), makes it the current letter and runs its editor; returns the first result that is
// not such a letter. The form is published to the linked program after every editor.
FieldLetter edit_field_by_letter(RunContext& run, FieldLetter letter);

// The editors, each returning the next letter.
FieldLetter edit_ign_field(RunContext& run);       // P: portable suffix; ↓ treats the station as DX
FieldLetter edit_date_field(RunContext& run);      // D
FieldLetter edit_time_field(RunContext& run);      // T: ↓ the clock's time, SHIFT+↓ the other zone's
FieldLetter edit_his_field(RunContext& run);       // H
FieldLetter edit_my_field(RunContext& run);        // Y
FieldLetter edit_freq_field(RunContext& run);      // F: band memories, main band, normalisation
FieldLetter edit_mode_field(RunContext& run);      // M: band memories holding modes, the report rule
FieldLetter edit_code_field(RunContext& run);      // E: master check, code windows, DX codes
FieldLetter edit_gl_field(RunContext& run);        // G
FieldLetter edit_name_field(RunContext& run);      // N
FieldLetter edit_qth_field(RunContext& run);       // Q: ↓ / SHIFT+↓ the QSOs with the same code
FieldLetter edit_qsl_field(RunContext& run);       // L
FieldLetter edit_remarks1_field(RunContext& run);  // R
FieldLetter edit_remarks2_field(RunContext& run);  // K
FieldLetter edit_send_field(RunContext& run);      // S
FieldLetter edit_rcv_field(RunContext& run);       // V

// `check_code`(fill QTH) on the form's CODE: 2 blank, 0 not in the master file (the message
// box is shown for two seconds), 1 registered (*found then holds the entry; with fill_qth the
// form's QTH becomes the entry's and is shown).
int check_code(RunContext& run, bool fill_qth, MasterRecord* found = nullptr);

// `show_wkd_cfm_line`: the worked/confirmed marks of a master entry on row 24.
void show_wkd_cfm_line(const MasterRecord& entry);

}  // namespace tarnik
