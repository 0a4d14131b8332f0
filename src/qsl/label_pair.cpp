/*
 * Turns log records into fixed-width label texts and sends two labels side by side to the printer,
 * row by row, with one set of escape commands for ESC/P and another for the other printers.
 * label_of sets the widths, and print_label_pair joins the cells without measuring them again. A
 * text of another length would therefore shift every cell to its right, the second label included.
 */
#include "qsl/label_pair.h"

#include <cstdio>

#include "db/whole_calls.h"
#include "platform/text.h"

namespace tarnik {

namespace {

constexpr char ESC = 0x1B;

std::string text_of(const char* p, std::size_t n) { return std::string(p, n); }

using platform::trimmed;

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The line codes of the printers' single-byte character set.
constexpr char TL = '\x9C', TT = '\x91', TR = '\x9D', ML = '\x93', MX = '\x8F', MR = '\x92', BL = '\x9E', BT = '\x90',
               BR = '\x9F', HZ = '\x95', VT = '\x96';

// The cells add up to 31 columns and the six line codes bring the row to 37. header_cells and
// data_cells must keep the same widths or the vertical lines no longer meet.
std::string border(char left, char tee, char right) {
    std::string s(1, left);
    const int cells[] = {11, 6, 4, 5, 5};
    for (int k = 0; k < 5; ++k) {
        s.append(static_cast<std::size_t>(cells[k]), HZ);
        s.push_back(k < 4 ? tee : right);
    }
    return s;
}

std::string header_cells(const LabelQso& l) {
    return std::string(1, VT) + "   DATE    " + VT + " " + l.zone + "  " + VT + " RST" + VT + " MHz " + VT + "2WAY " +
           VT;
}

std::string data_cells(const LabelQso& l) {
    return std::string(1, VT) + l.date + VT + l.time + " " + VT + " " + l.his + VT + " " + l.freq + VT + " " + l.mode +
           " " + VT;
}

const char* qsl_word(const LabelQso& l) { return l.rcv == ' ' ? "QSL\xA5Pse" : "QSL\xA5Tnx"; }

}  // namespace

std::string label_date_text(const std::uint8_t date[3]) {
    std::string d = date_text(date);  // YYMMDD
    char buf[32];
    // The day comes from the last two digits and the century from the first: "240505" gives
    // "05-MAY 2024", 49 gives 2049 and 50 gives 1950.
    std::snprintf(buf, sizeof buf, "%c%c-%s %s%c%c", d[4], d[5], month_abbreviation(date[1]).c_str(),
                  (d[0] >= '0' && d[0] <= '4') ? "20" : "19", d[0], d[1]);
    return buf;
}

LabelQso label_of(const QsoRecord& q, std::uint32_t number, const BandPrintText& band, std::string_view whole_call) {
    LabelQso l;
    if (whole_call.empty()) {
        l.call = text_of(q.calls.data(), 6);
        l.potbl = text_of(q.potbl.data(), 3);
    } else {
        l.call = whole_call_in(whole_call, 6);
        l.potbl = "   ";
    }
    l.date = label_date_text(q.date.data());
    std::string t = time_text(q.time.data());
    l.time = t.substr(0, 2) + ":" + t.substr(2, 2);
    // The top bit of the second time byte marks a QSO logged in UTC.
    l.zone = (q.time[1] & 0x80) ? "UTC" : "JST";
    l.his = report_text(q.rst.data());
    l.freq = freq_text(q.freq.data(), 4);
    // The cell needs exactly four characters, so a short text is filled with blanks, and "144."
    // becomes "144 ".
    l.freq.resize(4, ' ');
    if (l.freq[3] == '.') l.freq[3] = ' ';
    l.mode = text_of(q.mode.data(), 3);
    l.rcv = q.qsl[2];
    char buf[24];
    std::snprintf(buf, sizeof buf, "%-6lu", static_cast<unsigned long>(number));
    // Six columns and 14 blanks make 20, which places the QSL word after it for numbers of up to
    // six digits.
    l.number = std::string(buf) + std::string(14, ' ');
    // Only the address is kept, so the band texts must outlive the label and its copies.
    l.band = &band;
    return l;
}

LabelQso dummy_label(LabelQso last_read) {
    last_read.call = "DUMMY!";
    return last_read;
}

LabelLayout label_layout_of(const BandTextTable& t) {
    return LabelLayout{t.left_margin(), t.line_pitch_byte(), t.line_pitch_text()};
}

void print_label_pair(Printer& p, const LabelQso& left, const LabelQso& right, const LabelLayout& layout) {
    const bool escp = p.escp();
    // A negative margin counts as 0; converted to size_t it would ask for a huge string.
    const std::string M(static_cast<std::size_t>(layout.left_margin > 0 ? layout.left_margin : 0), ' ');
    auto raw = [&](const std::string& s) { printer_write_text(p, PRINT_MODE_RAW, s); };
    auto text = [&](const std::string& s) { printer_write_text(p, PRINT_MODE_NORMAL, s); };
    const std::string esc(1, ESC);

    // The call-sign line.
    raw(escp ? esc + "g" + esc + "3\x13" + M : esc + "Q" + esc + "T13" + M);
    for (const LabelQso* l : {&left, &right}) {
        text("  To Radio ");
        raw(escp ? esc + "W1" : esc + "e12");
        text(full_width_call(l->call));
        raw(escp ? esc + "W0 " : esc + "e11");
        // Both forms are 12 columns wide (1 + 3 + 8 with a suffix), so the right label starts in
        // the same place either way. The right label ends the line and needs no filling.
        if (l == &left) text(blank(l->potbl) ? std::string(12, ' ') : "/" + l->potbl + std::string(8, ' '));
    }
    if (!blank(right.potbl)) text("/" + right.potbl);

    // The grid.
    const std::string ls = escp ? "\r\n" + esc + "g" + esc + "U1" + esc + "3\x12" + M + esc + "M"
                                : "\r\n" + esc + "Q" + esc + ">" + esc + "T13" + M + esc + "E";
    const std::string gap(5, ' ');
    // Ends the call-sign line and sets up the first grid row. The rows below carry ls at their end
    // for the next one, except the last, because the number line brings its own line feed.
    raw(ls);
    raw(border(TL, TT, TR) + gap + border(TL, TT, TR) + ls);
    raw(header_cells(left) + gap + header_cells(right) + ls);
    raw(border(ML, MX, MR) + gap + border(ML, MX, MR) + ls);
    raw(data_cells(left) + gap + data_cells(right) + ls);
    raw(border(BL, BT, BR) + gap + border(BL, BT, BR));

    // The numbers and the QSL word.
    raw(escp ? "\r\n" + esc + "g" + esc + "U0" + esc + "2" + M + esc + "M   No."
             : "\r\n" + esc + "Q" + esc + "]" + esc + "A" + M + esc + "E   No.");
    // The left side takes 6 + 20 + 7 = 33 columns; 12 blanks put the right "No." at 45, three
    // columns into the label that begins at 42, just as on the left.
    raw(left.number + qsl_word(left) + std::string(12, ' ') + "No." + right.number);
    raw(qsl_word(right));

    // The band texts.
    for (std::size_t k = 0; k < 3; ++k) {
        raw(escp ? "\r\n" + esc + "g" + M : "\r\n" + esc + "Q" + M);
        // A left label without band texts still fills its width, so that the right text keeps its
        // column.
        const std::string l = left.band ? left.band->lines[k] : std::string(BAND_TEXT_WIDTH, ' ');
        const std::string r = right.band ? trimmed(right.band->lines[k]) : std::string();
        text(l + std::string(escp ? 8 : 6, ' ') + r);
    }

    // The closing line pitch and the end of the pair.
    if (escp) {
        std::string pitch = "\r\n" + esc + "3";
        pitch.push_back(static_cast<char>(layout.pitch_byte));  // 0 is a parameter like any other
        raw(pitch);
        raw("\r\n" + esc + "U0" + esc + "2\r\n");
    } else {
        // The command takes two characters, so the text is cut or filled to that length.
        std::string v = layout.pitch_text;
        v.resize(2, ' ');
        raw("\r\n" + esc + "T" + v);
        raw("\r\n" + esc + "]" + esc + "A\r\n");
    }
    // The right-hand label begins 42 columns after the left one (37 and a gap of five).
    p.port.end_piece(static_cast<int>(M.size()) + 42);
}

}  // namespace tarnik
