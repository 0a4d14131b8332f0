// Kolvo TARNIK: the station logbook.
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/start_up.h"
#include "app/terminal_text.h"
#include "console/console.h"
#include "platform/curses_terminal.h"
#include "platform/terminal_signals.h"
#include "platform/version.h"

int main(int argc, char** argv) {
    if (tarnik::asks_for_version(argc, argv)) {
        std::printf("tarnik (Kolvo TARNIK) %s\n", tarnik::PROGRAM_VERSION);
        return 0;
    }
    std::setlocale(LC_ALL, "");  // the terminal speaks UTF-8

    tarnik::AppState state;
    state.dispatch = tarnik::default_dispatch_table();
    std::vector<std::string> args(argv, argv + argc);
    tarnik::Preparation prep = tarnik::prepare_start_up(
        state, args, tarnik::process_home_environment(argc > 0 ? argv[0] : nullptr), stdout, stderr);
    if (!prep.run_session) return prep.exit_code;

    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        if (prep.deferred_error != 0) {
            // A faulty definition file is reported even without a terminal.
            tarnik::write_system_text(stderr, "tarnik: " + prep.deferred_message + "\n");
            return prep.deferred_error;
        }
        std::fprintf(stderr, "tarnik: needs a terminal: standard input and output must be a terminal\n");
        return 1;
    }

    tarnik::SessionEnd end;
    try {
        tarnik::platform::CursesTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
        tarnik::Console console(terminal);
        // SIGTERM, SIGHUP and SIGINT end a key wait; the run then leaves through the exit path.
        tarnik::platform::accept_termination_requests(true);
        console.stop_check = [] { return tarnik::platform::termination_requested(); };
        end = tarnik::start_session(state, prep);
        tarnik::platform::accept_termination_requests(false);
    } catch (const std::runtime_error& e) {
        // The terminal is back as it was (destructors ran) before anything is printed.
        std::fprintf(stderr, "tarnik: %s\n", e.what());
        return 1;
    }
    if (!end.message.empty()) tarnik::write_system_text(stderr, "tarnik: " + end.message + "\n");
    if (end.fatal) tarnik::report_fatal_error(stderr, end.exit_code);
    return end.exit_code;
}
