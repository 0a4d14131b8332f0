/*
 * Connects the QSL card and check-list screens to the run. Card settings extend the print settings
 * with band texts, comments, a start number and callbacks that write changes back to the settings
 * file. The check lists need the print settings alone. For the card list, the entry screen's
 * record browser is made available as a callback, with the QSO table's current record carrying the
 * position in and out.
 */
#include "app/qsl_dispatch.h"

#include <cstdio>

#include "app/entry_dispatch.h"
#include "app/print_dispatch.h"
#include "app/run_context.h"
#include "app/run_state.h"
#include "settings/settings_file.h"
#include "entry/backup_mark.h"
#include "entry/entry_state.h"
#include "entry/record_browse.h"
#include "qsl/qsl_check.h"
#include "qsl/sample_definitions.h"

namespace tarnik {

// Where menu Q keeps its areas in the settings file.
static_assert(SETTINGS_BAND_TEXTS.length == BAND_TEXT_TABLE_SIZE);
// Both areas are handled as raw bytes, so a size that differs from its table stops the build.
static_assert(SETTINGS_QSL_COMMENTS.length == QSL_COMMENTS_SIZE);

QslSettings qsl_settings_of(AppState& state) {
    Settings& set = run_context(state).settings;
    QslSettings s;
    s.print = print_settings_of(state);
    s.by_definition = set.qsl_by_definition();
    s.definition_stem = set.qsl_definition;
    s.definition_folder = s.print.definition_folder;
    s.bands = band_texts_from_bytes(set.read_text_area(SETTINGS_BAND_TEXTS));
    s.comments = comments_from_bytes(set.read_text_area(SETTINGS_QSL_COMMENTS));
    s.start_number = set.qsl_start_number();
    // Record numbers start at 1, so a stored 0 or negative number becomes 1.
    if (s.start_number < 1) s.start_number = 1;
    s.area1_prefix_list = set.area1_prefix_list();
    s.store_start_number = [&set](long n) { (void)set.store_qsl_start_number(n); };
    s.store_band_texts = [&set](const std::string& bytes) { (void)set.store_text_area(SETTINGS_BAND_TEXTS, bytes); };
    // Reads the area afresh at each call, whereas s.comments keeps what was there when the
    // settings were built.
    s.read_comments = [&set] { return set.read_text_area(SETTINGS_QSL_COMMENTS); };
    s.store_comments = [&set](const std::string& bytes) { (void)set.store_text_area(SETTINGS_QSL_COMMENTS, bytes); };
    s.record_changed = [&set](std::uint32_t n) { lower_first_changed_record(set, n); };
    DbfTable* qso = &state.files.qso;
    RunContext* run = &run_context(state);
    // browse_records is given no start number; it is set as the table's current record first.
    // Where the user stops is read back the same way, so the table stays on that record
    // afterwards.
    s.browse = [qso, run](std::uint32_t start) {
        qso->current_record = start;
        browse_records(*run, BROWSE_BY_NUMBER);
        return qso->current_record;
    };
    return s;
}

void add_qsl_screens(DispatchTable& table) {
    table['Q'] = [](AppState& state) {
        // The record browser of the entry screen is lent to the card list.
        take_entry_options(run_context(state));
        // Built at each choice of Q; its callbacks refer to the run's settings and table, which
        // outlast the screen call.
        QslSettings s = qsl_settings_of(state);
        // The sample card as shipped gets the station's own call once the settings hold it.
        if (s.by_definition && s.definition_stem == SAMPLE_DEFINITION_STEM)
            (void)put_own_call_in_sample(s.definition_folder, state.run.settings.my_call());
        qsl_print_screen(s, state.files.qso, state.files.companion);
    };
    table['M'] = [](AppState& state) {
        PrintSettings s = print_settings_of(state);
        qsl_check_screen(s, state.files.qso, state.files.companion);
    };
}

}  // namespace tarnik
