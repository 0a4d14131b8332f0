// The windows the field editors open: the code windows and the DX candidate list, and the
// list of earlier QSOs by code; the entry screen's own by default. An empty hook is a window
// that is not there: the field is then edited again (CODE) or the key does nothing more (IGN,
// QTH).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "db/master_lookup.h"
#include "settings/run_context.h"

namespace tarnik {

// `code_window` numbers: the FLG digit of the kind, or CODE_WINDOW_FROM_INDEX to list the
// master entries in code order from where the master "CODE" index stands.
constexpr int CODE_WINDOW_DX = 3;
constexpr int CODE_WINDOW_CITY = 4;
constexpr int CODE_WINDOW_COUNTY = 5;
constexpr int CODE_WINDOW_WARD = 6;
constexpr int CODE_WINDOW_TOWN = 7;
constexpr int CODE_WINDOW_VILLAGE = 8;
constexpr int CODE_WINDOW_FROM_INDEX = -1;

// What a code window returns: a code was chosen and is in the form's CODE, or ESC.
constexpr int CODE_WINDOW_CHOSEN = 1;
constexpr int CODE_WINDOW_ESC = 27;

// The entry screen's own windows (code_window.h, prefix_check.h, qsos_by_code.h): the
// defaults of the hooks below.
int code_window(RunContext& run, int n);
std::optional<std::size_t> choose_dx_candidate(const std::vector<DxCandidate>& candidates, bool& escaped);
int qsos_by_code(RunContext& run, bool wide);

struct FieldHooks {
    // CODE's INS, HOME, SHIFT+INS, Roll Up, Roll Down, SHIFT+f･6 .. SHIFT+f･10 (window 4-8;
    // for a DX entry the window itself shows the DXCC list) and SHIFT+↓ (window -1).
    std::function<int(RunContext& run, int window)> code_window = [](RunContext& run, int window) {
        return ::tarnik::code_window(run, window);
    };
    // IGN's ↓ when several DX entities fit the prefix (the candidate list of the look-up).
    DxChooser choose_dx_candidate = [](const std::vector<DxCandidate>& candidates, bool& escaped) {
        return ::tarnik::choose_dx_candidate(candidates, escaped);
    };
    // QTH's ↓ (wide false) and SHIFT+↓ (wide true): the earlier QSOs with the form's code;
    // returns 1 when no QSO has a matching code, 0 otherwise.
    std::function<int(RunContext& run, bool wide)> qsos_by_code = [](RunContext& run, bool wide) {
        return ::tarnik::qsos_by_code(run, wide);
    };
};

// The hooks of this run.
FieldHooks& field_hooks();

}  // namespace tarnik
