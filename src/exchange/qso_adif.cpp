#include "exchange/qso_adif.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "exchange/adif_text.h"
#include "db/band_marks.h"
#include "db/extension_table.h"
#include "db/master_lookup.h"
#include "platform/text.h"

namespace tarnik::adif {

namespace {

using platform::trimmed_field;

// The application fields of this system (PROGRAM_ID "TARNIK").
constexpr std::string_view APP_RECORD = "APP_TARNIK_RECORD", APP_CODE = "APP_TARNIK_CODE", APP_QTH = "APP_TARNIK_QTH",
                           APP_RMKS1 = "APP_TARNIK_RMKS1", APP_RMKS2 = "APP_TARNIK_RMKS2";
static_assert(PROGRAM_ID == "TARNIK");

template <std::size_t N>
std::string text_of(const std::array<char, N>& a) {
    return trimmed_field(std::string_view(a.data(), N));
}

template <std::size_t N>
std::string_view view_of(const std::array<char, N>& a) {
    return trimmed_view(std::string_view(a.data(), N));
}

using platform::upper;

// ---- calendar ----
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Years are counted from March here, so that the leap day falls at the end of the year and the
    // month formula needs no special case.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The days before each month, counted from March: 1 January is month 10, (153 * 10 + 2) / 5 =
    // 306, so day 306 of the year that began the March before.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 is the number of days from 1 March of year 0 to
    // 1970-01-01, which makes that date day 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
// The inverse of days_from_civil, so the two must keep the same March year and the same offset.
// Day 0 gives year 1969 counted from March and month index 10, which the last lines turn into
// January 1970.
void civil_from_days(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far before dividing by 365; without that, the last days
    // of a cycle would be put into the following year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}
bool valid_date(int y, int m, int d) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    if (d > days[m - 1]) return false;
    // The table allows 29 days for February, so the leap rule is applied here: 2000 passes and
    // 1900 does not.
    if (m == 2 && d == 29) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return true;
}

// ---- bands and modes ----
struct Band {
    const char* name;
    double low, high;
    const char* log_text;  // the frequency the log stores for a QSO known only by its band
};
// The ADIF bands (MHz), each with the text the log writes for it (below 1 MHz without the
// leading 0, which the stored form cannot keep).
const Band BANDS[] = {
    {"2190M", 0.1357, 0.1378, ".136"},
    {"630M", 0.472, 0.479, ".472"},
    {"560M", 0.501, 0.504, ".501"},
    {"160M", 1.8, 2.0, "1.9"},
    {"80M", 3.5, 4.0, "3.5"},
    {"60M", 5.06, 5.45, "5.3"},
    {"40M", 7.0, 7.3, "7"},
    {"30M", 10.1, 10.15, "10"},
    {"20M", 14.0, 14.35, "14"},
    {"17M", 18.068, 18.168, "18"},
    {"15M", 21.0, 21.45, "21"},
    {"12M", 24.89, 24.99, "24"},
    {"10M", 28.0, 29.7, "28"},
    {"8M", 40.0, 45.0, "40"},
    {"6M", 50.0, 54.0, "50"},
    {"5M", 54.000001, 69.9, "60"},
    {"4M", 70.0, 71.0, "70"},
    {"2M", 144.0, 148.0, "144"},
    {"1.25M", 222.0, 225.0, "222"},
    {"70CM", 420.0, 450.0, "430"},
    {"33CM", 902.0, 928.0, "902"},
    {"23CM", 1240.0, 1300.0, "1200"},
    {"13CM", 2300.0, 2450.0, "2400"},
    {"9CM", 3300.0, 3500.0, "3400"},
    {"6CM", 5650.0, 5925.0, "5600"},
    {"3CM", 10000.0, 10500.0, "10G"},
    {"1.25CM", 24000.0, 24250.0, "24G"},
    {"6MM", 47000.0, 47200.0, "47G"},
    {"4MM", 75500.0, 81000.0, "77G"},
    {"2.5MM", 119980.0, 123000.0, "120G"},
    {"2MM", 134000.0, 149000.0, "134G"},
    {"1MM", 241000.0, 250000.0, "241G"},
};
// The system's own bands (the worked/confirmed marks' order) as ADIF bands.
const char* const ADIF_OF_BAND_INDEX[BAND_COUNT] = {"160M", "80M", "40M", "30M",  "20M",  "17M",  "15M", "12M",
                                                    "10M",  "6M",  "2M",  "70CM", "23CM", "13CM", "6CM"};

const Band* band_named(const std::string& name) {
    for (const Band& b : BANDS)
        if (name == b.name) return &b;
    return nullptr;
}
const Band* band_holding(double mhz) {
    for (const Band& b : BANDS)
        if (mhz >= b.low && mhz <= b.high) return &b;
    return nullptr;
}

// One log text for each ADIF mode and submode the table knows, so that export and import are
// each other's inverse (docs/ADIF.md lists it). Import looks for MODE and SUBMODE, then MODE
// alone.
const ModeText MODES[] = {
    {"CW", "CW", ""},
    {"PCW", "CW", "PCW"},
    {"SSB", "SSB", ""},
    {"USB", "SSB", "USB"},
    {"LSB", "SSB", "LSB"},
    {"FM", "FM", ""},
    {"AM", "AM", ""},
    {"RTY", "RTTY", ""},
    {"RTT", "RTTY", "", true},
    {"FT8", "FT8", ""},
    {"FT4", "MFSK", "FT4"},
    {"FST", "MFSK", "FST4"},
    {"Q65", "MFSK", "Q65"},
    {"JS8", "MFSK", "JS8"},
    {"MFS", "MFSK", ""},
    {"SST", "SSTV", ""},
    {"PSK", "PSK", ""},
    {"P31", "PSK", "PSK31"},
    {"P63", "PSK", "PSK63"},
    {"P12", "PSK", "PSK125"},
    {"Q31", "PSK", "QPSK31"},
    {"JT6", "JT6M", ""},
    {"J65", "JT65", ""},
    {"JT9", "JT9", ""},
    {"JT4", "JT4", ""},
    {"J44", "JT44", ""},
    {"MSK", "MSK144", ""},
    {"FSK", "FSK441", ""},
    {"ISC", "ISCAT", ""},
    {"WSP", "WSPR", ""},
    {"OLI", "OLIVIA", ""},
    {"CON", "CONTESTI", ""},
    {"HEL", "HELL", ""},
    {"MT6", "MT63", ""},
    {"DOM", "DOMINO", ""},
    {"THR", "THOR", ""},
    {"THB", "THRB", ""},
    {"PKT", "PKT", ""},
    {"PAC", "PAC", ""},
    {"ATV", "ATV", ""},
    {"FAX", "FAX", ""},
    {"T10", "T10", ""},
    {"ARD", "ARDOP", ""},
    {"VAR", "DYNAMIC", "VARA HF"},
    {"DV", "DIGITALVOICE", ""},
    {"DST", "DIGITALVOICE", "DSTAR"},
    {"C4F", "DIGITALVOICE", "C4FM"},
    {"DMR", "DIGITALVOICE", "DMR"},
    {"FDV", "DIGITALVOICE", "FREEDV"},
    {"M17", "DIGITALVOICE", "M17"},
};

// Six decimals are printed so that there is a point to stop at: 7.100000 becomes 7.1, and
// 10.000000 becomes 10 and keeps its own zero.
std::string number_text(double mhz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", mhz);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The log's text of a frequency in MHz: 7 characters at most, and below 1 MHz four
// (".136"), since the stored form keeps no leading 0 of a longer text.
std::string log_frequency_text(double mhz) {
    std::string t = number_text(mhz);
    if (mhz < 1 && t.size() > 1 && t[0] == '0') t = t.substr(1, 4);
    if (t.size() > 7) t.resize(7);
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

}  // namespace

std::span<const ModeText> mode_texts() { return MODES; }

std::string band_of_mhz(double mhz) {
    const Band* b = band_holding(mhz);
    return b ? b->name : std::string();
}

std::string band_of_log_text(const std::string& text, bool* freq_too) {
    if (freq_too) *freq_too = false;
    const std::string t = trimmed_field(text);
    if (t.empty()) return {};
    // A band written the log's way ("10G", "1200", "0.136") is that band, not a frequency.
    for (const Band& b : BANDS)
        if (t == b.log_text) return b.name;
    if (const double mhz = mhz_of_text(t); mhz > 0)
        if (const Band* b = band_holding(mhz)) {
            if (freq_too) *freq_too = true;
            return b->name;
        }
    if (const BandIndex i = band_of_frequency(t); i >= 0 && i < BAND_COUNT) return ADIF_OF_BAND_INDEX[i];
    return {};
}

const FrequencyFacts& frequency_facts(const std::uint8_t freq[4]) {
    struct Slot {
        bool used = false;
        std::uint32_t key = 0;
        FrequencyFacts facts;
    };
    thread_local std::vector<Slot> cache(4096);
    const std::uint32_t key = static_cast<std::uint32_t>(freq[0]) | static_cast<std::uint32_t>(freq[1]) << 8 |
                              static_cast<std::uint32_t>(freq[2]) << 16 | static_cast<std::uint32_t>(freq[3]) << 24;
    Slot& s = cache[(key * 2654435761u) >> 20];
    if (!s.used || s.key != key) {
        FrequencyFacts f;
        const std::string text = freq_text(freq, 7);
        f.text = trimmed_field(text);
        f.band = band_of_log_text(text, &f.real);
        f.mhz = mhz_of_text(text);
        if (f.mhz > 0) f.freq = number_text(f.mhz);
        s.used = true;
        s.key = key;
        s.facts = std::move(f);
    }
    return s.facts;
}

double mhz_of_text(const std::string& text) {
    const std::string t = trimmed_field(text);
    if (t.empty()) return 0;
    // A file repeats few frequencies: the last ones read are kept (per thread).
    struct Slot {
        std::string text;
        double mhz = 0;
    };
    thread_local std::array<Slot, 64> cache;
    const bool cached = t.size() <= 15;
    Slot* slot = nullptr;
    if (cached) {
        std::uint32_t h = 2166136261u;
        for (char c : t) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        slot = &cache[h % cache.size()];
        if (slot->text == t) return slot->mhz;
    }
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !(v > 0) || !std::isfinite(v)) v = 0;
    if (slot) {
        slot->text = t;
        slot->mhz = v;
    }
    return v;
}

namespace {
bool decode_date_time(const QsoRecord& rec, int& year, int& month, int& day, int& hour, int& minute) {
    year = (rec.date[0] & 0x80) ? 2000 + (rec.date[0] & 0x7F) : 1900 + rec.date[0];
    month = rec.date[1];
    day = rec.date[2];
    hour = rec.time[0];
    minute = rec.time[1] & 0x7F;
    return valid_date(year, month, day) && hour <= 23 && minute <= 59;
}
}  // namespace

long long utc_minutes(const Record& r) {
    const std::string date = trimmed_field(r.get("QSO_DATE")), time = trimmed_field(r.get("TIME_ON"));
    auto digits = [](const std::string& t) {
        for (char c : t)
            if (c < '0' || c > '9') return false;
        return !t.empty();
    };
    if (date.size() != 8 || !digits(date) || (time.size() != 4 && time.size() != 6) || !digits(time)) return NO_MINUTES;
    const int y = std::atoi(date.substr(0, 4).c_str()), mo = std::atoi(date.substr(4, 2).c_str()),
              d = std::atoi(date.substr(6, 2).c_str());
    const int h = std::atoi(time.substr(0, 2).c_str()), mi = std::atoi(time.substr(2, 2).c_str());
    if (!valid_date(y, mo, d) || h > 23 || mi > 59) return NO_MINUTES;
    return days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 1440 + h * 60 + mi;
}

std::string mode_group(const std::string& adif_mode) {
    const std::string m = upper(trimmed_field(adif_mode));
    if (m.empty()) return {};
    if (m == "CW") return "CW";
    if (m == "SSB" || m == "FM" || m == "AM" || m == "DIGITALVOICE" || m == "USB" || m == "LSB" || m == "DSTAR" ||
        m == "C4FM")
        return "PHONE";
    if (m == "ATV" || m == "SSTV" || m == "FAX") return "IMAGE";
    return "DATA";
}

std::string adif_mode_of_log_text(const std::string& log_mode) {
    const std::string m = upper(trimmed_field(log_mode));
    for (const ModeText& mm : MODES)
        if (m == mm.log) return mm.mode;
    return {};
}

DateState date_state(const QsoRecord& rec) {
    int y, mo, d, h, mi;
    if (decode_date_time(rec, y, mo, d, h, mi)) return DateState::Valid;
    return mo == 0 && d == 0 ? DateState::Blank : DateState::Impossible;
}

long long utc_minutes(const QsoRecord& rec) {
    int year, month, day, hour, minute;
    if (!decode_date_time(rec, year, month, day, hour, minute)) return NO_MINUTES;
    long long m =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 1440 + hour * 60 + minute;
    if (!(rec.time[1] & 0x80)) m -= 9 * 60;  // JST is UTC+9
    return m;
}

namespace {
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The manager's call a QSO of route "M" keeps in RMKS2 after its first "@".
std::string manager_of(std::string_view rmks2) {
    const std::size_t at = rmks2.find('@');
    if (at == std::string_view::npos) return {};
    std::size_t e = at + 1;
    while (e < rmks2.size() && rmks2[e] != ' ') ++e;
    return std::string(rmks2.substr(at + 1, e - at - 1));
}

// The QSL route mark as ADIF's QSL_SENT_VIA: the JARL bureau "J" (and "B") is the bureau.
const char* sent_via_of_route(char route) {
    switch (route) {
        case 'J':
        case 'B': return "B";
        case 'D': return "D";
        case 'E': return "E";
        case 'M': return "M";
        default: return nullptr;
    }
}
}  // namespace

namespace {

bool plain_call(std::string_view call) {
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return false;
    return true;
}

// Where an export's fields go: into a Record, or straight into the ADI text of one.
struct RecordFields {
    Record& r;
    void add(std::string_view name, std::string_view value) { r.add(name, value); }
    void add_hex(std::string_view name, const void* bytes, std::size_t n) { append_hex(r.add_empty(name), bytes, n); }
};
struct AdiFields {
    std::string& line;
    void add(std::string_view name, std::string_view value) { append_adi_field(line, name, value); }
    void add_hex(std::string_view name, const void* bytes, std::size_t n) {
        append_adi_tag(line, name, 2 * n);
        append_hex(line, bytes, n);
        line += ' ';
    }
};

template <class Out>
void code_fields(const QsoRecord& rec, const ExportContext& ctx, Out& r) {
    const CodeFields f = code_fields_of(rec, ctx);
    if (f.has_dxcc) r.add("DXCC", f.dxcc);
    if (f.japan) {
        r.add("STATE", f.state);
        r.add("CNTY", f.cnty);
    }
}

template <class Out>
void build_adif(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes,
                Out& r) {
    const bool adx = ctx.format == Format::Adx;
    // CALL exactly as stored: the 7 characters and the suffix after a "/".
    std::string call = trimmed_field(rec.call_sign());
    if (const std::string_view suffix = view_of(rec.potbl); !suffix.empty()) {
        call += '/';
        call += suffix;
    }
    if (!call.empty()) {
        // Letters, digits and "/" are the same bytes in UTF-8; only other calls are converted.
        if (plain_call(call)) r.add("CALL", call);
        else if (adx || is_plain_ascii(call)) r.add("CALL", utf8_of_log_text(call));
        else ++notes.calls_not_ascii;
    }

    switch (date_state(rec)) {
        case DateState::Valid: {
            const long long minutes = utc_minutes(rec);
            int y, m, d;
            civil_from_days(floor_div(minutes, 1440), y, m, d);
            const long long in_day = minutes - floor_div(minutes, 1440) * 1440;
            char date[16], time[8];
            const int hour = static_cast<int>(in_day / 60), minute = static_cast<int>(in_day % 60);
            if (y >= 0 && y <= 9999) {  // digits by hand: this runs for every QSO of an export
                const int parts[4] = {y / 100, y % 100, m, d};
                for (int k = 0; k < 4; ++k) {
                    date[2 * k] = static_cast<char>('0' + parts[k] / 10);
                    date[2 * k + 1] = static_cast<char>('0' + parts[k] % 10);
                }
                date[8] = '\0';
            } else {
                std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
            }
            time[0] = static_cast<char>('0' + hour / 10);
            time[1] = static_cast<char>('0' + hour % 10);
            time[2] = static_cast<char>('0' + minute / 10);
            time[3] = static_cast<char>('0' + minute % 10);
            time[4] = '\0';
            r.add("QSO_DATE", date);
            r.add("TIME_ON", time);
            break;
        }
        case DateState::Blank: ++notes.dates_blank; break;
        case DateState::Impossible: ++notes.dates_impossible; break;
    }

    if (const FrequencyFacts& f = frequency_facts(rec.freq.data()); !f.text.empty()) {
        if (!f.band.empty()) r.add("BAND", f.band);
        else ++notes.bands_unknown;
        // FREQ only for a real frequency: inside its band, or the only word on a frequency
        // outside every band.
        if (f.mhz > 0 && (f.real || f.band.empty())) r.add("FREQ", f.freq);
    }

    const std::string mode = upper(text_of(rec.mode));
    if (!mode.empty()) {
        const ModeText* found = nullptr;
        for (const ModeText& mm : MODES)
            if (mode == mm.log) {
                found = &mm;
                break;
            }
        if (found) {
            r.add("MODE", found->mode);
            if (*found->submode) r.add("SUBMODE", found->submode);
        } else {
            ++notes.modes_unknown;
        }
    }

    // The reports' text formed on the stack: this runs for every QSO of an export.
    char sent_text[3], rcvd_text[3];
    report_text_into(&rec.rst[0], sent_text);
    report_text_into(&rec.rst[2], rcvd_text);
    if (const std::string_view s = trimmed_view(std::string_view(sent_text, 3)); !s.empty() && is_plain_ascii(s))
        r.add("RST_SENT", s);
    if (const std::string_view s = trimmed_view(std::string_view(rcvd_text, 3)); !s.empty() && is_plain_ascii(s))
        r.add("RST_RCVD", s);

    const std::string_view gl = view_of(rec.gl);
    if ((gl.size() == 4 || gl.size() == 6) && is_plain_ascii(gl)) r.add("GRIDSQUARE", gl);

    const char* code = rec.code.data();
    code_fields(rec, ctx, r);

    // QSL: the route to QSL_SENT_VIA, a manager's call to QSL_VIA; QSL_SENT Y for a card sent,
    // N only for the route "N" (no card); LoTW and eQSL confirmations to their own fields.
    const char route = rec.qsl[0], sent = rec.qsl[1], rcvd = rec.qsl[2];
    auto set = [](char c) { return c != ' ' && c != '\0'; };
    if (set(sent)) r.add("QSL_SENT", "Y");
    else if (route == 'N') r.add("QSL_SENT", "N");
    if (const char* via = sent_via_of_route(route); via && set(sent)) r.add("QSL_SENT_VIA", via);
    if (route == 'M')
        if (const std::string m = manager_of(texts.get(CompanionText::RMKS2)); !m.empty() && is_plain_ascii(m))
            r.add("QSL_VIA", m);
    if (rcvd == LOTW_MARK) {
        r.add("LOTW_QSL_RCVD", "Y");
    } else if (rcvd == EQSL_MARK) {
        r.add("EQSL_QSL_RCVD", "Y");
    } else {
        r.add("QSL_RCVD", set(rcvd) ? "Y" : "N");
    }

    // Texts: the standard field when plain ASCII, the international one (ADX) otherwise.
    auto text_field = [&](const char* name, const char* intl, std::string_view sjis) {
        if (sjis.empty()) return;
        if (is_plain_ascii(sjis)) {
            r.add(name, sjis);
        } else if (adx) {
            r.add(intl, utf8_of_log_text(sjis));
        } else {
            ++notes.texts_not_ascii;
        }
    };
    text_field("NAME", "NAME_INTL", view_of(rec.name));
    const std::string_view qth = texts.get(CompanionText::QTH);
    const std::string_view rmks1 = texts.get(CompanionText::RMKS1), rmks2 = texts.get(CompanionText::RMKS2);
    text_field("QTH", "QTH_INTL", trimmed_view(qth));
    std::string joined;  // only when both remarks have text
    std::string_view comment = trimmed_view(rmks1);
    if (const std::string_view second = trimmed_view(rmks2); !second.empty()) {
        joined.assign(comment);
        if (!joined.empty()) joined += ' ';
        joined += second;
        comment = joined;
    }
    text_field("COMMENT", "COMMENT_INTL", comment);

    // Everything exactly as stored.
    const auto bytes = qso_pack(rec);
    r.add_hex(APP_RECORD, bytes.data(), qso_ofs::OFS);
    if (const std::string_view c = trimmed_view(std::string_view(code, 6));
        !c.empty() && is_plain_ascii(std::string_view(code, 6)))
        r.add(APP_CODE, c);
    if (!qth.empty()) r.add_hex(APP_QTH, qth.data(), qth.size());
    if (!rmks1.empty()) r.add_hex(APP_RMKS1, rmks1.data(), rmks1.size());
    if (!rmks2.empty()) r.add_hex(APP_RMKS2, rmks2.data(), rmks2.size());
}

}  // namespace

CodeFields code_fields_of(const QsoRecord& rec, const ExportContext& ctx) {
    CodeFields f;
    const char* code = rec.code.data();
    const int kind = code_kind(code);
    if (kind == 3 && ctx.dxcc_of_code) {
        auto it = ctx.dxcc_of_code->find(std::string(code, 6));
        if (it != ctx.dxcc_of_code->end()) {
            f.has_dxcc = true;
            f.dxcc = it->second;
        }
    } else if (kind >= 4 && kind <= 7 && code[0] >= '0' && code[0] <= '4' && code[1] >= '0' && code[1] <= '9') {
        const int pref = (code[0] - '0') * 10 + (code[1] - '0');
        if (pref >= 1 && pref <= 47) {
            f.has_dxcc = f.japan = true;
            f.dxcc = "339";
            f.state = std::string(code, 2);
            // The JCC/JCG/ward/town code is Japan's secondary subdivision.
            f.cnty = trimmed_field(std::string_view(code, 6));
        }
    }
    return f;
}

void add_code_fields(const QsoRecord& rec, const ExportContext& ctx, Record& r) {
    RecordFields out{r};
    code_fields(rec, ctx, out);
}

Record adif_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes) {
    Record r;
    adif_of_qso(rec, texts, ctx, notes, r);
    return r;
}

void adif_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes,
                 Record& r) {
    r.clear();
    r.fields.reserve(24);
    RecordFields out{r};
    build_adif(rec, texts, ctx, notes, out);
}

