/*
 * Collects the confirmation data that duplicates in an import carry and merges it into the
 * matching QSOs of the log. Calls to note fill a compact list during the import; apply later
 * expands each item back to an extension entry. It runs in three steps: index the kept duplicates
 * by station, scan the whole table once for each one's nearest QSO, then work out the changes in
 * memory. Storing comes last, in a single call, so a failed read returns before anything has been
 * written.
 */
#include "exchange/adif_merge.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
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

// Makes a path fit for a message: control bytes become '?', while bytes from 0x80 up pass
// unchanged, so multibyte text survives.
std::string shown(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

void DuplicateMerges::note(const QsoRecord& rec, const ExtensionEntry& ext) {
    const char rcv = rec.qsl[2];
    // A blank or zero RCV byte counts as no mark; with no service state either, there is nothing
    // to merge.
    if (!carries_state(ext) && (rcv == ' ' || rcv == '\0')) return;
    Carried c;
    c.rec = rec;
    auto number = [](const std::string& date) {
        // A date that is not exactly 8 characters long becomes 0, which entry_of turns back into
        // an empty string.
        return static_cast<std::uint32_t>(date.size() == 8 ? std::strtoul(date.c_str(), nullptr, 10) : 0);
    };
    for (std::size_t i = 0; i < ext.service.size(); ++i) {
        const ServiceState& st = ext.service[i];
        // Two bits per service, so the byte has room for four. Confirmed but not sent at index 1
        // gives 2 << 2 = 8; entry_of shifts back by the same 2 * i.
        c.marks |= static_cast<std::uint8_t>(((st.sent ? 1 : 0) | (st.confirmed ? 2 : 0)) << (2 * i));
        c.dates[2 * i] = number(st.sent_date);
        c.dates[2 * i + 1] = number(st.confirmed_date);
    }
    if (!ext.call.empty()) {
        whole_calls_.push_back(ext.call);
        // Taken after the push, so the size is the index plus one and 0 stays free to mean no
        // whole call.
        c.whole_call = static_cast<std::uint32_t>(whole_calls_.size());
    }
    carried_.push_back(c);
}

ExtensionEntry DuplicateMerges::entry_of(const Carried& c) const {
    ExtensionEntry e;
    if (c.whole_call) e.call = whole_calls_[c.whole_call - 1];
    auto text = [](std::uint32_t date) { return date ? std::to_string(date) : std::string(); };
    for (std::size_t i = 0; i < e.service.size(); ++i) {
        ServiceState& st = e.service[i];
        st.sent = (c.marks >> (2 * i)) & 1;
        st.confirmed = (c.marks >> (2 * i)) & 2;
        st.sent_date = text(c.dates[2 * i]);
        st.confirmed_date = text(c.dates[2 * i + 1]);
    }
    return e;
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
    // Only a QSO of the log with a carried one's call can be the same contact: the others
    // are passed over before their extension row is looked for.
    std::unordered_set<std::string> calls;
    for (std::size_t i = 0; i < carried_.size(); ++i) {
        // The key must come from station_of here and in the scan below, or a call kept whole in
        // the extension table would not meet its duplicate.
        by_station[station_of(carried_[i].rec, entry_of(carried_[i]).call)].push_back(i);
        calls.insert(contact_call(carried_[i].rec));
    }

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
        // The first byte is the deletion flag, and the fields start at raw.data() + 1. Deleted
        // records still use up a number.
        if (raw[0] == '*') continue;
        QsoRecord r;
        qso_unpack(raw.data() + 1, r);
        if (!calls.contains(contact_call(r))) continue;
        std::string key = extension_key_of_data(raw.data() + 1);
        const auto row = rows.find(key);
        const auto it = by_station.find(station_of(r, row == rows.end() ? std::string() : row->second.call));
        if (it == by_station.end()) continue;
        for (std::size_t i : it->second) {
            if (!same_contact(r, carried_[i].rec)) continue;
            const long long d = utc_minutes(r) - utc_minutes(carried_[i].rec);
            const long long distance = d < 0 ? -d : d;
            Target& best = target[i];
            // Record numbers start at 1, so number 0 means no match yet. On a tie the lower record
            // stays: with QSOs one minute before and one minute after the duplicate, the second
            // gives 1 <= 1 and is passed over.
            if (best.number && best.distance <= distance) continue;
            best = Target{n, distance, key, r.qsl[2]};
        }
    }

    ExtensionRows changes;
    std::unordered_map<std::uint32_t, char> marks_by_record;
    std::unordered_set<std::uint32_t> changed;  // the QSOs merged into
    for (std::size_t i = 0; i < carried_.size(); ++i) {
        const Target& to = target[i];
        if (!to.number) continue;  // not in the log after all (a record that could not be read)
        ExtensionEntry e;
        // An entry already changed in this run comes before the stored row, so several duplicates
        // of one QSO add up instead of the last replacing the others.
        if (auto c = changes.find(to.key); c != changes.end()) e = c->second;
        else if (auto k = rows.find(to.key); k != rows.end()) e = k->second;
        if (merge_service_states(e, entry_of(carried_[i]))) {
            changes[to.key] = e;
            changed.insert(to.number);
        }
        auto m = marks_by_record.find(to.number);
        // Compares with the mark pending from an earlier duplicate, if there is one, so a later
        // weaker mark cannot undo it.
        const char stored = m == marks_by_record.end() ? to.rcv : m->second;
        if (rcv_mark_rises(stored, carried_[i].rec.qsl[2])) {
            marks_by_record[to.number] = carried_[i].rec.qsl[2];
            changed.insert(to.number);
            if (!first_marked || to.number < first_marked) first_marked = to.number;
        }
    }
    std::vector<std::pair<std::uint32_t, char>> marks(marks_by_record.begin(), marks_by_record.end());
    // When nothing was raised, the files are left unwritten and merged keeps its value.
    if (changes.empty() && marks.empty()) return true;
    if (!store_confirmations(t, extension_path, changes, marks, error)) return false;
    // The set holds record numbers, so a QSO that gained both a service state and a card mark
    // counts once.
    merged += changed.size();
    return true;
}

}  // namespace tarnik::adif
