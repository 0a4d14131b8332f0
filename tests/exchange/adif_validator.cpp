/*
 * Checks one exported ADIF record against tables held here and returns a text for each fault
 * found. The tables of modes, bands and field names are function statics, built on first use and
 * then only read. The checks run one after another and none of them ends the run, so a record with
 * a bad CALL still has its date, mode and band looked at. An absent field is skipped, except CALL,
 * which must be there, and pairs such as QSO_DATE with TIME_ON. Comparisons are exact, so a
 * lower-case mode or band counts as a fault.
 */
#include "adif_validator.h"

#include <cstdlib>
#include <map>
#include <set>

namespace adif_check {

namespace {

// MODE -> its SUBMODEs (ADIF 3.1.6, modes that are not import-only).
const std::map<std::string, std::set<std::string>>& modes() {
    // A mode with an empty set is valid only without a SUBMODE, because faults() looks the SUBMODE
    // up in that set and finds nothing. FT4, for example, is accepted as a SUBMODE of MFSK but not
    // as a MODE, while FT8 is a MODE with no submodes.
    static const std::map<std::string, std::set<std::string>> m = {
        {"AM", {}},
        {"ARDOP", {}},
        {"ATV", {}},
        {"CHIP", {"CHIP64", "CHIP128"}},
        {"CLO", {}},
        {"CONTESTI", {}},
        {"CW", {"PCW"}},
        {"DIGITALVOICE", {"C4FM", "DMR", "DSTAR", "FREEDV", "M17"}},
        {"DOMINO",
         {"DOM-M", "DOM4", "DOM5", "DOM8", "DOM11", "DOM16", "DOM22", "DOM44", "DOM88", "DOMINOEX", "DOMINOF"}},
        {"DYNAMIC", {"VARA HF", "VARA SATELLITE", "VARA FM 1200", "VARA FM 9600"}},
        {"FAX", {}},
        {"FM", {}},
        {"FSK", {"SCAMP_FAST", "SCAMP_SLOW", "SCAMP_VSLOW"}},
        {"FSK441", {}},
        {"FT8", {}},
        {"HELL",
         {"FMHELL", "FSKH105", "FSKH245", "FSKHELL", "HELL80", "HELLX5", "HELLX9", "HFSK", "PSKHELL", "SLOWHELL"}},
        {"ISCAT", {"ISCAT-A", "ISCAT-B"}},
        {"JT4", {"JT4A", "JT4B", "JT4C", "JT4D", "JT4E", "JT4F", "JT4G"}},
        {"JT44", {}},
        {"JT65", {"JT65A", "JT65B", "JT65B2", "JT65C", "JT65C2"}},
        {"JT6M", {}},
        {"JT9",
         {"JT9-1", "JT9-2", "JT9-5", "JT9-10", "JT9-30", "JT9A", "JT9B", "JT9C", "JT9D", "JT9E", "JT9E FAST", "JT9F",
          "JT9F FAST", "JT9G", "JT9G FAST", "JT9H", "JT9H FAST"}},
        {"MFSK",
         {"FSQCALL", "FST4", "FST4W", "FT4", "JS8", "JTMS", "MFSK4", "MFSK8", "MFSK11", "MFSK16", "MFSK22", "MFSK31",
          "MFSK32", "MFSK64", "MFSK64L", "MFSK128", "MFSK128L", "Q65"}},
        {"MSK144", {}},
        {"MT63", {}},
        {"MTONE", {"SCAMP_OO", "SCAMP_OO_SLW"}},
        {"OLIVIA",
         {"OLIVIA 4/125", "OLIVIA 4/250", "OLIVIA 8/250", "OLIVIA 8/500", "OLIVIA 16/500", "OLIVIA 16/1000",
          "OLIVIA 32/1000"}},
        {"OPERA", {"OPERA-BEACON", "OPERA-QSO"}},
        {"PAC", {"PAC2", "PAC3", "PAC4"}},
        {"PAX", {"PAX2"}},
        {"PKT", {}},
        {"PSK",
         {"8PSK125",    "8PSK125F",   "8PSK125FL",  "8PSK250",   "8PSK250F",  "8PSK250FL", "8PSK500",   "8PSK500F",
          "8PSK1000",   "8PSK1000F",  "8PSK1200F",  "FSK31",     "PSK10",     "PSK31",     "PSK63",     "PSK63F",
          "PSK63RC4",   "PSK63RC5",   "PSK63RC10",  "PSK63RC20", "PSK63RC32", "PSK125",    "PSK125C12", "PSK125R",
          "PSK125RC10", "PSK125RC12", "PSK125RC16", "PSK125RC4", "PSK125RC5", "PSK250",    "PSK250C6",  "PSK250R",
          "PSK250RC2",  "PSK250RC3",  "PSK250RC5",  "PSK250RC6", "PSK250RC7", "PSK500",    "PSK500C2",  "PSK500C4",
          "PSK500R",    "PSK500RC2",  "PSK500RC3",  "PSK500RC4", "PSK800C2",  "PSK800RC2", "PSK1000",   "PSK1000C2",
          "PSK1000R",   "PSK1000RC2", "PSKAM10",    "PSKAM31",   "PSKAM50",   "PSKFEC31",  "QPSK31",    "QPSK63",
          "QPSK125",    "QPSK250",    "QPSK500",    "SIM31"}},
        {"PSK2K", {}},
        {"Q15", {}},
        {"QRA64", {"QRA64A", "QRA64B", "QRA64C", "QRA64D", "QRA64E"}},
        {"ROS", {"ROS-EME", "ROS-HF", "ROS-MF"}},
        {"RTTY", {"ASCI"}},
        {"RTTYM", {}},
        {"SSB", {"LSB", "USB"}},
        {"SSTV", {}},
        {"T10", {}},
        {"THOR",
         {"THOR-M", "THOR4", "THOR5", "THOR8", "THOR11", "THOR16", "THOR22", "THOR25X4", "THOR50X1", "THOR50X2",
          "THOR100"}},
        {"THRB", {"THRBX", "THRBX1", "THRBX2", "THRBX4", "THROB1", "THROB2", "THROB4"}},
        {"TOR", {"AMTORFEC", "GTOR", "NAVTEX", "SITORB"}},
        {"V4", {}},
        {"VOI", {}},
        {"WINMOR", {}},
        {"WSPR", {}},
    };
    return m;
}

// Both edges belong to the band: faults() rejects a frequency only when it is below low or above
// high, so 7.0 and 7.3 both pass for 40M.
struct Band {
    double low, high;
};
// BAND (upper case) -> its edges in MHz.
const std::map<std::string, Band>& bands() {
    // The 5M band starts at 54.000001 and not at 54.0, which is the upper edge of 6M; with
    // inclusive edges this keeps 54.0 out of 5M. The keys must stay upper case, as BAND is looked
    // up exactly as the record gives it.
    static const std::map<std::string, Band> b = {
        {"2190M", {0.1357, 0.1378}},   {"630M", {0.472, 0.479}},      {"560M", {0.501, 0.504}},
        {"160M", {1.8, 2.0}},          {"80M", {3.5, 4.0}},           {"60M", {5.06, 5.45}},
        {"40M", {7.0, 7.3}},           {"30M", {10.1, 10.15}},        {"20M", {14.0, 14.35}},
        {"17M", {18.068, 18.168}},     {"15M", {21.0, 21.45}},        {"12M", {24.89, 24.99}},
        {"10M", {28.0, 29.7}},         {"8M", {40.0, 45.0}},          {"6M", {50.0, 54.0}},
        {"5M", {54.000001, 69.9}},     {"4M", {70.0, 71.0}},          {"2M", {144.0, 148.0}},
        {"1.25M", {222.0, 225.0}},     {"70CM", {420.0, 450.0}},      {"33CM", {902.0, 928.0}},
        {"23CM", {1240.0, 1300.0}},    {"13CM", {2300.0, 2450.0}},    {"9CM", {3300.0, 3500.0}},
        {"6CM", {5650.0, 5925.0}},     {"3CM", {10000.0, 10500.0}},   {"1.25CM", {24000.0, 24250.0}},
        {"6MM", {47000.0, 47200.0}},   {"4MM", {75500.0, 81000.0}},   {"2.5MM", {119980.0, 123000.0}},
        {"2MM", {134000.0, 149000.0}}, {"1MM", {241000.0, 250000.0}}, {"SUBMM", {300000.0, 7500000.0}},
    };
    return b;
}

// The QSO fields of ADIF 3.1.6 (import-only ones left out: an export never writes them).
const std::set<std::string>& qso_fields() {
    // A name that is not listed is reported unless it begins with APP_, so a new standard field in
    // the export has to be added here before its records pass.
    static const std::set<std::string> f = {
        "ADDRESS",
        "ADDRESS_INTL",
        "AGE",
        "ALTITUDE",
        "ANT_AZ",
        "ANT_EL",
        "ANT_PATH",
        "ARRL_SECT",
        "AWARD_SUBMITTED",
        "AWARD_GRANTED",
        "A_INDEX",
        "BAND",
        "BAND_RX",
        "CALL",
        "CHECK",
        "CLASS",
        "CLUBLOG_QSO_UPLOAD_DATE",
        "CLUBLOG_QSO_UPLOAD_STATUS",
        "CNTY",
        "CNTY_ALT",
        "COMMENT",
        "COMMENT_INTL",
        "CONT",
        "CONTACTED_OP",
        "CONTEST_ID",
        "COUNTRY",
        "COUNTRY_INTL",
        "CQZ",
        "CREDIT_SUBMITTED",
        "CREDIT_GRANTED",
        "DARC_DOK",
        "DCL_QSLRDATE",
        "DCL_QSLSDATE",
        "DCL_QSL_RCVD",
        "DCL_QSL_SENT",
        "DISTANCE",
        "DXCC",
        "EMAIL",
        "EQ_CALL",
        "EQSL_AG",
        "EQSL_QSLRDATE",
        "EQSL_QSLSDATE",
        "EQSL_QSL_RCVD",
        "EQSL_QSL_SENT",
        "FISTS",
        "FISTS_CC",
        "FORCE_INIT",
        "FREQ",
        "FREQ_RX",
        "GRIDSQUARE",
        "GRIDSQUARE_EXT",
        "HAMLOGEU_QSO_UPLOAD_DATE",
        "HAMLOGEU_QSO_UPLOAD_STATUS",
        "HAMQTH_QSO_UPLOAD_DATE",
        "HAMQTH_QSO_UPLOAD_STATUS",
        "HRDLOG_QSO_UPLOAD_DATE",
        "HRDLOG_QSO_UPLOAD_STATUS",
        "IOTA",
        "IOTA_ISLAND_ID",
        "ITUZ",
        "K_INDEX",
        "LAT",
        "LON",
        "LOTW_QSLRDATE",
        "LOTW_QSLSDATE",
        "LOTW_QSL_RCVD",
        "LOTW_QSL_SENT",
        "MAX_BURSTS",
        "MODE",
        "MORSE_KEY_INFO",
        "MORSE_KEY_TYPE",
        "MS_SHOWER",
        "MY_ALTITUDE",
        "MY_ANTENNA",
        "MY_ANTENNA_INTL",
        "MY_ARRL_SECT",
        "MY_CITY",
        "MY_CITY_INTL",
        "MY_CNTY",
        "MY_CNTY_ALT",
        "MY_COUNTRY",
        "MY_COUNTRY_INTL",
        "MY_CQ_ZONE",
        "MY_DARC_DOK",
        "MY_DXCC",
        "MY_FISTS",
        "MY_GRIDSQUARE",
        "MY_GRIDSQUARE_EXT",
        "MY_IOTA",
        "MY_IOTA_ISLAND_ID",
        "MY_ITU_ZONE",
        "MY_LAT",
        "MY_LON",
        "MY_MORSE_KEY_INFO",
        "MY_MORSE_KEY_TYPE",
        "MY_NAME",
        "MY_NAME_INTL",
        "MY_POSTAL_CODE",
        "MY_POSTAL_CODE_INTL",
        "MY_POTA_REF",
        "MY_RIG",
        "MY_RIG_INTL",
        "MY_SIG",
        "MY_SIG_INTL",
        "MY_SIG_INFO",
        "MY_SIG_INFO_INTL",
        "MY_SOTA_REF",
        "MY_STATE",
        "MY_STREET",
        "MY_STREET_INTL",
        "MY_USACA_COUNTIES",
        "MY_VUCC_GRIDS",
        "MY_WWFF_REF",
        "NAME",
        "NAME_INTL",
        "NOTES",
        "NOTES_INTL",
        "NR_BURSTS",
        "NR_PINGS",
        "OPERATOR",
        "OWNER_CALLSIGN",
        "PFX",
        "POTA_REF",
        "PRECEDENCE",
        "PROP_MODE",
        "PUBLIC_KEY",
        "QRZCOM_QSO_DOWNLOAD_DATE",
        "QRZCOM_QSO_DOWNLOAD_STATUS",
        "QRZCOM_QSO_UPLOAD_DATE",
        "QRZCOM_QSO_UPLOAD_STATUS",
        "QSLMSG",
        "QSLMSG_INTL",
        "QSLMSG_RCVD",
        "QSLRDATE",
        "QSLSDATE",
        "QSL_RCVD",
        "QSL_RCVD_VIA",
        "QSL_SENT",
        "QSL_SENT_VIA",
        "QSL_VIA",
        "QSO_COMPLETE",
        "QSO_DATE",
        "QSO_DATE_OFF",
        "QSO_RANDOM",
        "QTH",
        "QTH_INTL",
        "REGION",
        "RIG",
        "RIG_INTL",
        "RST_RCVD",
        "RST_SENT",
        "RX_PWR",
        "SAT_MODE",
        "SAT_NAME",
        "SFI",
        "SIG",
        "SIG_INTL",
        "SIG_INFO",
        "SIG_INFO_INTL",
        "SILENT_KEY",
        "SKCC",
        "SOTA_REF",
        "SRX",
        "SRX_STRING",
        "STATE",
        "STATION_CALLSIGN",
        "STX",
        "STX_STRING",
        "SUBMODE",
        "SWL",
        "TEN_TEN",
        "TIME_OFF",
        "TIME_ON",
        "TX_PWR",
        "UKSMG",
        "USACA_COUNTIES",
        "VUCC_GRIDS",
        "WEB",
        "WWFF_REF",
    };
    return f;
}

// True when s is exactly n characters long and all of them are ASCII digits. This keeps out the
// signs and leading blanks that atoi would accept. An empty string passes when n is 0, so callers
// that pass the string's own size must test for emptiness first.
bool digits(const std::string& s, std::size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Takes a date as YYYYMMDD and accepts years from 1930 on, with no upper limit other than the four
// digits.
bool valid_date(const std::string& d) {
    // Fixing the length at eight first makes the substr calls below stay within the string.
    if (!digits(d, 8)) return false;
    const int y = std::atoi(d.substr(0, 4).c_str()), m = std::atoi(d.substr(4, 2).c_str()),
              day = std::atoi(d.substr(6, 2).c_str());
    // February is given 29 days here, and the return line below takes the 29th back in common
    // years. 20230229 passes the table and then fails because 2023 is not divisible by 4; 20000229
    // passes because 2000 is divisible by 400.
    static const int len[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it is used as an index, so len[m - 1] is read only for months 1
    // to 12. Keep this order.
    if (y < 1930 || m < 1 || m > 12 || day < 1 || day > len[m - 1]) return false;
    return !(m == 2 && day == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

}  // namespace

// Gathers the faults in the order of the checks, and one field can add more than one: a malformed
// Japanese STATE is reported by itself and again when CNTY does not begin with it.
std::vector<std::string> faults(const tarnik::adif::Record& r) {
    std::vector<std::string> out;
    auto bad = [&](const std::string& what) { out.push_back(what); };
    auto in = [](const std::string& v, std::initializer_list<const char*> allowed) {
        for (const char* a : allowed)
            if (v == a) return true;
        return false;
    };

    // Every field is one of the version's, or an application's own (APP_...).
    for (const tarnik::adif::Field& f : r.fields)
        if (f.name.rfind("APP_", 0) != 0 && !qso_fields().count(f.name)) bad(f.name + " is no ADIF 3.1.6 field");

    const std::string* call = r.find("CALL");
    // An empty CALL is caught here, before front() and back() are called, which are undefined on
    // an empty string.
    if (!call || call->empty()) bad("no CALL");
    else if (call->front() == '/' || call->back() == '/') bad("CALL " + *call + " starts or ends with /");

    const std::string* date = r.find("QSO_DATE");
    const std::string* time = r.find("TIME_ON");
    // Both fields missing is accepted, which is how a QSO without a usable date is exported; one
    // without the other is a fault.
    if ((date == nullptr) != (time == nullptr)) bad("QSO_DATE without TIME_ON or the other way");
    if (date && !valid_date(*date)) bad("QSO_DATE " + *date);
    if (time) {
        // Four digits mean HHMM and six HHMMSS. The shape is tested first in the condition below,
        // because substr throws when its start lies beyond the end of the string. "2400" has the
        // right shape and fails on the hour, as 24 is above 23.
        const bool shape = digits(*time, 4) || digits(*time, 6);
        if (!shape || std::atoi(time->substr(0, 2).c_str()) > 23 || std::atoi(time->substr(2, 2).c_str()) > 59 ||
            (time->size() == 6 && std::atoi(time->substr(4, 2).c_str()) > 59))
            bad("TIME_ON " + *time);
    }

    // The SUBMODE is searched for under its own MODE and not in the whole table: PSK with PSK31
    // passes, JT65 with PSK31 does not. When the MODE itself is unknown the SUBMODE is not looked
    // at, so there is one fault and not two.
    if (const std::string* m = r.find("MODE")) {
        auto it = modes().find(*m);
        if (it == modes().end()) bad("MODE " + *m);
        else if (const std::string* sm = r.find("SUBMODE"); sm && !it->second.count(*sm))
            bad("MODE " + *m + " has no SUBMODE " + *sm);
    } else if (r.find("SUBMODE")) {
        bad("SUBMODE without MODE");
    }

    // The pointer is kept for the FREQ check below, which compares the frequency with the band's
    // edges.
    const std::string* band = r.find("BAND");
    if (band && !bands().count(*band)) bad("BAND " + *band);
    if (const std::string* f = r.find("FREQ")) {
        // strtod leaves end at the first character it could not read, so a nonzero *end finds
        // trailing text such as "7.025 MHz".
        char* end = nullptr;
        const double mhz = std::strtod(f->c_str(), &end);
        // Written as !(mhz > 0) and not mhz <= 0 so that NaN is refused too, since every ordered
        // comparison with NaN is false. The branch after it asks count() before at(), which would
        // throw for an unknown BAND; that BAND has already been reported above.
        if (f->empty() || *end || !(mhz > 0)) bad("FREQ " + *f);
        else if (band && bands().count(*band) && (mhz < bands().at(*band).low || mhz > bands().at(*band).high))
            bad("FREQ " + *f + " outside BAND " + *band);
    }

    // Sent and received states share Y, N, R and I, but Q is accepted only for sent and V only for
    // received, so the two lists must not be merged.
    for (const char* f : {"QSL_SENT", "LOTW_QSL_SENT", "EQSL_QSL_SENT"})
        if (const std::string* v = r.find(f); v && !in(*v, {"Y", "N", "R", "Q", "I"})) bad(std::string(f) + " " + *v);
    for (const char* f : {"QSL_RCVD", "LOTW_QSL_RCVD", "EQSL_QSL_RCVD"})
        if (const std::string* v = r.find(f); v && !in(*v, {"Y", "N", "R", "I", "V"})) bad(std::string(f) + " " + *v);
    for (const char* f : {"QSL_SENT_VIA", "QSL_RCVD_VIA"})
        if (const std::string* v = r.find(f); v && !in(*v, {"B", "D", "E", "M"})) bad(std::string(f) + " " + *v);
    // Three characters is the shortest route accepted, which stops a single route letter from
    // passing as a manager's call.
    if (const std::string* v = r.find("QSL_VIA"); v && v->size() < 3) bad("QSL_VIA " + *v + " is no route");

    const std::string* dxcc = r.find("DXCC");
    if (dxcc) {
        // Passing the string's own size makes digits() test the characters alone, hence the
        // separate tests for an empty value and for more than three characters. Values from 0 to
        // 522 pass, with or without leading zeros.
        const bool number = !dxcc->empty() && dxcc->size() <= 3 && digits(*dxcc, dxcc->size());
        if (!number || std::atoi(dxcc->c_str()) > 522) bad("DXCC " + *dxcc);
    }
    const std::string* state = r.find("STATE");
    const std::string* cnty = r.find("CNTY");
    // Compared as text, so it matches "339" exactly. For another entity's number STATE and CNTY
    // are not examined at all.
    if (dxcc && *dxcc == "339") {
        // Japan: STATE is the prefecture 01-47, CNTY its JCC/JCG/ward/town code.
        if (state && (!digits(*state, 2) || std::atoi(state->c_str()) < 1 || std::atoi(state->c_str()) > 47))
            bad("STATE " + *state + " is no prefecture");
        if (cnty) {
            const std::string& c = *cnty;
            // Accepts four, five or six digits, or five digits and a capital letter: "1001",
            // "100101" and "10010A" all have a valid shape, "10010a" has not.
            const bool shape = digits(c, 4) || digits(c, 5) || digits(c, 6) ||
                               (c.size() == 6 && digits(c.substr(0, 5), 5) && c[5] >= 'A' && c[5] <= 'Z');
            // A code with a valid shape has at least four characters, so its first two can be
            // compared with STATE. "100101" agrees with STATE "10"; "470101" does not.
            if (!shape) bad("CNTY " + c + " is no JCC/JCG code");
            else if (state && c.compare(0, 2, *state) != 0) bad("CNTY " + c + " outside STATE " + *state);
        }
    } else if (!dxcc && ((state && !state->empty() && digits(*state, state->size())) ||
                         (cnty && !cnty->empty() && digits(*cnty, cnty->size())))) {
        // The subdivisions are enumerated per entity: the log's own prefecture number or JCC
        // code never goes without DXCC. Another program's STATE or CNTY without its entity
        // ("RC", an Italian province) is given back as it came.
        bad("STATE or CNTY without DXCC");
    }
    return out;
}

}  // namespace adif_check
