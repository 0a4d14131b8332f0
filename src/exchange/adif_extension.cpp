#include "exchange/adif_extension.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/adif_text.h"

namespace tarnik::adif {

namespace {

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

std::vector<std::string_view> sorted(std::vector<std::string_view> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool yes(const Record& r, const char* name) { return upper(trimmed(r.get(name))) == "Y"; }

// A date of ADIF (YYYYMMDD), else empty.
std::string date_of(const Record& r, const char* name) {
    const std::string d = trimmed(r.get(name));
    if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) return {};
    return d;
}

// The upload and confirmation state the record gives for each service.
void services_of_adif(const Record& r, bool lotw_report, bool eqsl_inbox, ExtensionEntry& e) {
    ServiceState& lotw = e.of(Service::Lotw);
    lotw.sent = yes(r, "LOTW_QSL_SENT") || lotw_report;
    if (lotw.sent) lotw.sent_date = date_of(r, "LOTW_QSLSDATE");
    lotw.confirmed = yes(r, "LOTW_QSL_RCVD") || (lotw_report && yes(r, "QSL_RCVD"));
    if (lotw.confirmed) {
        lotw.confirmed_date = date_of(r, "LOTW_QSLRDATE");
        if (lotw.confirmed_date.empty() && lotw_report) lotw.confirmed_date = date_of(r, "QSLRDATE");
    }
    ServiceState& eqsl = e.of(Service::Eqsl);
    eqsl.sent = yes(r, "EQSL_QSL_SENT");
    if (eqsl.sent) eqsl.sent_date = date_of(r, "EQSL_QSLSDATE");
    eqsl.confirmed = yes(r, "EQSL_QSL_RCVD") || (eqsl_inbox && yes(r, "QSL_SENT"));
    if (eqsl.confirmed) {
        eqsl.confirmed_date = date_of(r, "EQSL_QSLRDATE");
        if (eqsl.confirmed_date.empty() && eqsl_inbox) eqsl.confirmed_date = date_of(r, "QSLSDATE");
    }
    ServiceState& clublog = e.of(Service::Clublog);
    clublog.sent = yes(r, "CLUBLOG_QSO_UPLOAD_STATUS");
    if (clublog.sent) clublog.sent_date = date_of(r, "CLUBLOG_QSO_UPLOAD_DATE");
    ServiceState& qrz = e.of(Service::Qrz);
    qrz.sent = yes(r, "QRZCOM_QSO_UPLOAD_STATUS");
    if (qrz.sent) qrz.sent_date = date_of(r, "QRZCOM_QSO_UPLOAD_DATE");
    qrz.confirmed = yes(r, "QRZCOM_QSO_DOWNLOAD_STATUS");
    if (qrz.confirmed) qrz.confirmed_date = date_of(r, "QRZCOM_QSO_DOWNLOAD_DATE");
}

// The fields the record itself keeps (or the service state does), never written to the row.
const std::vector<std::string_view>& kept_elsewhere() {
    static const std::vector<std::string_view> s = sorted({
        "CALL",
        "QSO_DATE",
        "TIME_ON",
        "BAND",
        "MODE",
        "SUBMODE",
        "NAME",
        "NAME_INTL",
        "QTH",
        "QTH_INTL",
        "COMMENT",
        "COMMENT_INTL",
        "QSL_SENT",
        "QSL_RCVD",
        "QSL_SENT_VIA",
        "QSL_VIA",
        "LOTW_QSL_SENT",
        "LOTW_QSL_RCVD",
        "LOTW_QSLSDATE",
        "LOTW_QSLRDATE",
        "EQSL_QSL_SENT",
        "EQSL_QSL_RCVD",
        "EQSL_QSLSDATE",
        "EQSL_QSLRDATE",
        "CLUBLOG_QSO_UPLOAD_DATE",
        "CLUBLOG_QSO_UPLOAD_STATUS",
        "QRZCOM_QSO_UPLOAD_DATE",
        "QRZCOM_QSO_UPLOAD_STATUS",
        "QRZCOM_QSO_DOWNLOAD_DATE",
        "QRZCOM_QSO_DOWNLOAD_STATUS",
    });
    return s;
}

// The fields to keep first when the row has no room for all.
constexpr std::string_view FIRST_KEPT[] = {"PROP_MODE", "SAT_NAME", "SAT_MODE", "RST_SENT", "RST_RCVD", "GRIDSQUARE",
                                           "CNTY",      "DXCC",     "STATE",    "FREQ",     "IOTA",     "SOTA_REF",
                                           "POTA_REF",  "WWFF_REF", "FREQ_RX",  "BAND_RX"};

// The ranks (place + 1) of the fields whose value is checked against the record.
constexpr int KIND_RST_SENT = 4, KIND_RST_RCVD = 5, KIND_GRIDSQUARE = 6, KIND_CNTY = 7, KIND_DXCC = 8, KIND_STATE = 9,
              KIND_FREQ = 10;
static_assert(FIRST_KEPT[KIND_RST_SENT - 1] == "RST_SENT" && FIRST_KEPT[KIND_RST_RCVD - 1] == "RST_RCVD" &&
              FIRST_KEPT[KIND_GRIDSQUARE - 1] == "GRIDSQUARE" && FIRST_KEPT[KIND_CNTY - 1] == "CNTY" &&
              FIRST_KEPT[KIND_DXCC - 1] == "DXCC" && FIRST_KEPT[KIND_STATE - 1] == "STATE" &&
              FIRST_KEPT[KIND_FREQ - 1] == "FREQ");

// What a field's name says for the row: never kept in it (NOT_KEPT), or its place among
// FIRST_KEPT (rank + 1), or 0. A small hash of each name, for every field of every record.
constexpr int NOT_KEPT = -1;
class NameKinds {
public:
    NameKinds() {
        for (std::string_view n : kept_elsewhere()) put(n, NOT_KEPT);
        for (int k = 0; k < static_cast<int>(std::size(FIRST_KEPT)); ++k) put(FIRST_KEPT[k], k + 1);
    }
    int of(std::string_view name) const {
        if (name.empty()) return 0;
        if ((name[0] == 'A' && name.starts_with("APP_")) || (name[0] == 'U' && name.starts_with("USERDEF")))
            return NOT_KEPT;
        for (const auto& [n, kind] : buckets_[bucket(name)])
            if (n == name) return kind;
        return 0;
    }

private:
    static std::size_t bucket(std::string_view n) {
        if (n.empty()) return 0;
        return (n.size() * 31 + static_cast<unsigned char>(n[0]) * 7 + static_cast<unsigned char>(n[n.size() / 2]) * 3 +
                static_cast<unsigned char>(n.back())) %
               BUCKETS;
    }
    void put(std::string_view n, int kind) { buckets_[bucket(n)].emplace_back(n, kind); }
    static constexpr std::size_t BUCKETS = 127;
    std::array<std::vector<std::pair<std::string_view, int>>, BUCKETS> buckets_;
};
const NameKinds& name_kinds() {
    static const NameKinds k;
    return k;
}

std::string adi_field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
}

// An original text's field: "<NAME_INTL:7:=749c4ede>𠮷田", the digest where ADI puts a type.
constexpr char ORIGINAL_MARK = '=';
constexpr std::size_t DIGEST_LENGTH = 8;

struct RowField {
    std::string name, value;
    std::string digest;  // of the Shift-JIS text an original was kept for; empty for the others
};

// The fields of an ADI text written by adi_field (lengths in bytes).
std::vector<RowField> parse_adi(const std::string& text) {
    std::vector<RowField> out;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        const std::size_t colon = text.find(':', i), close = text.find('>', i);
        if (colon == std::string::npos || close == std::string::npos || colon > close) break;
        const std::size_t len = static_cast<std::size_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
        if (close + 1 + len > text.size()) break;
        RowField f{text.substr(i + 1, colon - i - 1), text.substr(close + 1, len), {}};
        if (const std::size_t type = text.find(':', colon + 1);
            type < close && type + 1 < close && text[type + 1] == ORIGINAL_MARK)
            f.digest = text.substr(type + 2, close - type - 2);
        out.push_back(std::move(f));
        i = close + 1 + len;
    }
    return out;
}

