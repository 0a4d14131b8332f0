// The list of earlier QSOs by code, opened from the QTH field: ↓ lists the QSOs of the form's
// code taken by its kind (a ward or city code lists the whole city, a town, village or county
// code the whole county), SHIFT+↓ those of exactly the code, each optionally narrowed to the
// form's band and/or mode. Moving through the list shows each QSO on the form.
#pragma once

#include <string>
#include "settings/run_context.h"

namespace tarnik {

// The choice of the small menu (1 as found, 2 the form's band, 3 its mode, 4 both), kept for
// the run.
int& qsos_by_code_choice();

// The key the QSO "CODE" index is searched with: not wide, a city or ward code gives its first
// four characters, a county, town or village code its first five; a DX code, a code of no
// known shape, or any code when wide keeps all six.
std::string qsos_by_code_key(const char code[6], bool wide);

// Most QSOs one list holds.
constexpr std::size_t QSOS_BY_CODE_MAX = 999;

// `qsos_by_code`(wide): 1 when no QSO has a matching code, 0 otherwise. Rows 4-24 are saved and
// restored, and the function-key guide drawn again; the form is not changed (the QSO table's
// current record and the index positions are).
int qsos_by_code(RunContext& run, bool wide);

}  // namespace tarnik
