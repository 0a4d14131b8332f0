#include "console/console.h"

namespace tarnik {

namespace {
Console* current_console = nullptr;
}

Console::Console(platform::TerminalDevice& device) : device_(device), previous_(current_console) {
    current_console = this;
}

Console::~Console() {
    if (current_console == this) current_console = previous_;
}

void Console::present() { device_.present(screen_, cursor_); }

Console& Console::current() {
    if (!current_console) throw std::logic_error("no console");
    return *current_console;
}

bool Console::exists() { return current_console != nullptr; }

}  // namespace tarnik