void adi_text_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes,
                     std::string& line) {
    AdiFields out{line};
    build_adif(rec, texts, ctx, notes, out);
    line += "<EOR>\r\n";
}

namespace {

// The record bytes and texts of this system's own export, when they are all valid.
bool from_application_fields(const Record& r, QsoRecord& rec, CompanionEntry& texts) {
    const std::string* raw = r.find(APP_RECORD);
    if (!raw) return false;
    std::array<std::uint8_t, QSO_DATA_LENGTH> bytes{};
    if (!bytes_of_hex(*raw, bytes.data(), qso_ofs::OFS)) return false;
    std::string part[3];
    const std::string_view names[3] = {APP_QTH, APP_RMKS1, APP_RMKS2};
    const std::size_t max[3] = {COMPANION_QTH_MAX, COMPANION_RMKS_MAX, COMPANION_RMKS_MAX};
    for (int i = 0; i < 3; ++i) {
        if (const std::string* h = r.find(names[i])) {
            if (!bytes_of_hex(*h, part[i]) || part[i].size() > max[i]) return false;
        }
    }
    qso_unpack(bytes.data(), rec);
    rec.ofs = 0;
    texts = companion_build(part[0], part[1], part[2]);
    return true;
}

bool all_digits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

}  // namespace

bool qso_of_adif(const Record& r, const ImportOptions& opt, QsoRecord& rec, CompanionEntry& texts, std::string& why,
                 ImportNotes& notes) {
    rec = QsoRecord::blank();
    texts = CompanionEntry{};
    if (from_application_fields(r, rec, texts)) return true;

    // CALL: the call sign (7 characters at most) and a portable suffix after the last "/" (3).
    const std::string call = upper(trimmed_field(r.get("CALL")));
    if (call.empty()) {
        why = "CALL がありません";
        return false;
    }
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) {
            why = "CALL が正しくありません";
            return false;
        }
    // Only a suffix of 1 to 3 characters after the last "/" goes to its field; the rest must
    // fit the 7 characters, so that the call comes back exactly as it came.
    std::string base = call, suffix;
    if (const std::size_t slash = call.find_last_of('/');
        slash != std::string::npos && slash > 0 && call.size() - slash - 1 >= 1 && call.size() - slash - 1 <= 3) {
        base = call.substr(0, slash);
        suffix = call.substr(slash + 1);
    }
    // A call the record cannot hold (8J3OLYMPIC, FP/G4EAG, HB0/OK6DJ/P) keeps its first 7
    // characters and its suffix here; the whole call goes to the extension table.
    if (base.empty() || call.size() > EXTENSION_CALL_MAX) {
        why = "CALL が長すぎます (20 字まで)";
        return false;
    }
    if (base.size() > 7) base.resize(7);
    std::array<char, 7> seven{};
    seven.fill(' ');
    for (std::size_t i = 0; i < base.size(); ++i) seven[i] = base[i];
    for (int i = 0; i < 6; ++i) rec.calls[static_cast<std::size_t>(i)] = seven[static_cast<std::size_t>(i)];
    rec.ign = seven[6];
    set_field(rec.potbl, suffix);

    // QSO_DATE YYYYMMDD and TIME_ON HHMM[SS], in UTC; the log's zone decides what is stored.
    const std::string date = trimmed_field(r.get("QSO_DATE")), time = trimmed_field(r.get("TIME_ON"));
    if (date.size() != 8 || !all_digits(date)) {
        why = date.empty() ? "QSO_DATE がありません" : "QSO_DATE が正しくありません";
        return false;
    }
    if ((time.size() != 4 && time.size() != 6) || !all_digits(time)) {
        why = time.empty() ? "TIME_ON がありません" : "TIME_ON が正しくありません";
        return false;
    }
    const int y = std::atoi(date.substr(0, 4).c_str()), mo = std::atoi(date.substr(4, 2).c_str()),
              d = std::atoi(date.substr(6, 2).c_str());
    const int h = std::atoi(time.substr(0, 2).c_str()), mi = std::atoi(time.substr(2, 2).c_str());
    if (!valid_date(y, mo, d) || h > 23 || mi > 59) {
        why = "QSO_DATE または TIME_ON が正しくありません";
        return false;
    }
    long long minutes = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 1440 + h * 60 + mi;
    if (!opt.utc) minutes += 9 * 60;
    int ly, lm, ld;
    const long long day = floor_div(minutes, 1440), in_day = minutes - day * 1440;
    civil_from_days(day, ly, lm, ld);
    if (ly < 1950 || ly > 2049) {
        why = "QSO_DATE が記録できる範囲 (1950-2049 年) の外です";
        return false;
    }
    rec.date = date_encode(ly, lm, ld);
    rec.time = time_encode(static_cast<int>(in_day / 60), static_cast<int>(in_day % 60), opt.utc);

    // FREQ in MHz when BAND holds it (or, without BAND, when some band does); else the band's
    // own text. A FREQ outside its BAND (Hz, a slip) is counted for the summary.
    std::string freq;
    const std::string band_name = upper(trimmed_field(r.get("BAND")));
    const Band* band = band_named(band_name);
    const std::string freq_field = trimmed_field(r.get("FREQ"));
    const double mhz = mhz_of_text(freq_field);
    const Band* holder = mhz > 0 ? band_holding(mhz) : nullptr;
    if (mhz > 0 && holder && (!band || band == holder)) {
        freq = log_frequency_text(mhz);
    } else if (band) {
        freq = band->log_text;
        if (!freq_field.empty()) ++notes.freq_outside_band;
    } else if (!freq_field.empty()) {
        // No band holds it and none is given: kept when it fits the field as it is.
        const std::string t = mhz > 0 ? log_frequency_text(mhz) : std::string();
        if (t.empty() || mhz_of_text(t) != mhz) {
            std::string shown = freq_field.substr(0, 20);
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
            why = "FREQ " + shown + " はどのバンドにもなく BAND もありません";
            return false;
        }
        freq = t;
    }
    if (!freq.empty()) rec.freq = freq_pack(freq);

    const std::string mode = upper(trimmed_field(r.get("MODE"))), submode = upper(trimmed_field(r.get("SUBMODE")));
    std::string log_mode;
    for (const ModeText& mm : MODES)
        if (!mm.alias && mode == mm.mode && submode == mm.submode) {
            log_mode = mm.log;
            break;
        }
    // An older MODE that is now a SUBMODE (PSK31, JT65B, DSTAR, FT4 as MODE).
    if (log_mode.empty() && submode.empty())
        for (const ModeText& mm : MODES)
            if (!mm.alias && *mm.submode && mode == mm.submode) {
                log_mode = mm.log;
                break;
            }
    if (log_mode.empty())
        for (const ModeText& mm : MODES)
            if (!mm.alias && mode == mm.mode && !*mm.submode) {
                log_mode = mm.log;
                if (!submode.empty()) ++notes.modes_not_in_table;
                break;
            }
    // A deprecated MODE named after its submode (JT65B, JT4A, MFSK16): the mode it begins with.
    if (log_mode.empty()) {
        std::size_t longest = 0;
        for (const ModeText& mm : MODES)
            if (!mm.alias && !*mm.submode && std::strlen(mm.mode) > longest && mode.rfind(mm.mode, 0) == 0) {
                log_mode = mm.log;
                longest = std::strlen(mm.mode);
            }
        if (!log_mode.empty()) ++notes.modes_not_in_table;
    }
    if (log_mode.empty() && !mode.empty()) {
        log_mode = (submode.empty() ? mode : submode).substr(0, 3);
        ++notes.modes_not_in_table;
    }
    set_field(rec.mode, sjis_of_utf8(log_mode));

    // Reports as they came; one the record cannot hold ("5NN", "59+20") is left blank, never
    // stored as another value.
    auto report_of = [&](const char* name, std::uint8_t* out) {
        const std::string t = trimmed_field(r.get(name));
        if (t.empty()) {
            out[0] = 0;
            out[1] = ' ';
            return;
        }
        const auto enc = report_from_text(t);
        if (trimmed_field(report_text(enc.data())) == t) {
            out[0] = enc[0];
            out[1] = enc[1];
        } else {
            out[0] = 0;
            out[1] = ' ';
            ++notes.reports_not_kept;
        }
    };
    report_of("RST_SENT", &rec.rst[0]);
    report_of("RST_RCVD", &rec.rst[2]);

    const std::string gl = upper(trimmed_field(r.get("GRIDSQUARE")));
    if (gl.size() >= 4 && is_plain_ascii(gl)) set_field(rec.gl, gl.substr(0, gl.size() >= 6 ? 6 : 4));

    // CODE: Japan's CNTY (the JCC/JCG/ward/town code), else the DX code of the entity, each
    // only when the master holds it.
    const std::string dxcc = trimmed_field(r.get("DXCC")), cnty = upper(trimmed_field(r.get("CNTY")));
    std::string code;
    if (!cnty.empty() && (dxcc.empty() || dxcc == "339") && cnty.size() <= 6 && is_plain_ascii(cnty)) {
        std::string six = cnty;
        six.resize(6, ' ');
        if (code_kind(six.c_str()) >= 4) code = six;
    } else if (!dxcc.empty() && dxcc != "339" && opt.master) {
        if (auto it = opt.master->code_of_dxcc.find(dxcc); it != opt.master->code_of_dxcc.end()) code = it->second;
    }
    if (!code.empty() && opt.master && !opt.master->codes.count(code)) {
        ++notes.codes_not_in_master;
        code.clear();
    }
    if (!code.empty()) set_field(rec.code, code);

    // QSL: paper cards to SEND and RCV, LoTW and eQSL confirmations to their own RCV marks (a
    // paper card outranks them); the route from QSL_SENT_VIA, a manager's call from QSL_VIA.
    // A LoTW report's QSL_RCVD is LoTW's confirmation; an eQSL inbox's QSL_SENT is the other
    // station's eQSL. Their own application fields tell them.
    bool lotw_report = false, eqsl_inbox = false;
    for (const Field& f : r.fields) {
        lotw_report = lotw_report || f.name.starts_with("APP_LOTW_");
        eqsl_inbox = eqsl_inbox || f.name.starts_with("APP_EQSL_");
    }
    const bool paper_rcvd = upper(trimmed_field(r.get("QSL_RCVD"))) == "Y";
    const bool lotw_rcvd = upper(trimmed_field(r.get("LOTW_QSL_RCVD"))) == "Y" || (lotw_report && paper_rcvd);
    const bool eqsl_rcvd = upper(trimmed_field(r.get("EQSL_QSL_RCVD"))) == "Y";
    if (!eqsl_inbox && upper(trimmed_field(r.get("QSL_SENT"))) == "Y") rec.qsl[1] = opt.sent_mark;
    if (paper_rcvd && !lotw_report && !eqsl_inbox) rec.qsl[2] = opt.received_mark;
    else if (lotw_rcvd && opt.lotw_mark != ' ') rec.qsl[2] = opt.lotw_mark;
    else if (eqsl_rcvd && opt.eqsl_mark != ' ') rec.qsl[2] = opt.eqsl_mark;
    const std::string sent_via = eqsl_inbox ? std::string() : upper(trimmed_field(r.get("QSL_SENT_VIA")));
    if (sent_via == "B") rec.qsl[0] = 'J';
    else if (sent_via == "D" || sent_via == "E" || sent_via == "M") rec.qsl[0] = sent_via[0];
    std::string manager = upper(trimmed_field(r.get("QSL_VIA")));
    if (manager.rfind("VIA ", 0) == 0) manager = trimmed_field(manager.substr(4));
    const bool manager_is_call =
        manager.size() >= 3 && manager.size() <= 13 && manager.find_first_of("0123456789") != std::string::npos &&
        manager.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/") == std::string::npos;
    if (manager_is_call) rec.qsl[0] = 'M';
    else if (manager == "BURO" || manager == "BUREAU" || manager == "JARL") rec.qsl[0] = 'J';
    else if (manager == "DIRECT") rec.qsl[0] = 'D';

    auto text = [&](const char* intl, const char* plain) {
        const std::string* v = r.find(intl);
        if (!v || trimmed_field(*v).empty()) v = r.find(plain);
        return v ? sjis_of_utf8(trimmed_field(*v), &notes.replaced_characters, &notes.not_utf8) : std::string();
    };
    const std::string name = sjis_cut(text("NAME_INTL", "NAME"), 12);
    set_field(rec.name, name);
    const std::string qth = sjis_cut(text("QTH_INTL", "QTH"), COMPANION_QTH_MAX);
    const std::string comment = text("COMMENT_INTL", "COMMENT");
    const std::string rmks1 = sjis_cut(comment, COMPANION_RMKS_MAX);
    std::string rmks2 = trimmed_field(sjis_cut(std::string_view(comment).substr(rmks1.size()), COMPANION_RMKS_MAX));
    // The manager's call goes where the QSL printing reads it: RMKS2 after "@".
    if (manager_is_call && manager_of(rmks2) != manager) {
        const std::string tag = "@" + manager;
        rmks2 = sjis_cut(rmks2, COMPANION_RMKS_MAX - tag.size() - (rmks2.empty() ? 0 : 1));
        rmks2 = trimmed_field(rmks2);
        rmks2 += (rmks2.empty() ? "" : " ") + tag;
    }
    texts = companion_build(qth, trimmed_field(rmks1), rmks2);
    return true;
}

}  // namespace tarnik::adif
