// Main-menu letter G: grid locator counts, the locator index, the locator of a position and
// the map of the worked squares.
#pragma once

#include "awards/awards_files.h"
#include "awards/grid_locator.h"

namespace tarnik {

void grid_locator_screen(AwardsFiles& f, AwardsSettings& s);

// The position entry and its conversion (option 6), for the screen and tests.
void locator_from_position();

// The band chosen on the count screen, kept while the system runs (NO_BAND is "ALL"); set
// from the main band when first used.
int& grid_band_selection();

}  // namespace tarnik