// The three texts of a QSO as the export composes them from what is stored (Shift-JIS):
// NAME from the record, QTH and COMMENT (the two remarks joined) from the companion file.
struct TextField {
    const char* intl;   // the field an ADX export writes for a text that is not ASCII
    const char* plain;  // the standard field
};
constexpr TextField TEXT_FIELDS[] = {{"NAME_INTL", "NAME"}, {"QTH_INTL", "QTH"}, {"COMMENT_INTL", "COMMENT"}};

std::string stored_text(const QsoRecord& rec, const CompanionEntry& texts, std::size_t which) {
    if (which == 0) return trimmed(std::string_view(rec.name.data(), rec.name.size()));
    if (which == 1) return trimmed(texts.get(CompanionText::QTH));
    std::string comment = trimmed(texts.get(CompanionText::RMKS1));
    if (const std::string second = trimmed(texts.get(CompanionText::RMKS2)); !second.empty()) {
        if (!comment.empty()) comment += ' ';
        comment += second;
    }
    return comment;
}

// A short digest of a stored text (FNV-1a, 32 bits, as 8 hex digits): enough to tell the
// text the import stored from one typed since.
std::string digest_of(std::string_view sjis) {
    std::uint32_t h = 2166136261u;
    for (const char c : sjis) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out(DIGEST_LENGTH, '0');
    for (std::size_t k = 0; k < DIGEST_LENGTH; ++k) out[DIGEST_LENGTH - 1 - k] = HEX[(h >> (4 * k)) & 0xF];
    return out;
}

