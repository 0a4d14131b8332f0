// Options 3 and 4 of menu G: the log in locator order on the printer or into a text file,
// laid out by the log-list definition.
#pragma once

#include <functional>

#include "awards/awards_files.h"
#include "awards/grid_locator.h"
#include "print/log_list.h"

namespace tarnik {

// Lists every QSO of the locator index with a locator, in ascending order, through the
// engine (the counter from 1). Stopped on ESC or when the operator gave up at the ready
// check; OutOfStep when a key's record cannot be read or carries another locator.
LocatorWalk list_in_locator_order(IndexFile& gl, DbfTable& qso, CompanionFile* companion, LogListEngine& engine,
                                  const std::function<std::string(const QsoRecord&, const CompanionEntry&)>& form = {},
                                  const std::function<bool()>& stop_requested = {},
                                  const std::function<void(long counter)>& progress = {});

// The screen side: loads the definition (its messages shown when it cannot be opened), asks
// for the file of a text output, lists and ends the output (a printer job abandoned when
// the list stopped). The call directives give the whole calls of f (where it has them).
// Returns how the walk ended (Stopped when nothing was listed).
LocatorWalk list_by_locator(IndexFile& gl, AwardsFiles& f, const AwardsSettings& s, bool to_printer);

}  // namespace tarnik
