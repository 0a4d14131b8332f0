// The built program in a tmux pane of 80x25, for the tests that drive it as an operator does,
// and the small shell helpers they share (running a command, reading a file, polling).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnik::testing {

// A text in single quotes for the shell.
std::string quoted(const std::string& s);

struct RunResult {
    int exit_code = -1;
    std::string out;
};
// Runs a shell command and collects its standard output.
RunResult run(const std::string& command);

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> lines_of(const std::string& text);

// Polls until pred holds or the time is up (no fixed long sleeps).
bool wait_until(const std::function<bool()>& pred, int timeout_ms = 30000);

bool have_tmux();

// The program (TARNIK_HOME = the folder's "home") in its own tmux server. The pane's shell
// notes the terminal modes before and after the run, the program's pid and its exit code.
class TmuxSession {
public:
    // `tag` tells apart several runs of one test (their tmux servers and their notes).
    explicit TmuxSession(const TempDir& t, const std::string& tag = "");
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    std::vector<std::string> screen() const;
    std::vector<std::string> screen_with_attrs() const;
    // The pane's text with wrapped lines joined.
    std::string joined_text() const;
    bool row_has(int row, const std::string& text) const;
    bool screen_has(const std::string& text) const;
    bool wait_row(int row, const std::string& text) const;
    void send(const std::string& keys) const;
    // The pane's size as a terminal window that the operator makes smaller or larger.
    void resize(int cols, int rows) const;
    // Editors may drop type-ahead as they start: type only once the cursor is on the field
    // (columns and rows from 1).
    bool cursor_at(int col, int row) const;

    // A fresh home folder: the system offers the settings and master files, then the QSO
    // table; both answered yes.
    bool answer_fresh_start() const;
    // The main menu is on the screen.
    bool wait_main_menu() const;
    // Escape on the main menu, "y" to its quit box, and the run has ended.
    bool quit_from_main_menu() const;

    bool wait_for_exit() const;
    std::string exit_line() const;
    bool modes_restored() const;
    int pid() const;

private:
    std::string note(const std::string& name) const { return t_.file(name + tag_); }

    const TempDir& t_;
    std::string tag_;
    std::string tmux_;
    bool started_ = false;
};

}  // namespace tarnik::testing