// The value the exported record gives for the field, when it gives one.
// Whether stored is the text in upper case (ASCII).
bool same_as_upper(std::string_view stored, std::string_view text) {
    if (stored.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char u = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
        if (stored[i] != u) return false;
    }
    return true;
}

// Whether two texts are the same, case aside (ASCII).
bool same_text_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string record_call(const QsoRecord& rec) {
    std::string call = trimmed(rec.call_sign());
    const std::string suffix = trimmed(std::string_view(rec.potbl.data(), 3));
    if (!suffix.empty()) call += "/" + suffix;
    return call;
}

ExtensionEntry extension_of_adif(const Record& r, const QsoRecord& rec, std::size_t& fields_dropped) {
    ExtensionEntry e;
    const std::string call = upper(trimmed(r.get("CALL")));
    if (!call.empty() && call != record_call(rec) && call.size() <= EXTENSION_CALL_MAX && is_plain_ascii(call))
        e.call = call;

    bool lotw_report = false, eqsl_inbox = false, service_fields = false;
    for (const Field& f : r.fields) {
        const std::string_view n = f.name;
        switch (n.empty() ? '\0' : n[0]) {  // by the first letter: most names start none of these
            case 'A':
                lotw_report = lotw_report || n.starts_with("APP_LOTW_");
                eqsl_inbox = eqsl_inbox || n.starts_with("APP_EQSL_");
                break;
            case 'L': service_fields = service_fields || n.starts_with("LOTW_"); break;
            case 'E': service_fields = service_fields || n.starts_with("EQSL_"); break;
            case 'C': service_fields = service_fields || n.starts_with("CLUBLOG_"); break;
            case 'Q': service_fields = service_fields || n.starts_with("QRZCOM_"); break;
            default: break;
        }
    }
    if (service_fields || lotw_report || eqsl_inbox) services_of_adif(r, lotw_report, eqsl_inbox, e);
    // The fields the record does not give back as they came: those without a home, and those
    // whose value the record cannot hold (a report "5NN", an 8-character locator, a CNTY that
    // is no code of the master, a FREQ finer than 7 characters).
    // What the export gives back: reports, FREQ and GRIDSQUARE straight from the record, the
    // codes' fields through the export's own mapping of them (made only when a record has them).
    std::optional<CodeFields> back;
    auto exported = [&](std::string_view name) -> std::string_view {
        if (!back) back = code_fields_of(rec, ExportContext{});
        if (name == "DXCC") return back->has_dxcc ? trimmed_view(back->dxcc) : std::string_view();
        if (!back->japan) return {};
        return trimmed_view(name == "STATE" ? back->state : back->cnty);
    };
    const FrequencyFacts& record_freq = frequency_facts(rec.freq.data());
    const std::string& record_band = record_freq.band;
    const bool real_freq = record_freq.real;
    // Lists kept from one record to the next (a record has few fields: a list is quicker than a tree).
    thread_local std::vector<const Field*> wanted;
    thread_local std::vector<std::string_view> seen;
    thread_local std::vector<std::pair<int, const Field*>> first;
    wanted.clear();
    seen.clear();
    first.clear();
    thread_local std::vector<int> kinds;  // name_kinds() of each field of the record
    kinds.clear();
    for (const Field& f : r.fields) kinds.push_back(name_kinds().of(f.name));
    auto consider = [&](const Field& f, int kind) {
        if (kind == NOT_KEPT || std::find(seen.begin(), seen.end(), f.name) != seen.end()) return;
        const std::string_view v = trimmed_view(f.value);
        if (v.empty()) return;
        seen.push_back(f.name);
        switch (kind) {
            case KIND_FREQ: {
                const double a = mhz_of_text(std::string(v)), b = record_freq.mhz;
                // A FREQ outside the band (Hz, a slip) gave way to BAND; only a finer value is kept.
                if (a <= 0 || band_of_mhz(a) != record_band || (real_freq && a == b)) return;
                break;
            }
            case KIND_RST_SENT:
            case KIND_RST_RCVD:
                if (trimmed_view(report_text(rec.rst.data() + (kind == KIND_RST_SENT ? 0 : 2))) == v) return;
                break;
            case KIND_GRIDSQUARE:
                if (same_as_upper(trimmed_view(std::string_view(rec.gl.data(), rec.gl.size())), v)) return;
                break;
            case KIND_DXCC:
            case KIND_STATE:
            case KIND_CNTY:
                if (same_text_any_case(exported(f.name), v)) return;
                break;
            default: break;
        }
        wanted.push_back(&f);
    };
    // The fields of FIRST_KEPT in its order (each name's fields in the record's order), then
    // the others (the fields of FIRST_KEPT were all considered already).
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
        if (kinds[i] <= 0) continue;
        std::size_t at = first.size();  // stable: after every field of the same or a lower rank
        first.emplace_back(kinds[i], &r.fields[i]);
        while (at > 0 && first[at - 1].first > kinds[i]) {
            std::swap(first[at - 1], first[at]);
            --at;
        }
    }
    for (const auto& [rank, f] : first) consider(*f, rank);
    for (std::size_t i = 0; i < r.fields.size(); ++i)
        if (kinds[i] == 0) consider(r.fields[i], 0);
    for (const Field* f : wanted) {
        const std::string text = adi_field(f->name, trimmed(f->value));
        if (e.fields.size() + text.size() > EXTENSION_FIELDS_MAX) {
            ++fields_dropped;
            continue;
        }
        e.fields += text;
    }
    return e;
}

