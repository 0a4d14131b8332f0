/*
 * Supplies the log list and master list screens with their settings and open files.
 * print_settings_of gathers values from the settings, paths and run context, and adds callbacks
 * for storing the start number, mapping names, opening the printer and building a form image. Both
 * menu entries call it at each choice, so a changed setting takes effect the next time a list is
 * opened.
 */
#include "app/print_dispatch.h"

#include <cstdio>

#include "app/run_context.h"
#include "app/run_state.h"
#include "settings/settings_file.h"
#include "entry/entry_form.h"
#include "entry/entry_screen.h"
#include "print/log_list_screen.h"
#include "print/master_list.h"
#include "platform/paths.h"
#include "print/print_job.h"

namespace tarnik {

namespace {

using platform::folder_of;

// "A:LIST.TXT" lies in the folder drive A stands for; "\" separates folders as on DOS.
std::string output_path(const std::string& dos_path, const std::string& home) {
    std::string rest = dos_path;
    std::string folder;
    // With a drive prefix, "A:LOG\MAY.TXT" loses "A:", becomes "LOG/MAY.TXT" and is joined to the
    // folder of A. Without one the folder stays empty and only the separators change.
    if (rest.size() >= 2 && rest[1] == ':') {
        folder = drive_folder(rest[0], DriveRole::Output, home);
        rest = rest.substr(2);
    }
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    if (folder.empty() || (!rest.empty() && rest[0] == '/')) return rest;
    return folder + "/" + rest;
}

}  // namespace

PrintSettings print_settings_of(AppState& state) {
    RunContext& run = run_context(state);
    Settings& set = run.settings;
    PrintSettings s;
    s.printer_type = set.printer_type;
    s.left_margin = set.left_margin;
    s.lines_per_page = set.print_lines();
    s.output_drive = set.output_drive;
    s.definition_stem = set.log_list_definition;
    s.definition_folder = folder_of(state.paths.settings);
    s.log_list_start = set.log_list_start_number();
    // This callback refers to the run's settings, so they must outlive s; the path mapping below
    // works on its own copy of the home folder.
    s.store_log_list_start = [&set](long n) { (void)set.store_log_list_start_number(n); };
    const std::string home = state.home;
    s.map_path = [home](const std::string& p) { return output_path(p, home); };
    s.data_files = run.protected_files;
    // The definition path is worked out from s, so stem and folder must be filled in first. The
    // file then counts as protected against being chosen as output.
    if (!s.definition_stem.empty()) s.data_files.add(log_list_definition_path(s));
    s.home = run.home;
    // The printer the operator chose, asked at every job.
    s.make_sink = [printer = run.printer, home = run.home, type = s.printer_type] {
        // The printer is asked for at each call, but the type is the one held when these settings
        // were built.
        return make_printer_sink(printer(), home, type);
    };
    s.entry_form_image = [](const QsoRecord& rec, const CompanionEntry& texts) {
        EntryForm form;
        form_from_record(form, rec, texts);
        return std::string(form.bytes.begin(), form.bytes.end());
    };
    return s;
}

void add_print_screens(DispatchTable& table) {
    table['P'] = [](AppState& state) {
        PrintSettings s = print_settings_of(state);
        log_list_screen(s, state.files.qso, state.files.companion);
    };
    table['I'] = [](AppState& state) {
        PrintSettings s = print_settings_of(state);
        master_list_screen(s, state.files.master, state.files.indexes());
    };
}

}  // namespace tarnik
