// The radio's frequency and mode in the entry form: when a new QSO starts, FREQ and MODE come
// from the radio (when one is configured) instead of staying as the band memories left them.
#pragma once

#include <cstdint>
#include <string>

namespace tarnik {

// The form's FREQ (MHz, 7 characters at most) and MODE (3) of a radio reading: the frequency
// in Hz and hamlib's mode name (USB, LSB and their data forms are SSB, CW and CWR CW, FM, WFM
// and PKTFM FM, AM, RTTY and RTTYR RTY); false for a frequency the field cannot hold.
bool form_values_of_radio(std::uint64_t hz, const std::string& hamlib_mode, std::string& freq, std::string& mode);

// Takes the reading of the hook `radio_reading` into the form (FREQ, MODE and the reports'
// tone for the mode). A radio that does not answer leaves the form as it was and, once per
// visit of the screen, says so quietly on row 25.
void take_radio_reading();

}  // namespace tarnik