ExtensionEntry extension_of_adif(const Record& r, const QsoRecord& rec, const CompanionEntry& texts,
                                 ImportNotes& notes) {
    ExtensionEntry e = extension_of_adif(r, rec, notes.fields_not_kept);
    for (std::size_t k = 0; k < std::size(TEXT_FIELDS); ++k) {
        // The value the import read: the _INTL field when it has text, else the standard one.
        const std::string* v = r.find(TEXT_FIELDS[k].intl);
        if (!v || trimmed(*v).empty()) v = r.find(TEXT_FIELDS[k].plain);
        if (!v) continue;
        const std::string value = trimmed(*v);
        if (is_plain_ascii(value)) continue;  // every ASCII character has its Shift-JIS form
        std::size_t replaced = 0, not_utf8 = 0;
        sjis_of_utf8(value, &replaced, &not_utf8);
        // Bytes that are no UTF-8 have no original an export could write.
        if (replaced == 0 || not_utf8 != 0) continue;
        const std::string text = "<" + std::string(TEXT_FIELDS[k].intl) + ":" + std::to_string(value.size()) + ":" +
                                 ORIGINAL_MARK + digest_of(stored_text(rec, texts, k)) + ">" + value;
        if (e.fields.size() + text.size() > EXTENSION_FIELDS_MAX) continue;  // 〓 it stays, and counted
        e.fields += text;
        notes.replaced_characters -= std::min(notes.replaced_characters, replaced);
    }
    return e;
}

void set_field(Record& r, const std::string& name, const std::string& value) {
    for (Field& f : r.fields)
        if (f.name == name) {
            f.value = value;
            return;
        }
    r.add(name, value);
}

