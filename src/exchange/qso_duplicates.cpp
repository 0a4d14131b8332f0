#include "exchange/qso_duplicates.h"

#include <string_view>

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/log_files.h"
#include "db/ndx_file.h"
#include "exchange/qso_adif.h"

namespace tarnik::adif {

namespace {

constexpr long long WINDOW_MINUTES = 2;

std::string call_key(const QsoRecord& r) {
    std::string c = r.call_sign();
    while (!c.empty() && c.back() == ' ') c.pop_back();
    std::string s(r.potbl.data(), 3);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s.empty() ? c : c + "/" + s;
}

std::string band_key(const QsoRecord& r) { return frequency_facts(r.freq.data()).band; }

bool close_in_time(long long a, long long b) {
    return a != NO_MINUTES && b != NO_MINUTES && a - b <= WINDOW_MINUTES && b - a <= WINDOW_MINUTES;
}

}  // namespace

bool same_contact(const QsoRecord& a, const QsoRecord& b) {
    return call_key(a) == call_key(b) && band_key(a) == band_key(b) && a.mode == b.mode &&
           close_in_time(utc_minutes(a), utc_minutes(b));
}

namespace {

constexpr long long SPAN_MINUTES = 4;  // wider than the window: a contact is in its span or a neighbour

long long span_of(long long minutes) {
    return minutes >= 0 ? minutes / SPAN_MINUTES : -((-minutes + SPAN_MINUTES - 1) / SPAN_MINUTES);
}

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The entry of a contact (by the hash of its call, band and mode) in a span: never 0 (a free slot).
std::uint64_t entry_of(std::uint64_t contact, long long span, long long minute_in_span) {
    const std::uint64_t h = mix(contact ^ mix(static_cast<std::uint64_t>(span)));
    std::uint64_t e = (h << 2) | static_cast<std::uint64_t>(minute_in_span);
    return e == 0 ? 4 : e;
}

std::string contact_of(const QsoRecord& r, const std::string& whole_call) {
    std::string s = whole_call.empty() ? call_key(r) : whole_call;
    s += '\0';
    s += band_key(r);
    s += '\0';
    s.append(r.mode.data(), 3);
    return s;
}

}  // namespace

bool Duplicates::holds(std::uint64_t entry) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = mix(entry) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == 0) return false;
        if (slots_[i] == entry) return true;
    }
}

void Duplicates::grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t e : old) {
        if (e == 0) continue;
        std::size_t i = mix(e) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = e;
    }
}

std::uint64_t Duplicates::hash_of(const QsoRecord& r, const std::string& whole_call) {
    return std::hash<std::string>{}(contact_of(r, whole_call));
}

void Duplicates::put(std::uint64_t contact, long long m) {
    const long long span = span_of(m);
    const std::uint64_t e = entry_of(contact, span, m - span * SPAN_MINUTES);
    if (holds(e)) return;
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = mix(e) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = e;
    ++used_;
}

bool Duplicates::near(std::uint64_t contact, long long m) const {
    if (used_ == 0) return false;
    const long long span = span_of(m);
    for (long long s = span - 1; s <= span + 1; ++s)
        for (long long k = 0; k < SPAN_MINUTES; ++k) {
            const long long other = s * SPAN_MINUTES + k;
            if (close_in_time(other, m) && holds(entry_of(contact, s, k))) return true;
        }
    return false;
}

void Duplicates::add(const QsoRecord& r, const std::string& whole_call) {
    const long long m = utc_minutes(r);
    if (m == NO_MINUTES) return;  // a QSO without a time is no one's duplicate
    put(hash_of(r, whole_call), m);
}

bool Duplicates::contains(const QsoRecord& r, const std::string& whole_call) const {
    const long long m = utc_minutes(r);
    return m != NO_MINUTES && near(hash_of(r, whole_call), m);
}

bool Duplicates::insert(const QsoRecord& r, const std::string& whole_call) {
    const long long m = utc_minutes(r);
    if (m == NO_MINUTES) return true;
    const std::uint64_t contact = hash_of(r, whole_call);
    if (near(contact, m)) return false;
    put(contact, m);
    return true;
}

bool log_holds_contact(LogFiles& files, const QsoRecord& r) {
    IndexFile* calls = files.calls();
    if (!calls || !files.open_qso()) return false;
    const std::string_view key(r.calls.data(), r.calls.size());
    std::vector<std::uint8_t> raw(files.qso.header.record_length);
    for (std::uint32_t n = ndx_seek(*calls, key, static_cast<int>(key.size())); n != 0; n = ndx_next(*calls)) {
        if (ndx_current_key(*calls).substr(0, key.size()) != key) break;
        if (raw.size() < QSO_DATA_LENGTH + 1) break;
        // A record that cannot be read is no answer: the fatal error reporter says so.
        if (ErrorCode rc = dbf_read_record(files.qso, n, raw.data()); rc != err::OK) raise_fatal(rc);
        if (raw[0] == '*') continue;
        QsoRecord stored;
        qso_unpack(raw.data() + 1, stored);
        if (same_contact(stored, r)) return true;
    }
    return false;
}

}  // namespace tarnik::adif
