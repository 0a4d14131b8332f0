// The main loop: draw the main screen, let the menu choose, run the chosen screen, repeat.
#pragma once

namespace tarnik {

struct AppState;

// How a run of the main loop ended.
struct LoopEnd {
    enum Kind {
        Quit,   // the quit prompt was answered yes
        Stop,   // the process was asked to end (SIGTERM, SIGHUP, SIGINT)
        Fatal,  // a fatal error ended the run (files closed, console given back)
    } kind = Quit;
    int exit_code = 0;
};

// The rest of the start-up and the run (also where a fatal error that the user chose to survive
// comes back): top-line clock stopped, record form drawn with the disk check, the console's
// CTRL keys off, then the menu loop until the user quits.
LoopEnd main_loop(AppState& state);

// The letters whose screens show the top-line clock.
bool shows_top_clock(int code);

}  // namespace tarnik
