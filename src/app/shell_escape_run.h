// Running one command line of the shell escape: the user's shell (-c), with the terminal given
// to it for the time it runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal_device.h"

namespace tarnik {

// The command interpreter: $SHELL when it is set and not empty, else /bin/sh.
std::string user_shell();

struct CommandOutcome {
    bool started = false;  // false: the interpreter could not be started
    int status = 0;        // its wait status
};

// Runs `shell -c command` and waits for it to end (a shell named without a folder is looked for
// along PATH). The command line is passed as one argument, never parsed here. The child starts
// with the default handling of every signal and an empty signal mask; meanwhile SIGINT and
// SIGQUIT from the keyboard are the child's alone (this process ignores them until the child
// has ended).
CommandOutcome run_shell_command(const std::string& shell, const std::string& command);

// The terminal side of a command: handed to the child, a prompt after it ended, taken back.
class ShellTerminal {
public:
    virtual ~ShellTerminal() = default;
    // Leaves the system's screen: the terminal is as the user's shell expects it.
    virtual void hand_over() = 0;
    // Shows `sequence` (ASCII, with colour sequences) where the child's output ended and waits
    // for one key.
    virtual void prompt_and_wait(std::string_view sequence) = 0;
    // Takes the terminal over again; the next showing of the screen repaints all of it.
    virtual void take_back() = 0;
};

// For the console's device: a real terminal is suspended and resumed around the child (its
// prompt and key on the plain terminal); any other device (a headless test console) keeps
// the screen model, shows the prompt through the console driver and reads the key there.
std::unique_ptr<ShellTerminal> shell_terminal_for(platform::TerminalDevice& device);

}  // namespace tarnik
