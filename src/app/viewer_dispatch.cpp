/*
 * Registers captureless handlers by key code; each one works on the AppState passed to it when the
 * key is handled, so nothing from the registering call has to outlive it.
 */
#include "app/viewer_dispatch.h"

#include "app/shell_escape.h"
#include "app/viewer.h"
#include "console/key_codes.h"

namespace tarnik {

void add_viewer_screens(DispatchTable& table) {
    table[KEY_ROLL_DOWN] = [](AppState& s) { view_document(s, DOCUMENT_TXT, "TARNIK.TXT"); };
    table[KEY_ROLL_UP] = [](AppState& s) { view_document(s, DOCUMENT_YOU, "TARNIK.YOU"); };
    table[KEY_HELP_KEY] = [](AppState& s) { view_document(s, DOCUMENT_DOC, "TARNIK.DOC"); };
    table[KEY_F9] = [](AppState& s) { shell_escape(s, s.options.fep_variant); };
}

}  // namespace tarnik
