#include "db/qso_text_line.h"

#include "db/text_file.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace tarnik {

namespace {

// These must equal entries 10 to 16 of QSO_TEXT_FIELD_STARTS, because k3_to_text_line places the
// fields by that table and qso_from_text_line reads them from here.
constexpr std::size_t DATE_AT = 47, TIME_AT = 53, HIS_AT = 58, MY_AT = 61, QTH_AT = 64, RMKS1_AT = 92, RMKS2_AT = 146;

using platform::is_digit;

// The two-digit number at s[i]: a first character that is not a digit counts 0, a second one
// that is not a digit is left out.
int two_digits(std::string_view s, std::size_t i) {
    const char a = i < s.size() ? s[i] : ' ';
    const char b = i + 1 < s.size() ? s[i + 1] : ' ';
    return (is_digit(a) ? a - '0' : 0) * 10 + (is_digit(b) ? b - '0' : 0);
}

char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : ' '; }

std::string_view slice(std::string_view s, std::size_t from, std::size_t width) {
    // substr throws when it starts beyond the end; a short line gives an empty field instead.
    if (from >= s.size()) return {};
    return s.substr(from, width);
}

bool only_blanks_from(std::string_view s, std::size_t i) {
    for (; i < s.size(); ++i)
        if (s[i] != ' ') return false;
    return true;
}

}  // namespace

namespace {

// Every NUL byte of the line becomes a blank; words without one are passed over eight bytes at
// a time.
void blank_nuls(char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0) continue;  // no zero byte
        for (std::size_t k = i; k < i + 8; ++k)
            if (p[k] == '\0') p[k] = ' ';
    }
    for (; i < n; ++i)
        if (p[i] == '\0') p[i] = ' ';
}

void put_text(char*& p, std::string_view text, std::size_t width) {
    const std::size_t n = std::min(text.size(), width);
    std::memcpy(p, text.data(), n);
    std::memset(p + n, ' ', width - n);
    p += width;
}

}  // namespace

std::size_t qso_text_line_from_data(const std::uint8_t* d, const CompanionEntry* entry, char* out) {
    // The call sign to the grid locator and the mode to the QSL bytes stand in the line as
    // they stand in the record.
    std::memcpy(out, d + qso_ofs::CALLS, 22);
    freq_text_into(d + qso_ofs::FREQ, out + 22);
    std::memcpy(out + 29, d + qso_ofs::MODE, 18);
    date_text_into(d + qso_ofs::DATE, out + DATE_AT);
    time_text_into(d + qso_ofs::TIME, out + TIME_AT);
    report_text_into(d + qso_ofs::RST, out + HIS_AT);
    report_text_into(d + qso_ofs::RST + 2, out + MY_AT);
    std::size_t n = QTH_AT;
    if (entry) {
        char* p = out + QTH_AT;
        put_text(p, entry->get(CompanionText::QTH), COMPANION_QTH_MAX);
        put_text(p, entry->get(CompanionText::RMKS1), COMPANION_RMKS_MAX);
        put_text(p, entry->get(CompanionText::RMKS2), COMPANION_RMKS_MAX);
        n = static_cast<std::size_t>(p - out);
    }
    blank_nuls(out, n);
    return n;
}

std::size_t qso_text_line_into(const QsoRecord& rec, const CompanionEntry* entry, char* out) {
    std::uint8_t data[QSO_DATA_LENGTH];
    qso_pack(rec, data);
    return qso_text_line_from_data(data, entry, out);
}

std::string qso_text_line(const QsoRecord& rec, const CompanionEntry* entry) {
    char buf[QSO_TEXT_LINE_LENGTH];
    return std::string(buf, qso_text_line_into(rec, entry, buf));
}

std::string qso_k3_line(const QsoRecord& rec, const CompanionEntry* entry) {
    return k3_line_of_text_line(qso_text_line(rec, entry));
}

std::string k3_line_of_text_line(std::string_view text) {
    std::string out = "\"";
    for (std::size_t f = 0; f < QSO_TEXT_FIELD_COUNT; ++f) {
        if (f > 0) out += "\",\"";
        const std::size_t from = QSO_TEXT_FIELD_STARTS[f];
        out += platform::without_trailing_blanks(slice(text, from, QSO_TEXT_FIELD_STARTS[f + 1] - from));
    }
    out += '"';
    return out;
}

