#include "entry/code_window.h"
#include "entry/field_hooks.h"
#include "entry/prefix_check.h"
#include "entry/qsos_by_code.h"

namespace tarnik {

void install_code_window_hooks() {
    FieldHooks& h = field_hooks();
    h.code_window = [](int window) { return code_window(window); };
    h.choose_dx_candidate = [](const std::vector<DxCandidate>& candidates, bool& escaped) {
        return choose_dx_candidate(candidates, escaped);
    };
    h.qsos_by_code = [](bool wide) { return qsos_by_code(wide); };
}

}  // namespace tarnik
