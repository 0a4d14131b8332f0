// The printer and log-list text outputs of letter L over the print library's log-list
// engine: the definition named in the print settings, the page header, record lines and
// footer as its paging rule says.
#pragma once

#include "print/print_settings.h"
#include "search/search_screens.h"

namespace tarnik {

// load_definition loads the definition file of the settings (its messages shown when it
// cannot be opened); open gives a writer to the printer (an empty sink: one spooled job,
// handed to the operator's printer when the output ends) or into the text sink.
LogListHooks log_list_hooks(const PrintSettings& settings);

}  // namespace tarnik
