// Bands and the worked/confirmed marks of a master entry.
//
// The fifteen amateur bands are numbered 0-14 in frequency order; 15 means no band. The marks
// of a master entry hold one bit per band in this order (layout in db/master_record.h), and
// every screen and list shows them as the 15-character mark text: "C" confirmed, "W" worked,
// a blank for neither, or 15 hyphens for an entry that takes no marks.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "db/master_record.h"

namespace tarnik {

using BandIndex = int;
constexpr int BAND_COUNT = 15;
constexpr BandIndex NO_BAND = 15;

// The short labels of the worked/confirmed line of the entry screen ("1.9" ... "144", "120",
// "240", "560") and the labels of the band counts screen ("1.9" ... " 7" ... "1200", "5600").
extern const std::array<const char*, BAND_COUNT> BAND_SHORT_LABELS;
extern const std::array<const char*, BAND_COUNT> BAND_COUNT_LABELS;

// The band of a frequency text in MHz ("7", "144.100", "1.910" ...), decided by its first
// three characters alone; a shorter text counts as padded with blanks.
BandIndex band_of_frequency(std::string_view text);

constexpr std::size_t MARK_TEXT_LENGTH = 15;

// Character i: "C" when the Cfm bit of band i is set, else "W" when its Wkd bit is, else a
// blank; 15 hyphens when the entry is struck out (bit 15 of the Cfm word).
std::string decode_band_marks(const BandMarks& marks);
// The reverse: "W" and "C" set their bits, the first "-" strikes the entry out (both words
// 0x8000), anything else sets nothing. Only the first 15 characters are read.
BandMarks encode_band_marks(std::string_view mark_text);

}  // namespace tarnik
