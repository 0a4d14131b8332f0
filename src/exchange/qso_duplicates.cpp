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

std::string band_key(const QsoRecord& r) { return band_of_log_text(freq_text(r.freq.data(), 7)); }

bool close_in_time(long long a, long long b) {
    return a != NO_MINUTES && b != NO_MINUTES && a - b <= WINDOW_MINUTES && b - a <= WINDOW_MINUTES;
}

}  // namespace

bool same_contact(const QsoRecord& a, const QsoRecord& b) {
    return call_key(a) == call_key(b) && band_key(a) == band_key(b) && a.mode == b.mode &&
           close_in_time(utc_minutes(a), utc_minutes(b));
}

void Duplicates::add(const QsoRecord& r, const std::string& whole_call) {
    seen_[whole_call.empty() ? call_key(r) : whole_call].push_back(
        {band_key(r), std::string(r.mode.data(), 3), utc_minutes(r)});
}

bool Duplicates::contains(const QsoRecord& r, const std::string& whole_call) const {
    auto it = seen_.find(whole_call.empty() ? call_key(r) : whole_call);
    if (it == seen_.end()) return false;
    const long long m = utc_minutes(r);
    const std::string band = band_key(r), mode(r.mode.data(), 3);
    for (const Key& k : it->second)
        if (k.band == band && k.mode == mode && close_in_time(k.minutes, m)) return true;
    return false;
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
