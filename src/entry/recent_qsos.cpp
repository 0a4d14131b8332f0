// The box of the five most recent QSOs under the form.
#include <cstdio>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "console/screen.h"
#include "db/companion_file.h"
#include "db/qso_record.h"
#include "entry/entry_screen_steps.h"
#include "entry/entry_state.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_RECENT_BOX = palette::BLUE;
constexpr std::uint8_t ATTR_RECENT_TEXT = palette::YELLOW;

// Lead bytes of Shift JIS double-byte characters; the gap between the ranges holds the single-byte
// half-width katakana, which must pass as one column.
bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes from the files shown safely: control bytes become blanks, and a double-byte character
// cut in half at the end of a column becomes a blank.
std::string safe(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F) {
            text[i] = ' ';
        } else if (is_lead_byte(u)) {
            // The second byte is skipped because its values overlap the lead range: looked at on
            // its own, it could pass for a new lead.
            if (i + 1 >= text.size()) text[i] = ' ';
            else ++i;
        }
    }
    return text;
}

}  // namespace

// Walks down from the highest record number, so with 3 records rows 18 to 20 show records 3, 2 and
// 1 and the two rows below stay blank. With no records the screen is left as it was.
void show_recent_qsos(RunContext& run) {
    LogFiles& f = run.log();
    if (!f.open_qso() || f.qso.record_count() == 0) return;
    draw_box(1, 17, 80, 23, BOX_ROUNDED, ATTR_RECENT_BOX);
    for (int row = 18; row <= 22; ++row) put_text(2, position_word(row, ATTR_RECENT_BOX), std::string(78, ' '));

    std::vector<std::uint8_t> data(f.qso.data_length());
    std::uint32_t n = f.qso.record_count();
    for (int row = 18; row <= 22 && n >= 1; ++row, --n) {
        if (data.size() < QSO_DATA_LENGTH || dbf_read(f.qso, n, data.data()) != err::OK) break;
        QsoRecord r;
        qso_unpack(data.data(), r);
        CompanionEntry texts;
        // An offset of 0, or a companion file that does not open, leaves the texts empty and the
        // row is still shown; a failed read ends the list.
        if (f.open_companion() && r.ofs != 0 && companion_read(f.companion, r.ofs, texts) != err::OK) break;
        const std::uint16_t pos = position_word(row, ATTR_RECENT_TEXT);
        put_text(2, pos, safe(field_text(r.calls.data(), 6) + field_text(&r.ign, 1)) + "     ");
        std::string potbl = field_text(r.potbl.data(), 3);
        // With r.ign blank, column 8 is free and takes the slash; otherwise r.ign stands there and
        // the slash moves to 9.
        if (potbl.find_first_not_of(' ') != std::string::npos) put_text(r.ign == ' ' ? 8 : 9, pos, "/" + safe(potbl));
        std::string d = date_text(r.date.data()), t = time_text(r.time.data());
        put_text(13, pos, safe(d.substr(0, 2) + "-" + d.substr(2, 2) + "-" + d.substr(4, 2)));
        put_text(23, pos, safe(t.substr(0, 2) + ":" + t.substr(2, 3)));
        put_text(31, pos, safe(freq_text(r.freq.data(), 7)));
        put_text(39, pos, safe(field_text(r.mode.data(), 3)));
        put_text(44, pos, safe(field_text(r.name.data(), 10)));
        put_text(54, pos, safe(field_text(r.code.data(), 6)));
        put_text(62, pos, safe(companion_text(texts, CompanionText::QTH, 18)));
    }
}

}  // namespace tarnik
