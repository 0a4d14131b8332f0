/*
 * Turns a frequency text into a band number and converts worked and confirmed marks between two
 * bit words and a 15-character text. The band number ties these together: it indexes both label
 * tables, selects bit 1 << band in each word and is the character's position in the text. Bands
 * use bits 0 to 14, which leaves bit 15 free for the struck-out flag. A change of band order has
 * to be made in the tables and the lookup together, and stored marks would then read differently.
 */
#include "db/band_marks.h"

#include "platform/text.h"

namespace tarnik {

const std::array<const char*, BAND_COUNT> BAND_SHORT_LABELS = {"1.9", "3.5", "7",   "10",  "14",  "18",  "21", "24",
                                                               "28",  "50",  "144", "430", "120", "240", "560"};
const std::array<const char*, BAND_COUNT> BAND_COUNT_LABELS = {"1.9", "3.5", " 7",  "10",  "14",   "18",   "21",  "24",
                                                               "28",  "50",  "144", "430", "1200", "2400", "5600"};

BandIndex band_of_frequency(std::string_view text) {
    // Byte values throughout: "above 5" means a byte greater than '5', kana included.
    const auto at = [&](std::size_t i) -> unsigned char {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    };
    const unsigned char c0 = at(0), c1 = at(1), c2 = at(2);
    switch (c0) {
        case '1':
            switch (c1) {
                case '.': return 0;                                  // 1.9
                case '0': return 3;                                  // 10
                case '2': return 12;                                 // 1200
                case '8': return 5;                                  // 18
                case '4': return (c2 == '4' || c2 == '5') ? 10 : 4;  // 144 or 14
                default: return NO_BAND;
            }
        case '3': return c1 == '.' ? 1 : NO_BAND;  // 3.5
        case '7': return 2;
        case '2':
            if (c1 == '1') return 6;                                                   // 21
            // The third character separates the two: "2400" has a digit there and gives 13, while
            // "24.9" and the padded "24" give 7.
            if (c1 == '4') return platform::is_digit(static_cast<char>(c2)) ? 13 : 7;  // 2400 or 24
            if (c1 == '8' || c1 == '9') return 8;                                      // 28
            return NO_BAND;
        case '5': return c1 > '5' ? 14 : 9;         // 5600 or 50
        case '4': return c1 == '3' ? 11 : NO_BAND;  // 430
        default: return NO_BAND;
    }
}

std::string decode_band_marks(const BandMarks& marks) {
    if (marks.cfm & MARKS_STRUCK_OUT) return std::string(MARK_TEXT_LENGTH, '-');
    std::string text(MARK_TEXT_LENGTH, ' ');
    for (int i = 0; i < BAND_COUNT; ++i) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
        // Confirmed is tested first, so a band with both bits set shows "C".
        if (marks.cfm & bit) text[i] = 'C';
        else if (marks.wkd & bit) text[i] = 'W';
    }
    return text;
}

BandMarks encode_band_marks(std::string_view mark_text) {
    BandMarks m;
    for (std::size_t i = 0; i < MARK_TEXT_LENGTH && i < mark_text.size(); ++i) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
        switch (mark_text[i]) {
            // A hyphen at any position discards the marks gathered so far: "WC-" gives the
            // struck-out pair, not bits 0 and 1.
            case '-': return BandMarks{MARKS_STRUCK_OUT, MARKS_STRUCK_OUT};
            case 'W': m.wkd |= bit; break;
            case 'C': m.cfm |= bit; break;
            default: break;
        }
    }
    return m;
}

}  // namespace tarnik
