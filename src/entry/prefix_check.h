// The DX prefix check of the IGN field's ↓: when several DX entities fit the station's prefix,
// the operator picks one from a list of the candidates.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "db/master_lookup.h"

namespace tarnik {

// The candidate list of `look_up_dx_prefix` (a DxChooser): rows 1-24, columns 20-72 saved; a
// rounded box from row 2, column 22 to column 69 of the row below the last candidate; one
// candidate a row from row 3 as " %s   %s   %s " (prefix, QTH, code). ↑ and ↓ move the
// highlight (wrapping), Return takes it, ESC gives nullopt with `escaped` set, any other key
// nullopt with it clear. The rows are restored.
std::optional<std::size_t> choose_dx_candidate(const std::vector<DxCandidate>& candidates, bool& escaped);

}  // namespace tarnik
