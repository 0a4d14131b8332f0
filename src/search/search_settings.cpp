/*
 * Keeps one settings object for the run, built on first call.
 */
#include "search/search_screens.h"

namespace tarnik {

SearchSettings& search_settings() {
    static SearchSettings s;
    return s;
}

}  // namespace tarnik
