/*
 * Draws the record form through the entry screen, passing the run's record count and the free
 * space where the QSO table lies.
 */
#include "app/record_form.h"

#include "app/app_state.h"
#include "db/free_space.h"
#include "entry/entry_screen.h"

namespace tarnik {

bool draw_record_form(const AppState& state) {
    return draw_entry_form(state.record_count, disk_free_bytes(state.paths.qso_table));
}

}  // namespace tarnik
