// The earlier-QSO window: as soon as a call sign is entered, the QSOs logged with the station
// before are listed under the form (rows 14-24) in the order of the "CALLS" index, the operator
// can look at each of them in the form and take the name, QTH, code and remarks of one over
// into the new QSO, and a summary of the last QSO and the cards received follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entry/next_field.h"
#include "settings/run_context.h"

namespace tarnik {

// At most this many record numbers are held; older QSOs are dropped from the list but still
// counted (the numbering goes on from the first QSO).
constexpr std::size_t EARLIER_QSO_MAX = 512;
// The QSOs of short mode, and the newest ones whose companion texts are read in full mode.
constexpr std::size_t EARLIER_QSO_RECENT = 8;

// `show_earlier_qsos`(first): first is the record the "CALLS" look-up found for the first six
// characters of the form's call sign (the index stands on it).
//
// Full mode (the page's earlier_shown clear): every QSO is listed, the older ones without
// their QTH ("-- 省 略 --"); a key pressed while the list scrolls ends the window at once with
// that key. Otherwise the cursor rests on the newest QSO: ↑ / ↓ move through the list (a click
// at either end) and show the QSO in the form, Return takes it over (DATE, TIME, HIS, MY, FREQ
// and MODE stay, QSL becomes the setting's default, SEND and RCV blank), any other key leaves.
// A listing that was not cut short sets earlier_shown and writes the summary on rows 2-4.
//
// Short mode (earlier_shown set): the last eight QSOs only; nothing is taken over and no
// summary is written.
//
// Rows 4-24 come back as they were. Returns next_field of the key that ended the window
// without neighbours: a function key's field, else "P". A QSO that cannot be read, or whose
// call sign does not match the index, ends the system with code 15 (index rebuild needed).
FieldLetter show_earlier_qsos(RunContext& run, std::uint32_t first_record);

// Puts the earlier-QSO window, the call-sign editor with the history, the memo window and the
// station line back into the entry screen's hooks, as they are by default.
void install_earlier_qso_hooks();

}  // namespace tarnik
