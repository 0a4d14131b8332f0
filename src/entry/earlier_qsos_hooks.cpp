#include "entry/call_history.h"
#include "entry/earlier_qsos.h"
#include "entry/entry_state.h"
#include "entry/station_line.h"
#include "entry/station_memo.h"

namespace tarnik {

void install_earlier_qso_hooks() {
    EntryHooks& h = entry_state().hooks;
    h.show_earlier_qsos = [](std::uint32_t first) { return show_earlier_qsos(first); };
    h.edit_call_with_history = [](std::string& call) { return edit_call_with_history(true, call); };
    h.memo_window = [] { return memo_window(); };
    h.append_station_line = [] { append_station_line(); };
}

}  // namespace tarnik