namespace {

// The fields the entry keeps into the exported record; the originals of texts only for an ADX
// export of rec whose texts are still the ones they were kept for.
void add_entry(Record& r, const ExtensionEntry& e, const QsoRecord* rec, const CompanionEntry* texts) {
    if (!e.call.empty()) set_field(r, "CALL", e.call);
    auto state = [&](const ServiceState& s, const char* sent, const char* sent_date, const char* rcvd,
                     const char* rcvd_date) {
        if (s.sent) {
            set_field(r, sent, "Y");
            if (!s.sent_date.empty()) set_field(r, sent_date, s.sent_date);
        }
        if (s.confirmed && rcvd) {
            set_field(r, rcvd, "Y");
            if (!s.confirmed_date.empty()) set_field(r, rcvd_date, s.confirmed_date);
        }
    };
    state(e.of(Service::Lotw), "LOTW_QSL_SENT", "LOTW_QSLSDATE", "LOTW_QSL_RCVD", "LOTW_QSLRDATE");
    state(e.of(Service::Eqsl), "EQSL_QSL_SENT", "EQSL_QSLSDATE", "EQSL_QSL_RCVD", "EQSL_QSLRDATE");
    state(e.of(Service::Clublog), "CLUBLOG_QSO_UPLOAD_STATUS", "CLUBLOG_QSO_UPLOAD_DATE", nullptr, nullptr);
    state(e.of(Service::Qrz), "QRZCOM_QSO_UPLOAD_STATUS", "QRZCOM_QSO_UPLOAD_DATE", "QRZCOM_QSO_DOWNLOAD_STATUS",
          "QRZCOM_QSO_DOWNLOAD_DATE");
    for (const RowField& f : parse_adi(e.fields)) {
        if (f.digest.empty()) {
            set_field(r, f.name, f.value);
            continue;
        }
        if (!rec) continue;
        for (std::size_t k = 0; k < std::size(TEXT_FIELDS); ++k)
            if (f.name == TEXT_FIELDS[k].intl && f.digest == digest_of(stored_text(*rec, *texts, k))) {
                // The record's text is still the one the import stored: its original instead.
                r.fields.erase(std::remove_if(r.fields.begin(), r.fields.end(),
                                              [&](const Field& g) { return g.name == TEXT_FIELDS[k].plain; }),
                               r.fields.end());
                set_field(r, f.name, f.value);
            }
    }
}

}  // namespace

void add_extension(Record& r, const ExtensionEntry& e) { add_entry(r, e, nullptr, nullptr); }

void add_extension(Record& r, const ExtensionEntry& e, const QsoRecord& rec, const CompanionEntry& texts,
                   Format format) {
    add_entry(r, e, format == Format::Adx ? &rec : nullptr, &texts);
}

bool service_named(const std::string& name, Service& out) {
    const std::string n = upper(name);
    if (n == "LOTW") out = Service::Lotw;
    else if (n == "EQSL") out = Service::Eqsl;
    else if (n == "CLUBLOG") out = Service::Clublog;
    else if (n == "QRZ") out = Service::Qrz;
    else return false;
    return true;
}

const char* service_name(Service s) {
    switch (s) {
        case Service::Lotw: return "LoTW";
        case Service::Eqsl: return "eQSL";
        case Service::Clublog: return "Club Log";
        case Service::Qrz: return "QRZ";
    }
    return "";
}

bool record_for_service(Service s, Record& r) {
    static const std::vector<std::string> lotw = {"CALL",    "QSO_DATE", "TIME_ON", "BAND",      "FREQ",    "BAND_RX",
                                                  "FREQ_RX", "MODE",     "SUBMODE", "PROP_MODE", "SAT_NAME"};
    static const std::vector<std::string> eqsl = {"CALL",    "QSO_DATE", "TIME_ON",   "BAND",     "FREQ",   "MODE",
                                                  "SUBMODE", "RST_SENT", "PROP_MODE", "SAT_NAME", "QSL_VIA"};
    static const std::vector<std::string> clublog = {
        "CALL",     "QSO_DATE", "TIME_ON",       "BAND",          "FREQ",      "MODE",
        "SUBMODE",  "RST_SENT", "RST_RCVD",      "DXCC",          "PROP_MODE", "SAT_NAME",
        "QSL_SENT", "QSL_RCVD", "LOTW_QSL_RCVD", "EQSL_QSL_RCVD", "GRIDSQUARE"};
    static const std::vector<std::string> qrz = {
        "CALL",      "QSO_DATE", "TIME_ON",  "BAND",     "FREQ",          "MODE",         "SUBMODE", "RST_SENT",
        "RST_RCVD",  "NAME",     "QTH",      "COMMENT",  "GRIDSQUARE",    "DXCC",         "STATE",   "CNTY",
        "PROP_MODE", "SAT_NAME", "QSL_SENT", "QSL_RCVD", "LOTW_QSL_RCVD", "EQSL_QSL_RCVD"};
    const std::vector<std::string>& names = s == Service::Lotw      ? lotw
                                            : s == Service::Eqsl    ? eqsl
                                            : s == Service::Clublog ? clublog
                                                                    : qrz;
    const std::string call = trimmed(r.get("CALL"));
    if (call.empty() || r.get("QSO_DATE").empty() || r.get("TIME_ON").empty() || r.get("MODE").empty() ||
        (r.get("BAND").empty() && r.get("FREQ").empty()))
        return false;
    if (s == Service::Lotw && (call.front() == '/' || call.back() == '/')) return false;
    Record out;
    for (const std::string& n : names)
        if (const std::string* v = r.find(n)) out.add(n, *v);
    r = std::move(out);
    return true;
}

}  // namespace tarnik::adif
