/*
 * Assigning a default-constructed FieldHooks replaces whatever hooks were set before.
 */
#include "entry/code_window.h"
#include "entry/field_hooks.h"

namespace tarnik {

void install_code_window_hooks() { field_hooks() = FieldHooks{}; }

}  // namespace tarnik
