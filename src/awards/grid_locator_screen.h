// Main-menu letter G: grid locator counts, the locator index, the locator of a position and
// the map of the worked squares.
#pragma once

#include "awards/awards_files.h"
#include "awards/grid_locator.h"

namespace tarnik {

void grid_locator_screen(AwardsFiles& f, AwardsSettings& s);

// The position entry and its conversion (option 6), for the screen and tests.
void locator_from_position();

// What the screen keeps while the system runs.
struct GridLocatorState {
    // The band chosen on the count screen (NO_BAND is "ALL"); -1 until first used, when it is
    // set from the main band.
    int band = -1;
};
GridLocatorState& grid_locator_state();
// Back to the start-of-run state (tests).
void reset_grid_locator_state();
// The band of the state.
int& grid_band_selection();

}  // namespace tarnik
