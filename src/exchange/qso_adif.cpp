/*
 * Turns a stored QSO into an ADIF record and an ADIF record back into a stored QSO. Export writes
 * the standard fields first, then adds the record and its companion texts as hex. Import tries
 * that hex first and reads the standard fields only when it is missing or invalid. Both directions
 * use the same band and mode tables and the same day-number arithmetic, so a change to one of
 * these affects both. Nothing is kept between calls; the counts go into the notes the caller
 * passes, which are added to and not reset.
 */
#include "exchange/qso_adif.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "exchange/adif_text.h"
#include "db/master_lookup.h"

namespace tarnik::adif {

namespace {

// Blanks go from both ends but NUL bytes only from the tail, so fixed-width fields padded with
// either give the same text.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

template <std::size_t N>
std::string text_of(const std::array<char, N>& a) {
    return trimmed(std::string_view(a.data(), N));
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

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
// The ranges do not overlap, so the order of the rows does not affect band_of_mhz. The last column
// is text for freq_pack and need not be a plain number, as "10G" shows.
const Band BANDS[] = {
    {"2190M", 0.1357, 0.1378, "0.136"}, {"630M", 0.472, 0.479, "0.472"},  {"160M", 1.8, 2.0, "1.9"},
    {"80M", 3.5, 4.0, "3.5"},           {"60M", 5.06, 5.45, "5.3"},       {"40M", 7.0, 7.3, "7"},
    {"30M", 10.1, 10.15, "10"},         {"20M", 14.0, 14.35, "14"},       {"17M", 18.068, 18.168, "18"},
    {"15M", 21.0, 21.45, "21"},         {"12M", 24.89, 24.99, "24"},      {"10M", 28.0, 29.7, "28"},
    {"6M", 50.0, 54.0, "50"},           {"4M", 70.0, 71.0, "70"},         {"2M", 144.0, 148.0, "144"},
    {"1.25M", 222.0, 225.0, "222"},     {"70CM", 420.0, 450.0, "430"},    {"33CM", 902.0, 928.0, "902"},
    {"23CM", 1240.0, 1300.0, "1200"},   {"13CM", 2300.0, 2450.0, "2400"}, {"9CM", 3300.0, 3500.0, "3400"},
    {"6CM", 5650.0, 5925.0, "5600"},    {"3CM", 10000.0, 10500.0, "10G"},
};

// submode must be "" and not null, because both directions dereference it. Where rows share a MODE
// and SUBMODE, import takes the first, so RTTY becomes RTY and not RTT.
struct ModeMap {
    const char* log;      // the log's mode text (3 characters at most)
    const char* mode;     // ADIF MODE
    const char* submode;  // ADIF SUBMODE or ""
};
// The first entry of a log text is what export gives; import looks for MODE (and SUBMODE).
const ModeMap MODES[] = {
    {"CW", "CW", ""},
    {"SSB", "SSB", ""},
    {"USB", "SSB", "USB"},
    {"LSB", "SSB", "LSB"},
    {"FM", "FM", ""},
    {"AM", "AM", ""},
    {"RTY", "RTTY", ""},
    {"RTT", "RTTY", ""},
    {"FT8", "FT8", ""},
    {"FT4", "MFSK", "FT4"},
    {"SST", "SSTV", ""},
    {"PSK", "PSK", ""},
    {"JT6", "JT65", ""},
    {"JT9", "JT9", ""},
    {"PKT", "PKT", ""},
    {"ATV", "ATV", ""},
    {"DV", "DIGITALVOICE", ""},
    {"DST", "DIGITALVOICE", "DSTAR"},
    {"C4F", "DIGITALVOICE", "C4FM"},
    {"MSK", "MSK144", ""},
    {"Q65", "MFSK", "Q65"},
    {"JS8", "MFSK", "JS8"},
    {"OLI", "OLIVIA", ""},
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

std::string report(const std::uint8_t* r) {
    std::uint8_t two[2] = {r[0], r[1]};
    return trimmed(report_text(two));
}

}  // namespace

std::string band_of_mhz(double mhz) {
    for (const Band& b : BANDS)
        if (mhz >= b.low && mhz <= b.high) return b.name;
    return {};
}

double mhz_of_text(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be a number, so "7.1MHz" gives 0. Writing the test as !(v > 0) also
    // turns away NaN.
    if (end == t.c_str() || *end != '\0' || !(v > 0) || !std::isfinite(v)) return 0;
    return v;
}

long long utc_minutes(const QsoRecord& rec) {
    // The top bit of the first date byte selects the century and the other seven bits the year in
    // it: 0x99 is 2000 + 25, and 0x63 is 1999.
    const int year = (rec.date[0] & 0x80) ? 2000 + (rec.date[0] & 0x7F) : 1900 + rec.date[0];
    const int month = rec.date[1], day = rec.date[2];
    // The top bit of the minute byte marks a time kept in UTC, so it has to be masked off before
    // the range check and is looked at again below.
    const int hour = rec.time[0], minute = rec.time[1] & 0x7F;
    if (!valid_date(year, month, day) || hour > 23 || minute > 59) return -1;
    long long m =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 1440 + hour * 60 + minute;
    if (!(rec.time[1] & 0x80)) m -= 9 * 60;  // JST is UTC+9
    return m;
}

// Anything the standard fields cannot express is left out of them rather than approximated,
// because the application fields at the end carry the stored bytes. Fields are appended in a fixed
// order, and absent values give no field.
Record adif_of_qso(const QsoRecord& rec, const CompanionEntry& texts, const ExportContext& ctx, ExportNotes& notes) {
    Record r;
    const bool adx = ctx.format == Format::Adx;
    std::string call = trimmed(rec.call_sign());
    const std::string suffix = text_of(rec.potbl);
    if (!suffix.empty()) call += "/" + suffix;
    if (!call.empty() && (adx || is_plain_ascii(call))) r.add("CALL", utf8_of_log_text(call));

    const long long minutes = utc_minutes(rec);
    if (minutes >= 0) {
        int y, m, d;
        // Splitting the minute count gives the UTC date by itself: 08:30 JST on 1 May comes out as
        // 2330 on 30 April.
        civil_from_days(minutes / 1440, y, m, d);
        const long long in_day = minutes % 1440;
        char date[16], time[8];
        std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
        std::snprintf(time, sizeof time, "%02d%02d", static_cast<int>(in_day / 60), static_cast<int>(in_day % 60));
        r.add("QSO_DATE", date);
        r.add("TIME_ON", time);
    } else {
        ++notes.dates_blank;
    }

    const std::string freq = freq_text(rec.freq.data(), 7);
    if (const double mhz = mhz_of_text(freq); mhz > 0) {
        const std::string band = band_of_mhz(mhz);
        // A frequency outside the table still gets its FREQ, only without a BAND.
        if (!band.empty()) r.add("BAND", band);
        r.add("FREQ", number_text(mhz));
    }

    const std::string mode = upper(text_of(rec.mode));
    if (!mode.empty()) {
        const ModeMap* found = nullptr;
        for (const ModeMap& mm : MODES)
            if (mode == mm.log) {
                found = &mm;
                break;
            }
        if (found) {
            r.add("MODE", found->mode);
            if (*found->submode) r.add("SUBMODE", found->submode);
        } else {
            // No MODE is written for a text that is not in the table; its bytes still travel in
            // the RECORD field.
            ++notes.modes_unknown;
        }
    }

    if (std::string s = report(&rec.rst[0]); !s.empty() && is_plain_ascii(s)) r.add("RST_SENT", s);
    if (std::string s = report(&rec.rst[2]); !s.empty() && is_plain_ascii(s)) r.add("RST_RCVD", s);

    const std::string gl = text_of(rec.gl);
    // Only complete locators are given; a partly filled one would not be a valid GRIDSQUARE.
    if ((gl.size() == 4 || gl.size() == 6) && is_plain_ascii(gl)) r.add("GRIDSQUARE", gl);

    const char* code = rec.code.data();
    const int kind = code_kind(code);
    if (kind == 3 && ctx.dxcc_of_code) {
        auto it = ctx.dxcc_of_code->find(std::string(code, 6));
        if (it != ctx.dxcc_of_code->end()) r.add("DXCC", it->second);
    } else if (kind >= 4 && kind <= 7 && code[0] >= '0' && code[0] <= '4' && code[1] >= '0' && code[1] <= '9') {
        const int pref = (code[0] - '0') * 10 + (code[1] - '0');
        // The digit test above lets 00 to 49 through, so the range is narrowed here. A code that
        // starts with 13 gives DXCC 339 and STATE 13.
        if (pref >= 1 && pref <= 47) {
            r.add("DXCC", "339");
            r.add("STATE", std::string(code, 2));
        }
    }

    // Any mark other than a blank or NUL counts as yes, so which mark it was is known only from
    // the RECORD field.
    r.add("QSL_SENT", rec.qsl[1] != ' ' && rec.qsl[1] != '\0' ? "Y" : "N");
    r.add("QSL_RCVD", rec.qsl[2] != ' ' && rec.qsl[2] != '\0' ? "Y" : "N");
    if (rec.qsl[0] != ' ' && rec.qsl[0] != '\0' && is_plain_ascii(std::string(1, rec.qsl[0])))
        r.add("QSL_VIA", std::string(1, rec.qsl[0]));

    // Texts: the standard field when plain ASCII, the international one (ADX) otherwise.
    auto text_field = [&](const char* name, const char* intl, const std::string& sjis) {
        if (sjis.empty()) return;
        if (is_plain_ascii(sjis)) {
            r.add(name, sjis);
        } else if (adx) {
            r.add(intl, utf8_of_log_text(sjis));
        } else {
            ++notes.texts_not_ascii;
        }
    };
    text_field("NAME", "NAME_INTL", text_of(rec.name));
    // The untrimmed texts are kept in variables because the hex fields below need them unchanged,
    // while the standard fields take trimmed copies.
    const std::string qth(texts.get(CompanionText::QTH));
    const std::string rmks1(texts.get(CompanionText::RMKS1)), rmks2(texts.get(CompanionText::RMKS2));
    text_field("QTH", "QTH_INTL", trimmed(qth));
    std::string comment = trimmed(rmks1);
    if (!trimmed(rmks2).empty()) comment += (comment.empty() ? "" : " ") + trimmed(rmks2);
    text_field("COMMENT", "COMMENT_INTL", comment);

    // Everything exactly as stored.
    const auto bytes = qso_pack(rec);
    const std::string app = "APP_" + std::string(PROGRAM_ID) + "_";
    // Stops before OFS, which ties the record to a place in its own log's companion file and would
    // mean nothing in another log.
    r.add(app + "RECORD", hex_of(bytes.data(), qso_ofs::OFS));
    if (!trimmed(std::string_view(code, 6)).empty() && is_plain_ascii(std::string(code, 6)))
        r.add(app + "CODE", trimmed(std::string_view(code, 6)));
    if (!qth.empty()) r.add(app + "QTH", hex_of(qth.data(), qth.size()));
    if (!rmks1.empty()) r.add(app + "RMKS1", hex_of(rmks1.data(), rmks1.size()));
    if (!rmks2.empty()) r.add(app + "RMKS2", hex_of(rmks2.data(), rmks2.size()));
    return r;
}

namespace {

// The record bytes and texts of this system's own export, when they are all valid.
bool from_application_fields(const Record& r, QsoRecord& rec, CompanionEntry& texts) {
    const std::string app = "APP_" + std::string(PROGRAM_ID) + "_";
    const std::string* raw = r.find(app + "RECORD");
    if (!raw) return false;
    // Zeroed because the hex fills only the part before OFS, while qso_unpack is given the whole
    // record.
    std::array<std::uint8_t, QSO_DATA_LENGTH> bytes{};
    if (!bytes_of_hex(*raw, bytes.data(), qso_ofs::OFS)) return false;
    std::string part[3];
    const char* names[3] = {"QTH", "RMKS1", "RMKS2"};
    const std::size_t max[3] = {COMPANION_QTH_MAX, COMPANION_RMKS_MAX, COMPANION_RMKS_MAX};
    for (int i = 0; i < 3; ++i) {
        if (const std::string* h = r.find(app + names[i])) {
            // One bad or overlong text rejects the whole set, so that stored bytes are never mixed
            // with standard fields. rec and texts are written only after these checks, and so are
            // still blank when the caller falls back.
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

// rec and texts are reset first, so the caller's earlier contents are lost. On false, rec may be
// partly filled and must not be stored; why is set in that case.
bool qso_of_adif(const Record& r, const ImportOptions& opt, QsoRecord& rec, CompanionEntry& texts, std::string& why,
                 ImportNotes& notes) {
    rec = QsoRecord::blank();
    texts = CompanionEntry{};
    if (from_application_fields(r, rec, texts)) return true;

    // CALL: the call sign (7 characters at most) and a portable suffix after the last "/" (3).
    const std::string call = upper(trimmed(r.get("CALL")));
    if (call.empty()) {
        why = "CALL がありません";
        return false;
    }
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) {
            why = "CALL が正しくありません";
            return false;
        }
    std::string base = call, suffix;
    // The slash splits the call only if both parts fit their fields: JA1ABC/1 gives JA1ABC and 1.
    // Otherwise the call stays whole and must pass the length test below.
    if (const std::size_t slash = call.find_last_of('/');
        slash != std::string::npos && call.size() - slash - 1 <= 3 && slash > 0 && slash <= 7) {
        base = call.substr(0, slash);
        suffix = call.substr(slash + 1);
    }
    if (base.size() > 7 || base.empty()) {
        why = "CALL が長すぎます";
        return false;
    }
    // The call is padded to seven characters because the record splits it: six go to calls and the
    // seventh, or a blank, to ign.
    std::array<char, 7> seven{};
    seven.fill(' ');
    for (std::size_t i = 0; i < base.size(); ++i) seven[i] = base[i];
    for (int i = 0; i < 6; ++i) rec.calls[static_cast<std::size_t>(i)] = seven[static_cast<std::size_t>(i)];
    rec.ign = seven[6];
    set_field(rec.potbl, suffix);

    // QSO_DATE YYYYMMDD and TIME_ON HHMM[SS], in UTC; the log's zone decides what is stored.
    const std::string date = trimmed(r.get("QSO_DATE")), time = trimmed(r.get("TIME_ON"));
    if (date.size() != 8 || !all_digits(date)) {
        why = date.empty() ? "QSO_DATE がありません" : "QSO_DATE が正しくありません";
        return false;
    }
    // Seconds are accepted but dropped, as the log keeps only hours and minutes: 123456 is stored
    // as 12:34.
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
    // Adding to the minute count carries over day and month ends: 1530 UTC on 31 January is stored
    // as 00:30 on 1 February in a JST log.
    if (!opt.utc) minutes += 9 * 60;
    int ly, lm, ld;
    civil_from_days(minutes / 1440, ly, lm, ld);
    // The test comes after the zone shift because the stored date is what must fit: 1500 UTC on 31
    // December 2049 falls in 2050 in a JST log and is refused.
    if (ly < 1950 || ly > 2049) {
        why = "QSO_DATE が記録できる範囲 (1950-2049 年) の外です";
        return false;
    }
    rec.date = date_encode(ly, lm, ld);
    rec.time = time_encode(static_cast<int>(minutes % 1440 / 60), static_cast<int>(minutes % 60), opt.utc);

    // FREQ in MHz, else the band's usual frequency.
    std::string freq;
    if (const double mhz = mhz_of_text(r.get("FREQ")); mhz > 0) {
        freq = number_text(mhz);
        // The field holds seven characters, so 10368.125 is shortened to 10368.1. A cut right
        // after the point, as in 123456.5, leaves a bare point, which is taken off next.
        if (freq.size() > 7) freq = freq.substr(0, 7);
        if (!freq.empty() && freq.back() == '.') freq.pop_back();
    } else {
        const std::string band = upper(trimmed(r.get("BAND")));
        for (const Band& b : BANDS)
            if (band == b.name) freq = b.log_text;
    }
    if (!freq.empty()) rec.freq = freq_pack(freq);

    const std::string mode = upper(trimmed(r.get("MODE"))), submode = upper(trimmed(r.get("SUBMODE")));
    std::string log_mode;
    // Three steps, from exact to rough. MODE and SUBMODE together find MFSK with FT4; failing
    // that, MODE alone turns DIGITALVOICE with an unlisted submode into DV; failing that, the
    // first three characters of the submode, or of the mode, are used.
    for (const ModeMap& mm : MODES)
        if (mode == mm.mode && submode == mm.submode) {
            log_mode = mm.log;
            break;
        }
    if (log_mode.empty())
        for (const ModeMap& mm : MODES)
            if (mode == mm.mode && !*mm.submode) {
                log_mode = mm.log;
                break;
            }
    if (log_mode.empty()) log_mode = (submode.empty() ? mode : submode).substr(0, 3);
    set_field(rec.mode, sjis_of_utf8(log_mode));

    const std::string sent = trimmed(r.get("RST_SENT")), rcvd = trimmed(r.get("RST_RCVD"));
    // The sent report fills the first two bytes and the received one the last two, the order in
    // which adif_of_qso reads them.
    const auto his = report_from_text(sent), mine = report_from_text(rcvd);
    rec.rst = {his[0], his[1], mine[0], mine[1]};

    const std::string gl = upper(trimmed(r.get("GRIDSQUARE")));
    // A longer locator is cut to six characters, and one of five to four, since a half pair has no
    // meaning.
    if (gl.size() >= 4 && is_plain_ascii(gl)) set_field(rec.gl, gl.substr(0, gl.size() >= 6 ? 6 : 4));

    if (upper(trimmed(r.get("QSL_SENT"))) == "Y") rec.qsl[1] = opt.sent_mark;
    if (upper(trimmed(r.get("QSL_RCVD"))) == "Y") rec.qsl[2] = opt.received_mark;
    // The record has one character for the route, so a longer QSL_VIA, such as a manager's call
    // sign, is not stored.
    if (const std::string via = upper(trimmed(r.get("QSL_VIA"))); via.size() == 1) rec.qsl[0] = via[0];

    auto text = [&](const char* intl, const char* plain) {
        const std::string* v = r.find(intl);
        // An international field that is there but blank must not hide a filled plain one.
        if (!v || trimmed(*v).empty()) v = r.find(plain);
        return v ? sjis_of_utf8(trimmed(*v), &notes.replaced_characters) : std::string();
    };
    // The text is converted before it is cut because the limit counts Shift-JIS bytes: six kanji
    // take 18 bytes in UTF-8 but fit the 12 here.
    const std::string name = sjis_cut(text("NAME_INTL", "NAME"), 12);
    set_field(rec.name, name);
    const std::string qth = sjis_cut(text("QTH_INTL", "QTH"), COMPANION_QTH_MAX);
    const std::string comment = text("COMMENT_INTL", "COMMENT");
    const std::string rmks1 = sjis_cut(comment, COMPANION_RMKS_MAX);
    // Continues exactly where the first part was cut, so a double-byte character that did not fit
    // there moves over whole. The size must therefore be taken before rmks1 is trimmed. Text
    // beyond both parts is dropped.
    const std::string rmks2 = sjis_cut(std::string_view(comment).substr(rmks1.size()), COMPANION_RMKS_MAX);
    texts = companion_build(qth, trimmed(rmks1), trimmed(rmks2));
    return true;
}

}  // namespace tarnik::adif
