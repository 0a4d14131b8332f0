/*
 * Binds five main-menu letters to the search screens in the dispatch table. Their entries install
 * the code-window hooks, pass the run context taken at that moment, and afterwards refresh the
 * count, date and call in AppState, so that changes made in a screen show up on the main screen.
 * The list output on L also gets a SearchSettings built just before it opens.
 */
#include "app/search_dispatch.h"

#include "app/data_paths.h"
#include "app/entry_dispatch.h"
#include "app/print_dispatch.h"
#include "app/run_context.h"
#include "app/search_dispatch_settings.h"
#include "app/settings_screen.h"
#include "entry/code_window.h"
#include "entry/entry_state.h"
#include "search/export_widths.h"
#include "search/log_list_output.h"
#include "search/search_screens.h"

namespace tarnik {

namespace {

// Runs one search screen on the run's files and settings.
ScreenFunction search_screen(void (*screen)(RunContext&)) {
    return [screen](AppState& state) {
        install_code_window_hooks();
        screen(run_context(state));
        note_data_state(state);
    };
}

}  // namespace

SearchSettings search_settings_of(AppState& state) {
    RunContext& run = run_context(state);
    SearchSettings s;
    const SearchSettingsValues set = loaded_search_settings(run.settings);
    s.output_drive = set.output_drive;
    s.export_widths = set.export_widths;
    // The callback holds a reference to the run's settings, so the returned SearchSettings must
    // not be used after they are gone.
    s.store_export_widths = [&loaded = run.settings](const ExportWidths& w) {
        return store_settings_export_widths(loaded, w);
    };
    s.to_path = run.to_path;
    const PrintSettings print = print_settings_of(state);
    s.open_data_files = print.data_files;
    s.log_list = log_list_hooks(print);
    return s;
}

void edit_export_widths_of_settings(Settings& settings) {
    ExportWidths w = loaded_search_settings(settings).export_widths;
    edit_export_widths(
        w, [&settings](const ExportWidths& widths) { return store_settings_export_widths(settings, widths); });
}

void add_search_screens(DispatchTable& table) {
    // Setting this hook makes f･9 appear and work on the first settings screen, so it must happen
    // before that screen opens.
    settings_export_width_key() = edit_export_widths_of_settings;
    table['C'] = search_screen(search_by_call);
    table['J'] = search_screen(search_by_code);
    table['N'] = search_screen(search_by_number);
    table['F'] = search_screen(compound_search);
    table['L'] = [](AppState& state) {
        install_code_window_hooks();
        SearchSettings s = search_settings_of(state);
        compound_output(run_context(state), s);
        note_data_state(state);
    };
}

}  // namespace tarnik
