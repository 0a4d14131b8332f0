// The state of one run of the system: options, file names, the open data files, what the main
// screen shows, the dispatch table of the main menu and the hooks of the exit path.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_paths.h"
#include "app/run_state.h"
#include "console/keyboard.h"
#include "db/error_code.h"
#include "platform/version.h"
#include "refdata/reference_data.h"
#include "settings/run_context.h"

namespace tarnik {

constexpr const char* SYSTEM_VERSION = PROGRAM_VERSION;
constexpr std::size_t WORK_BUFFER_SIZE = 10242;

struct AppState;

// One screen or action of the main menu. An empty function is a screen not built yet: the
// menu comes back at once.
using ScreenFunction = std::function<void(AppState&)>;

// The codes main_menu can return that have a meaning (letters and the control codes of the
// dispatch table). Codes not held here redraw only the function-key line.
using DispatchTable = std::map<int, ScreenFunction>;

// The date of the QSO table's last update, as its header keeps it (years count from 1900).
struct UpdateDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct AppState {
    StartupOptions options;
    DataPaths paths;
    std::string home;  // the home folder (absolute)

    // The data files, open from start-up to the exit path.
    LogFiles files;
    // The call-sign reference sets of the run (V, W, E), loaded at start-up and released at
    // the exit; the run context points at them, and the reference browser and every look-up
    // are handed them.
    ReferenceData reference_data;
    // What every screen is given (app/run_context.h: run_context fills it).
    RunContext run;

    // On from the start until the indexes have been opened; a fatal error meanwhile ends the
    // run without offering to go on.
    bool starting_up = true;
    // The files were closed and opened again during the run (shell escape, fatal error):
    // something else may have changed them meanwhile, so the exit vouches for nothing.
    bool files_reopened = false;
    // Records still point past the end of the companion file (the repair was declined): the
    // exit vouches for nothing, so that the next start looks again.
    bool companion_short = false;

    // The scratch buffer of bulk operations and window save areas.
    std::vector<std::uint8_t> work_buffer;

    // What the main screen shows of the data (filled once the data files open).
    std::string my_call;     // station text of the settings (Shift-JIS)
    UpdateDate last_update;  // QSO table header
    long record_count = 0;   // QSO table
    int ems_pages = 0;       // EMS pages held by the reference data

    DispatchTable dispatch;

    // The exit path runs these: each open file registers its closer (run in reverse order by
    // close_all_files; a closer of a file already closed does nothing), the reference data
    // their release.
    std::vector<std::function<void()>> file_closers;
    std::vector<std::function<void()>> reference_releasers;

    // Loads one reference data set ('V', 'W' or 'E') that the options name; non-zero when it
    // cannot be loaded. Empty until the reference data exist: a named set then counts as
    // loaded (its flag is set, so the caution notice is shown) but holds nothing.
    std::function<ErrorCode(AppState&, char set, const ReferenceRequest&)> load_reference;

    // The console's function-key definitions found at start-up, given back at exit.
    FunctionKeyRecord saved_function_keys{};
    bool console_taken_over = false;
};

// The dispatch table of the main menu with every code it knows; screens fill their entries
// as they are built.
DispatchTable default_dispatch_table();

}  // namespace tarnik
