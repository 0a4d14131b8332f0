// Main-menu letter H: the check that raises the worked/confirmed marks from the QSOs logged
// since the last one counted, then the counts of worked and confirmed codes per kind and band.
#pragma once

#include "awards/awards_files.h"

namespace tarnik {

void wkd_cfm_count_screen(AwardsFiles& f, AwardsSettings& s);

}  // namespace tarnik
