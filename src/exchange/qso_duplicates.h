// When two QSOs are the same contact: the same call sign (with its portable suffix), band and
// mode, at most two minutes apart. ADIF import skips a QSO the log or the file already holds,
// and the WSJT-X reports skip one the log holds (WSJT-X resends; two programs may report the
// same QSO).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/qso_record.h"

namespace tarnik {
struct LogFiles;
}

namespace tarnik::adif {

bool same_contact(const QsoRecord& a, const QsoRecord& b);
// The call sign with its portable suffix as same_contact compares them: two QSOs whose texts
// differ are never the same contact.
std::string contact_call(const QsoRecord& r);

// The QSOs seen so far (of a log read once, and of a file as it is imported). whole_call: the
// whole call sign when the record holds only a part of it (kept in the extension table).
// Each QSO is one 8-byte entry: a 62-bit hash of its call, band, mode and four-minute span,
// and its minute within the span; a contact is looked for in its own span and the two beside
// it. (Two different contacts count as one only when their 62-bit hashes agree, about once in
// 10^18 pairs of QSOs.)
// The memory it takes is bounded: at most max_slots entries' room (16 MB by default) stay in
// memory; when they fill up they go, sorted, as one run to a work file in work_folder, and a
// fixed filter of 16 MB tells which spans the runs may hold, so that only those are looked up
// on disk. Without a work folder, or when the work file cannot be written, everything stays
// in memory (the answers are the same either way).
class Duplicates {
public:
    static constexpr std::size_t DEFAULT_SLOTS = std::size_t{1} << 21;
    explicit Duplicates(std::string work_folder = {}, std::size_t max_slots = DEFAULT_SLOTS);
    ~Duplicates();
    Duplicates(Duplicates&&) noexcept;
    Duplicates& operator=(Duplicates&&) noexcept;

    void add(const QsoRecord& r, const std::string& whole_call = {});
    bool contains(const QsoRecord& r, const std::string& whole_call = {}) const;
    // contains, then add when it is not there: false for a duplicate.
    bool insert(const QsoRecord& r, const std::string& whole_call = {});

    // How many runs went to the work file (for the tests and the benchmark).
    std::size_t runs() const;

private:
    struct Spilled;
    static std::uint64_t hash_of(const QsoRecord& r, const std::string& whole_call);
    void put(std::uint64_t contact, long long minutes);
    bool near(std::uint64_t contact, long long minutes) const;
    bool in_memory(std::uint64_t entry) const;
    unsigned minutes_in_memory(std::uint64_t span_key) const;  // bit k: minute k of the span
    bool holds(std::uint64_t entry) const;
    void place(std::uint64_t entry);  // into a free slot of its walk
    void grow();
    void spill();

    std::string work_folder_;
    std::size_t max_slots_;
    std::vector<std::uint64_t> slots_;  // 0: free
    std::size_t used_ = 0;
    std::unique_ptr<Spilled> spilled_;
    bool spill_failed_ = false;
};

// Whether the open log holds the contact: the QSOs of its call sign, found through the
// "CALLS" index (deleted records do not count). The index's position moves. A record that
// cannot be read is thrown as FatalError.
bool log_holds_contact(LogFiles& files, const QsoRecord& r);

}  // namespace tarnik::adif
