// When two QSOs are the same contact: the same call sign (with its portable suffix), band and
// mode, at most two minutes apart. ADIF import skips a QSO the log or the file already holds,
// and the WSJT-X reports skip one the log holds (WSJT-X resends; two programs may report the
// same QSO).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/qso_record.h"

namespace tarnik {
struct LogFiles;
}

namespace tarnik::adif {

bool same_contact(const QsoRecord& a, const QsoRecord& b);

// The QSOs seen so far (of a log read once, and of a file as it is imported). whole_call: the
// whole call sign when the record holds only a part of it (kept in the extension table).
// Each QSO takes 8 bytes:
// a 62-bit hash of its call, band, mode and four-minute span, and its minute within the span;
// a contact is looked for in its own span and the two beside it. (Two different contacts
// count as one only when their 62-bit hashes agree, about once in 10^18 pairs of QSOs.)
class Duplicates {
public:
    void add(const QsoRecord& r, const std::string& whole_call = {});
    bool contains(const QsoRecord& r, const std::string& whole_call = {}) const;
    // contains, then add when it is not there: false for a duplicate.
    bool insert(const QsoRecord& r, const std::string& whole_call = {});

private:
    static std::uint64_t hash_of(const QsoRecord& r, const std::string& whole_call);
    void put(std::uint64_t contact, long long minutes);
    bool near(std::uint64_t contact, long long minutes) const;
    bool holds(std::uint64_t entry) const;
    void grow();

    std::vector<std::uint64_t> slots_;  // 0: free
    std::size_t used_ = 0;
};

// Whether the open log holds the contact: the QSOs of its call sign, found through the
// "CALLS" index (deleted records do not count). The index's position moves. A record that
// cannot be read is thrown as FatalError.
bool log_holds_contact(LogFiles& files, const QsoRecord& r);

}  // namespace tarnik::adif