bool k3_to_text_line(std::string_view k3, std::string& text_line) {
    if (k3.empty() || k3[0] != '"') return false;
    text_line.assign(QSO_TEXT_LINE_LENGTH, ' ');
    std::size_t f = 0;                         // field being filled (0-16)
    std::size_t o = QSO_TEXT_FIELD_STARTS[0];  // where its next character goes
    std::size_t i = 1;
    while (i < k3.size()) {
        if (k3.compare(i, 3, "\",\"") == 0) {
            // Leaving here also keeps the f + 1 lookup below inside the table.
            if (++f == QSO_TEXT_FIELD_COUNT) break;  // fields after the 17th
            o = QSO_TEXT_FIELD_STARTS[f];
            i += 3;
            continue;
        }
        // The separator was tested first, so a quote reaching this point either closes the line or
        // is ordinary text.
        if (k3[i] == '"' && only_blanks_from(k3, i + 1)) break;
        const std::size_t end = QSO_TEXT_FIELD_STARTS[f + 1];
        const auto c = static_cast<unsigned char>(k3[i]);
        // A double-byte character has to be taken whole, so that its second byte is neither split
        // off nor read as a character of its own.
        const bool pair = sjis_lead(c) && i + 1 < k3.size() && sjis_trail(static_cast<unsigned char>(k3[i + 1]));
        const std::size_t n = pair ? 2 : 1;
        if (o + n <= end) {
            text_line.replace(o, n, k3.substr(i, n));
            o += n;
        } else {
            // Moving to the end also stops a later single-byte character from slipping into the
            // blank: with one column left, a pair followed by "A" drops both.
            o = end;  // the rest of an over-long field is dropped (a cut pair stays blank)
        }
        i += n;
    }
    return true;
}

TextLineQso qso_from_text_line(std::string_view line) {
    TextLineQso q;
    QsoRecord& r = q.record;
    r = QsoRecord::blank();
    auto take = [&line](auto& field, std::size_t from) {
        for (std::size_t k = 0; k < field.size(); ++k) field[k] = at(line, from + k);
    };
    take(r.calls, 0);
    r.ign = at(line, 6);
    take(r.potbl, 7);
    take(r.code, 10);
    take(r.gl, 16);
    {
        char f[7];
        for (std::size_t k = 0; k < 7; ++k) f[k] = at(line, 22 + k);
        r.freq = freq_pack(std::string_view(f, 7));
    }
    take(r.mode, 29);
    take(r.name, 32);
    take(r.qsl, 44);

    const int year = two_digits(line, DATE_AT);
    const int month = two_digits(line, DATE_AT + 2);
    const int day = two_digits(line, DATE_AT + 4);
    const int hour = two_digits(line, TIME_AT);
    const int minute = two_digits(line, TIME_AT + 2);
    r.date = date_encode(year, month, day);
    r.time = time_encode(hour, minute, at(line, TIME_AT + 4) != 'J');
    // The entry screen's own check (month 1-12, day 1-31, the month's length not asked), so that
    // every date it stores comes back; a blank date is stored as 00-00-00 and comes back too.
    q.date_valid = (month >= 1 && month <= 12 && day >= 1 && day <= 31) || (month == 0 && day == 0);
    q.time_valid = hour <= 23 && minute <= 59;

    r.rst = {static_cast<std::uint8_t>(two_digits(line, HIS_AT)), static_cast<std::uint8_t>(at(line, HIS_AT + 2)),
             static_cast<std::uint8_t>(two_digits(line, MY_AT)), static_cast<std::uint8_t>(at(line, MY_AT + 2))};
    // A signed report ("-10") keeps its sign, as the text export wrote it.
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t from = k == 0 ? HIS_AT : MY_AT;
        const char t[3] = {at(line, from), at(line, from + 1), at(line, from + 2)};
        if (std::array<std::uint8_t, 2> signed_rst{}; signed_report_from_text(std::string_view(t, 3), signed_rst)) {
            r.rst[2 * k] = signed_rst[0];
            r.rst[2 * k + 1] = signed_rst[1];
        }
    }
    r.ofs = 0;
    q.entry = companion_build(slice(line, QTH_AT, COMPANION_QTH_MAX), slice(line, RMKS1_AT, COMPANION_RMKS_MAX),
                              slice(line, RMKS2_AT, COMPANION_RMKS_MAX));
    return q;
}

}  // namespace tarnik
