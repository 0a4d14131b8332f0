/*
 * Turns a radio's frequency and mode name into the texts of the entry form, and puts a reading
 * from the hook into the live form. A failed reading returns before the form is touched.
 */
#include "entry/radio_reading.h"

#include <cstdio>

#include "console/console.h"
#include "entry/bands_modes.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"

namespace tarnik {

bool form_values_of_radio(std::uint64_t hz, const std::string& m, std::string& freq, std::string& mode) {
    if (hz == 0) return false;
    char buf[32];
    // The text has six decimals, then loses its trailing zeros and a bare point: 14074000 Hz gives
    // 14.074 and 7000000 Hz gives 7.
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(hz) / 1e6);
    std::string t = buf;
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    // Digits beyond the field are cut, not rounded: 14.074125 becomes 14.0741.
    if (t.size() > 7) t = t.substr(0, 7);
    if (!t.empty() && t.back() == '.') t.pop_back();
    const std::size_t dot = t.find('.');
    if ((dot == std::string::npos ? t.size() : dot) > 7 || t.empty()) return false;
    freq = t;
    struct Map {
        const char* hamlib;
        const char* log;
    };
    static const Map MODES[] = {{"USB", "SSB"},  {"LSB", "SSB"},   {"PKTUSB", "SSB"}, {"PKTLSB", "SSB"},
                                {"CW", "CW"},    {"CWR", "CW"},    {"FM", "FM"},      {"WFM", "FM"},
                                {"PKTFM", "FM"}, {"FMN", "FM"},    {"AM", "AM"},      {"SAM", "AM"},
                                {"RTTY", "RTY"}, {"RTTYR", "RTY"}, {"DSTAR", "DV"},   {"C4FM", "DV"}};
    // A mode name outside the table leaves the text empty, yet the frequency still counts as a
    // valid reading.
    mode.clear();
    for (const Map& x : MODES)
        if (m == x.hamlib) mode = x.log;
    return true;
}

void take_radio_reading() {
    EntryState& st = entry_state();
    if (!st.hooks.radio_reading) return;
    std::string freq, mode;
    if (!st.hooks.radio_reading(freq, mode)) {
        if (!st.radio_notice_shown) {
            st.radio_notice_shown = true;
            st.radio_notice_pending = true;
        }
        return;
    }
    // A good reading rearms the notice, so a later failure is announced again.
    st.radio_notice_shown = false;
    st.form.set(form::FREQ, freq);
    // An empty mode keeps the form's MODE, and the reports are adjusted afterwards because they
    // depend on it.
    if (!mode.empty()) st.form.set(form::MODE, mode);
    adjust_rst_for_mode(st.form);
}

}  // namespace tarnik
