// The width editor of the dBASE output: one width per item of the export table, each at most
// the item's largest width, never all 0.
#pragma once

#include <functional>

#include "db/convert_export.h"

namespace tarnik {

// `edit_export_widths`: edits the widths in a window (columns 21-37, rows 2-22, restored
// afterwards). ↓ → next item, ↑ ← previous, Return checks the width and goes on (after the
// last item it ends), f･1 ends, ESC leaves with nothing changed. Changed widths are passed to
// store (when given) and " 変更あり ！ " is shown for two seconds. True when they changed.
bool edit_export_widths(ExportWidths& widths, const std::function<bool(const ExportWidths&)>& store);

}  // namespace tarnik
