/*
 * Copies four hooks from a default-constructed EntryHooks into the shared entry state; other hooks
 * keep whatever was installed.
 */
#include "entry/call_history.h"
#include "entry/earlier_qsos.h"
#include "entry/entry_state.h"
#include "entry/station_line.h"
#include "entry/station_memo.h"

namespace tarnik {

void install_earlier_qso_hooks() {
    EntryHooks& h = entry_state().hooks;
    const EntryHooks defaults;
    h.show_earlier_qsos = defaults.show_earlier_qsos;
    h.edit_call_with_history = defaults.edit_call_with_history;
    h.memo_window = defaults.memo_window;
    h.append_station_line = defaults.append_station_line;
}

}  // namespace tarnik
