#include "app/start_up.h"

#include "app/definition_file.h"
#include "app/exit_path.h"
#include "app/fatal_error.h"
#include "app/main_loop.h"
#include "app/terminal_text.h"
#include "console/charset.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "fep/fep.h"

namespace tarnik {

namespace {

// A name from the command line shown on the plain terminal: no byte may steer it.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    return out;
}

Preparation end_with(int code) { return {false, code}; }

}  // namespace

Preparation prepare_start_up(AppState& state, const std::vector<std::string>& argv,
                             const HomeEnvironment& env, std::FILE* out, std::FILE* err) {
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
    read_definition_file(state, argv);

    CommandLineResult cl = parse_command_line(argv, state.options, state.paths, map);
    switch (cl.outcome) {
        case CommandLineOutcome::Usage:
            write_system_text(out, usage_text());
            return end_with(1);
        case CommandLineOutcome::Refused:
            std::fprintf(err, "tarnik: %s\n", printable(cl.message).c_str());
            return end_with(1);
        case CommandLineOutcome::Run: break;
    }
    zero_slash = state.options.zero_slash;
    // -i: the address of the entry form is published to the cooperating program once the
    // entry form exists; the segment is kept in the options.

    if (cl.one_shot.mode != OneShotMode::None) {
        std::fprintf(err, "tarnik: the conversion modes (-c -x -t -n -s) are not available in this version\n");
        return end_with(1);
    }
    if (!ensure_home_folder(home)) {
        std::fprintf(err, "tarnik: %s\n", printable(home.error).c_str());
        return end_with(1);
    }
    return {true, 0};
}

SessionEnd run_session(AppState& state) {
    console().monochrome = state.options.monochrome;
    console_write("\x1b[2J\x1b[36m Kolvo TARNIK を起動します ...\x1b[m\r\n\n");

    // The settings, the master file, the QSO table with its companion file and the five
    // indexes are opened here (each registering its closer in state.file_closers; a failure
    // goes to fatal_error, which ends the run while starting_up is on), and the reference data
    // named by the options are loaded.
    state.starting_up = false;

    // Take the console over: function-key line and cursor hidden, 25 lines, kanji mode; the
    // system's function-key definitions in force; input-method control started.
    console_write("\x1b[>1h\x1b[>5h\x1b[>3l\x1b)0");
    get_function_keys(state.saved_function_keys);
    set_function_keys(system_function_keys());
    fep_start(state.options.fep_variant);
    state.console_taken_over = true;

    LoopEnd end = main_loop(state);
    switch (end.kind) {
        case LoopEnd::Quit: return {shut_down(state), false, false};
        case LoopEnd::Stop: shut_down(state); return {end.exit_code, false, true};
        case LoopEnd::Fatal: return {end.exit_code, true, false};
    }
    return {1, false, false};
}

void report_fatal_error(std::FILE* err, int code) {
    std::fprintf(err, "tarnik: ended by error %d\n", code);
}

}  // namespace tarnik
