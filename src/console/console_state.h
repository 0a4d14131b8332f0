// What the console keeps for the whole run besides its screen, in one place with one reset:
// whether the full-width zero shows as φ, the function-key definitions it holds, whether the
// CTRL keys act, and the field editor's state (function-key strings, edit position, ...).
#pragma once

#include "console/field_editor.h"
#include "console/keyboard.h"

namespace tarnik {

struct ConsoleRunState {
    // Set at start-up and cleared by -z: QSL cards print the full-width zero as φ.
    bool zero_slash = true;
    FunctionKeyRecord function_keys{};  // what the console holds (zero until programmed)
    bool ctrl_keys_enabled = true;
    FieldEditorState field_editor;
};

// The state of this run.
ConsoleRunState& console_run_state();

}  // namespace tarnik
