#include "exchange/adif_merge.h"

#include <unordered_map>
#include <utility>

#include "db/error_code.h"
#include "exchange/adif_confirm.h"
#include "exchange/adif_extension.h"
#include "exchange/qso_adif.h"
#include "exchange/qso_duplicates.h"

namespace tarnik::adif {

namespace {

bool carries_state(const ExtensionEntry& e) {
    for (const ServiceState& s : e.service)
        if (s.sent || s.confirmed) return true;
    return false;
}

// The station as the duplicate check compares it: the whole call the extension table keeps,
// else the call the record composes.
std::string station_of(const QsoRecord& r, const std::string& whole_call) {
    return whole_call.empty() ? record_call(r) : whole_call;
}

std::string shown(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

void DuplicateMerges::note(const QsoRecord& rec, const ExtensionEntry& ext) {
    const char rcv = rec.qsl[2];
    if (!carries_state(ext) && (rcv == ' ' || rcv == '\0')) return;
    Carried c{rec, ExtensionEntry{}};
    c.ext.call = ext.call;
    c.ext.service = ext.service;
    carried_.push_back(std::move(c));
}

bool DuplicateMerges::apply(DbfTable& t, const std::string& extension_path, std::uint64_t& merged,
                            std::uint32_t& first_marked, std::string& error) {
    if (carried_.empty()) return true;
    ExtensionRows rows;
    if (extension_load(extension_path, rows) != err::OK) {
        error = shown(extension_path) + " が読めません";
        return false;
    }
    std::unordered_map<std::string, std::vector<std::size_t>> by_station;
    for (std::size_t i = 0; i < carried_.size(); ++i)
        by_station[station_of(carried_[i].rec, carried_[i].ext.call)].push_back(i);

    // The QSO of the log each duplicate goes to: the nearest in time of the same contact.
    struct Target {
        std::uint32_t number = 0;
        long long distance = 0;
        std::string key;
        char rcv = ' ';
    };
    std::vector<Target> target(carried_.size());
    std::vector<std::uint8_t> raw(t.header.record_length);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        if (ErrorCode rc = dbf_read_record(t, n, raw.data()); rc != err::OK) {
            error = shown(t.path) + " の記録 " + std::to_string(n) + " が読めません";
            return false;
        }
        if (raw[0] == '*') continue;
        QsoRecord r;
        qso_unpack(raw.data() + 1, r);
        std::string key = extension_key_of_data(raw.data() + 1);
        const auto row = rows.find(key);
        const auto it = by_station.find(station_of(r, row == rows.end() ? std::string() : row->second.call));
        if (it == by_station.end()) continue;
        for (std::size_t i : it->second) {
            if (!same_contact(r, carried_[i].rec)) continue;
            const long long d = utc_minutes(r) - utc_minutes(carried_[i].rec);
            const long long distance = d < 0 ? -d : d;
            Target& best = target[i];
            if (best.number && best.distance <= distance) continue;
            best = Target{n, distance, key, r.qsl[2]};
        }
    }

    ExtensionRows changes;
    std::unordered_map<std::uint32_t, char> marks_by_record;
    std::unordered_map<std::uint32_t, bool> changed;
    for (std::size_t i = 0; i < carried_.size(); ++i) {
        const Target& to = target[i];
        if (!to.number) continue;  // not in the log after all (a record that could not be read)
        ExtensionEntry e;
        if (auto c = changes.find(to.key); c != changes.end()) e = c->second;
        else if (auto k = rows.find(to.key); k != rows.end()) e = k->second;
        if (merge_service_states(e, carried_[i].ext)) {
            changes[to.key] = e;
            changed[to.number] = true;
        }
        auto m = marks_by_record.find(to.number);
        const char stored = m == marks_by_record.end() ? to.rcv : m->second;
        if (rcv_mark_rises(stored, carried_[i].rec.qsl[2])) {
            marks_by_record[to.number] = carried_[i].rec.qsl[2];
            changed[to.number] = true;
            if (!first_marked || to.number < first_marked) first_marked = to.number;
        }
    }
    std::vector<std::pair<std::uint32_t, char>> marks(marks_by_record.begin(), marks_by_record.end());
    if (changes.empty() && marks.empty()) return true;
    if (!store_confirmations(t, extension_path, changes, marks, error)) return false;
    merged += changed.size();
    return true;
}

}  // namespace tarnik::adif
