// The whole call signs the extension table beside the log keeps for QSOs whose record holds
// only a part of the call (8J3OLYMPIC, HB0/OK6DJ/P), for the screens that show a call.
#pragma once

#include <string>

#include "db/qso_record.h"
#include "db/whole_calls.h"
#include "settings/run_context.h"

namespace tarnik {

// Reads the whole calls of the run's QSO table into the run context again (a screen that shows calls calls it
// when it starts); a log without one has no whole calls.
void reload_whole_calls(RunContext& run);
// The call as a screen shows it in `width` columns: the whole call when there is one (cut
// with ">" at the end when longer), else empty.
std::string whole_call_shown(const WholeCalls& whole, const QsoRecord& rec, std::size_t width);

}  // namespace tarnik
