#include "app/start_up.h"

#include "app/definition_file.h"
#include "app/device_error_dialog.h"
#include "app/exit_path.h"
#include "app/fatal_error.h"
#include "app/main_loop.h"
#include "app/one_shot_modes.h"
#include "app/refdata_dispatch.h"
#include "app/shell_escape.h"
#include "app/start_up_files.h"
#include "app/terminal_text.h"
#include "app/wsjtx_dispatch.h"
#include "console/charset.h"
#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "fep/fep.h"
#include "platform/device_error.h"
#include "platform/terminal_signals.h"

namespace tarnik {

namespace {

// A name from the command line shown on the plain terminal: no byte may steer it.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    return out;
}

Preparation end_with(int code) {
    Preparation p;
    p.exit_code = code;
    return p;
}

int stop_exit_code() {
    const int sig = platform::termination_signal();
    return sig > 0 ? 128 + sig : 1;
}

// The reference data sets the options name are loaded; a set that does not load
// shows its file name and ends the start with code 5.
void load_reference_sets(AppState& state) {
    struct Named {
        char set;
        const ReferenceRequest& request;
        unsigned flag;
    };
    const StartupOptions& o = state.options;
    for (const Named& n : {Named{'V', o.reference_v, REFERENCE_V}, Named{'W', o.reference_w, REFERENCE_W},
                           Named{'E', o.reference_e, REFERENCE_E}}) {
        if (!n.request.given) continue;
        const ErrorCode c = state.load_reference ? state.load_reference(state, n.set, n.request) : err::OK;
        if (c != err::OK) {
            show_failing_name(n.request.path, 0xE1);
            raise_fatal(err::CANNOT_OPEN, 0, n.request.path);
        }
        state.options.reference_flags |= n.flag;
    }
}

// The start before the main loop; a FatalError thrown here is reported by the caller.
SessionEnd open_for_session(AppState& state, const Preparation& prep) {
    if (prep.deferred_error != err::OK) {
        show_failing_name(prep.deferred_message, 0xC1);
        raise_fatal(prep.deferred_error, 0, "definition file");
    }
    if (!state.load_reference) connect_reference_data(state);
    load_reference_sets(state);
    const OpenOutcome o = open_data_files(state);
    if (o.result == OpenResult::Opened) return {};
    close_all_files(state);
    release_reference_data(state);
    return {1, false, false, o.message};
}

}  // namespace

Preparation prepare_start_up(AppState& state, const std::vector<std::string>& argv, const HomeEnvironment& env,
                             std::FILE* out, std::FILE* err) {
    // Every data file lies in the home folder under its stem unless an option moves it.
    HomeFolderResult home = choose_home_folder(env);
    if (!home.ok) {
        std::fprintf(err, "tarnik: %s\n", printable(home.error).c_str());
        return end_with(1);
    }
    state.home = home.path;
    const PathMap map = PathMap::from_environment(state.home);
    if (DeriveResult d = derive_data_paths(state.paths, home_stem_path(state.home), PathSet::D, map); !d.ok) {
        std::fprintf(err, "tarnik: %s: %s\n", d.reason.c_str(), printable(d.refused_name).c_str());
        return end_with(1);
    }

    state.work_buffer.assign(WORK_BUFFER_SIZE, 0);
    const DefinitionResult def = read_definition_file(state, argv, map);
    if (def.error != err::OK) {
        // A faulty line ends the start before the command line is looked at; the message and
        // the error box need the console.
        if (!ensure_home_folder(home)) {
            std::fprintf(err, "tarnik: %s\n", printable(home.error).c_str());
            return end_with(1);
        }
        Preparation p;
        p.run_session = true;
        p.deferred_error = def.error;
        p.deferred_message = def.message;
        return p;
    }

    CommandLineResult cl = parse_command_line(argv, state.options, state.paths, map);
    switch (cl.outcome) {
        case CommandLineOutcome::Usage: write_system_text(out, usage_text()); return end_with(1);
        case CommandLineOutcome::Refused:
            std::fprintf(err, "tarnik: %s\n", printable(cl.message).c_str());
            return end_with(1);
        case CommandLineOutcome::Run: break;
    }
    console_run_state().zero_slash = state.options.zero_slash;
    // -i: the address of the entry form is published to the cooperating program once the
    // entry form exists; the segment is kept in the options.

    if (cl.one_shot.mode) return end_with(run_one_shot_mode(cl.one_shot, map, out, err));
    if (!ensure_home_folder(home)) {
        std::fprintf(err, "tarnik: %s\n", printable(home.error).c_str());
        return end_with(1);
    }
    Preparation p;
    p.run_session = true;
    return p;
}

SessionEnd start_session(AppState& state, const Preparation& prep) {
    console().monochrome = state.options.monochrome;
    console_write("\x1b[2J\x1b[36m Kolvo TARNIK を起動します ...\x1b[m\r\n\n");
    state.starting_up = true;
    // Every file of the run is opened through the device-error layer; until the console is
    // taken over (run_session) no one is asked, and a device error fails at once.
    platform::ScopedDeviceErrorVfs device_errors;
    try {
        ErrorCode failed = err::OK;
        try {
            SessionEnd early = open_for_session(state, prep);
            if (early.exit_code != 0) return early;
        } catch (const FatalError& e) {
            failed = e.code();
        }
        if (failed != err::OK) {
            // While starting, the box ends the run after a key.
            const FatalOutcome f = fatal_error(state, failed);
            return {f.exit_code, true, false, {}};
        }
    } catch (const StopRequested&) {
        close_all_files(state);
        release_reference_data(state);
        return {stop_exit_code(), false, true, {}};
    }
    return run_session(state);
}

SessionEnd run_session(AppState& state) {
    state.starting_up = false;

    // Device errors are asked about on the console from here on; the console is
    // taken over (function-key line and cursor hidden, 25 lines, kanji mode; the system's
    // function-key definitions in force; input-method control started).
    platform::ScopedDeviceErrorHandler dialogue(device_error_dialog);
    console_write("\x1b[>1h\x1b[>5h\x1b[>3l\x1b)0");
    get_function_keys(state.saved_function_keys);
    set_function_keys(system_function_keys());
    fep_start(state.options.fep_variant);
    state.console_taken_over = true;
    // The shell escape closes the files and opens them again as a fatal error's A does (for
    // this session; the hook the session found comes back afterwards).
    struct ShellReopen {
        std::function<void(AppState&)> previous = shell_escape_files().reopen_files;
        ShellReopen() {
            shell_escape_files().reopen_files = [](AppState& s) { reopen_all_files(s); };
        }
        ~ShellReopen() { shell_escape_files().reopen_files = std::move(previous); }
    } shell_reopen;

    WsjtxSession reports(state);  // TARNIK_WSJTX: the QSOs WSJT-X reports
    LoopEnd end = main_loop(state);
    switch (end.kind) {
        case LoopEnd::Quit: {
            const int code = shut_down(state);
            return {code, code != 0, false, {}};
        }
        case LoopEnd::Stop: shut_down(state); return {end.exit_code, false, true, {}};
        case LoopEnd::Fatal: return {end.exit_code, true, false, {}};
    }
    return {1, false, false, {}};
}

void report_fatal_error(std::FILE* err, int code) {
    write_system_text(err, "tarnik: " + fatal_error_report(code) + "\n");
}

}  // namespace tarnik
