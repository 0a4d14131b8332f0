// The conversions as the command line runs them: on the plain terminal, without taking over
// the system's screen.
//
// When standard input is a terminal it is switched to non-canonical input without echo for
// the run (and put back afterwards), and ESC typed there stops the conversion between two
// records. SIGINT, SIGTERM and SIGHUP also stop it between two records, so the files are
// closed with their headers up to date; a second signal ends the process at once. When
// standard output is a terminal, the progress line is shown there in UTF-8 and rewritten in
// place; otherwise nothing is shown. Messages and the report of a failure go to standard
// error.
#pragma once

#include "db/convert.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/plain_terminal.h"

namespace tarnik {

class TerminalConvertConsole final : public ConvertConsole {
public:
    TerminalConvertConsole(int in_fd, std::FILE* out, std::FILE* err);
    ~TerminalConvertConsole() override;
    TerminalConvertConsole(const TerminalConvertConsole&) = delete;
    TerminalConvertConsole& operator=(const TerminalConvertConsole&) = delete;

    bool stop_requested() override;
    void progress(std::string_view text) override;
    bool shows_progress() override { return out_tty_; }
    void message(std::string_view text) override;
    // Allowed beforehand (-y); otherwise asked on the terminal ("y" replaces), and refused
    // when standard input is no terminal.
    bool replace_allowed(const std::string& path) override;
    void allow_replace(bool yes) { replace_ = yes; }
    // Shows the last progress text and ends its line.
    void finish_progress();

private:
    platform::RawInput input_;
    std::FILE* out_;
    std::FILE* err_;
    bool replace_ = false;
    bool out_tty_ = false;
    bool err_tty_ = false;
    std::string last_progress_;
    bool progress_pending_ = false;  // a text not shown yet
    bool progress_line_ = false;     // the cursor stands on a progress line
    long last_shown_ms_ = -1;
    long last_polled_ms_ = -1;  // when the terminal was last asked for an ESC

    void show_progress();
    void end_progress_line();
};

// Runs the request on this process's terminal, prints the report of an outcome that did not
// end normally ("tarnik: ..."), and returns the exit code of the process.
int run_conversion(const ConvertRequest& req, std::FILE* out = stdout, std::FILE* err = stderr);

// A Shift-JIS text of the system for the UTF-8 terminal: CR LF becomes LF, BEL is dropped,
// and no byte of it can steer the terminal (platform::terminal_utf8).
std::string convert_terminal_text(std::string_view sjis);

}  // namespace tarnik
