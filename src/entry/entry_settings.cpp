/*
 * Keeps one shared EntrySettings record, created with its defaults on first use.
 */
#include "entry/entry_settings.h"

namespace tarnik {

EntrySettings& entry_settings() {
    static EntrySettings s;
    return s;
}

}  // namespace tarnik
