// Registration: the EntryForm becomes a QSO record and its companion entry, stored on the log
// files by store_new_qso (db/qso_store.h) and committed as the setting "QSOﾃﾞｰﾀ書き込み" says.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/companion_file.h"
#include "db/qso_record.h"
#include "db/qso_store.h"
#include "entry/entry_form.h"
#include "settings/run_context.h"

namespace tarnik {

struct LogFiles;

// The number of a two-character text, digit by digit: a non-digit first character counts as
// 0 tens; when the second is not a digit the number is the tens alone ("5 " 50, " 9" 9).
int two_digit_number(std::string_view text);

// Every field of the record but OFS from the form (OFS is left as it was).
void record_from_form(const EntryForm& form, QsoRecord& rec);
// The companion entry of the form (QTH left out with option -q).
CompanionEntry companion_from_form(const EntryForm& form, bool without_qth);

// Stores a new QSO from the entry state's form: companion entry, record, "CALLS" and "CODE"
// keys, and, at every update, commit_log. Returns the new record number. Errors are thrown as
// FatalError.
std::uint32_t register_qso(RunContext& run);

// commit_log_files on the run's files.
void commit_log(RunContext& run);

// Corrections (save_correction) and the QSL-received mark (set_qsl_received_mark) come with
// the record browser.

}  // namespace tarnik
