#include "exchange/qso_duplicates.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/log_files.h"
#include "db/ndx_file.h"
#include "exchange/qso_adif.h"
#include "platform/durable_file.h"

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

std::string contact_call(const QsoRecord& r) { return call_key(r); }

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

// Where an entry's search starts in memory: by its span's key, so that the minutes of one
// span are found in one walk.
std::size_t home_of(std::uint64_t entry) { return static_cast<std::size_t>(mix(entry >> 2)); }

}  // namespace

// The entries that went to the work file: sorted runs, the first entry of each block of a run
// (to read one block for a lookup), and a filter of the spans they hold.
struct Duplicates::Spilled {
    static constexpr std::size_t BLOCK = 512;                         // entries a lookup reads (4 KB)
    static constexpr std::size_t FILTER_BITS = std::size_t{1} << 27;  // 16 MB
    struct Run {
        std::uint64_t offset = 0;  // bytes into the work file
        std::size_t count = 0;
        std::vector<std::uint64_t> firsts;  // the first entry of each block
    };
    mutable platform::PrivateWorkFile file;  // read by the const lookups
    std::uint64_t end = 0;
    std::vector<Run> runs;
    std::vector<std::uint64_t> filter = std::vector<std::uint64_t>(FILTER_BITS / 64, 0);
    // The last block read, by run and block number.
    mutable std::size_t cached_run = SIZE_MAX, cached_block = 0;
    mutable std::vector<std::uint64_t> block;
    mutable int read_error = 0;

    // Six bits in one 512-bit stretch of the filter, by the span's key (an entry without its minute).
    template <class F>
    static void filter_bits(std::uint64_t span_key, F&& f) {
        const std::uint64_t h = mix(span_key ^ 0x9e3779b97f4a7c15ULL);
        const std::size_t stretch = static_cast<std::size_t>(h % (FILTER_BITS / 512)) * 8;
        std::uint64_t bits = mix(h);
        for (int k = 0; k < 6; ++k, bits >>= 9) f(stretch + ((bits >> 6) & 7), std::uint64_t{1} << (bits & 63));
    }
    void note(std::uint64_t span_key) {
        filter_bits(span_key, [&](std::size_t word, std::uint64_t bit) { filter[word] |= bit; });
    }
    void prefetch(std::uint64_t span_key) const {
        const std::uint64_t h = mix(span_key ^ 0x9e3779b97f4a7c15ULL);
        __builtin_prefetch(&filter[static_cast<std::size_t>(h % (FILTER_BITS / 512)) * 8]);
    }
    bool may_hold(std::uint64_t span_key) const {
        bool all = true;
        filter_bits(span_key, [&](std::size_t word, std::uint64_t bit) { all = all && (filter[word] & bit); });
        return all;
    }
    bool run_holds(std::size_t r, std::uint64_t entry) const {
        const Run& run = runs[r];
        const auto after = std::upper_bound(run.firsts.begin(), run.firsts.end(), entry);
        if (after == run.firsts.begin()) return false;
        const std::size_t b = static_cast<std::size_t>(after - run.firsts.begin()) - 1;
        if (cached_run != r || cached_block != b) {
            const std::size_t n = std::min(BLOCK, run.count - b * BLOCK);
            block.resize(n);
            const auto st = file.file().read_at(run.offset + b * BLOCK * sizeof(std::uint64_t), block.data(),
                                                n * sizeof(std::uint64_t));
            if (!st.ok() || st.count != n * sizeof(std::uint64_t)) {
                // A work file that cannot be read back is no answer: the import stops.
                cached_run = SIZE_MAX;
                raise_fatal(err::DB_READ, 0, file.path());
            }
            cached_run = r;
            cached_block = b;
        }
        return std::binary_search(block.begin(), block.end(), entry);
    }
    bool runs_hold(std::uint64_t entry) const {
        for (std::size_t r = runs.size(); r-- > 0;)
            if (run_holds(r, entry)) return true;
        return false;
    }
    bool holds(std::uint64_t entry) const { return !runs.empty() && may_hold(entry >> 2) && runs_hold(entry); }
};

Duplicates::Duplicates(std::string work_folder, std::size_t max_slots)
    : work_folder_(std::move(work_folder)), max_slots_(max_slots < 1024 ? 1024 : max_slots) {}
Duplicates::~Duplicates() = default;
Duplicates::Duplicates(Duplicates&&) noexcept = default;
Duplicates& Duplicates::operator=(Duplicates&&) noexcept = default;

std::size_t Duplicates::runs() const { return spilled_ ? spilled_->runs.size() : 0; }

bool Duplicates::in_memory(std::uint64_t entry) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home_of(entry) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == 0) return false;
        if (slots_[i] == entry) return true;
    }
}

unsigned Duplicates::minutes_in_memory(std::uint64_t span_key) const {
    unsigned found = 0;
    if (slots_.empty()) return found;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = mix(span_key) & mask; slots_[i] != 0; i = (i + 1) & mask)
        if (slots_[i] >> 2 == span_key) found |= 1u << (slots_[i] & 3);
    return found;
}

bool Duplicates::holds(std::uint64_t entry) const { return in_memory(entry) || (spilled_ && spilled_->holds(entry)); }

void Duplicates::place(std::uint64_t e) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home_of(e) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = e;
}

void Duplicates::grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    old.swap(slots_);
    for (std::uint64_t e : old)
        if (e != 0) place(e);
}

// The entries in memory, sorted in their own room, to the work file as one run.
void Duplicates::spill() {
    if (!spilled_) {
        auto s = std::make_unique<Spilled>();
        if (s->file.create(work_folder_, "ADIFDUP.$$$") != 0) {
            spill_failed_ = true;
            return;
        }
        spilled_ = std::move(s);
    }
    Spilled& s = *spilled_;
    std::size_t n = 0;
    for (std::uint64_t e : slots_)
        if (e != 0) slots_[n++] = e;
    std::sort(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(n));
    const auto st = s.file.file().write_at(s.end, slots_.data(), n * sizeof(std::uint64_t));
    if (!st.ok()) {
        // Kept in memory after all: put back in their places.
        std::vector<std::uint64_t> entries(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(n));
        std::fill(slots_.begin(), slots_.end(), 0);
        for (std::uint64_t e : entries) place(e);
        spill_failed_ = true;
        return;
    }
    Spilled::Run run;
    run.offset = s.end;
    run.count = n;
    for (std::size_t i = 0; i < n; i += Spilled::BLOCK) run.firsts.push_back(slots_[i]);
    for (std::size_t i = 0; i < n; ++i) s.note(slots_[i] >> 2);
    s.end += n * sizeof(std::uint64_t);
    s.runs.push_back(std::move(run));
    s.cached_run = SIZE_MAX;
    std::fill(slots_.begin(), slots_.end(), 0);
    used_ = 0;
}

std::uint64_t Duplicates::hash_of(const QsoRecord& r, const std::string& whole_call) {
    // Call (whole, or as the record composes it), band and mode, each ended by a NUL.
    char text[64];
    std::size_t n = 0;
    auto put_text = [&](std::string_view t) {
        for (char c : t)
            if (n < sizeof text - 1) text[n++] = c;
        if (n < sizeof text) text[n++] = '\0';
    };
    if (!whole_call.empty()) {
        put_text(whole_call);
    } else {
        char seven[7];
        std::memcpy(seven, r.calls.data(), 6);
        seven[6] = r.ign;
        std::string_view call(seven, 7);
        while (!call.empty() && call.back() == ' ') call.remove_suffix(1);
        std::string_view suffix(r.potbl.data(), 3);
        while (!suffix.empty() && suffix.back() == ' ') suffix.remove_suffix(1);
        for (char c : call)
            if (n < sizeof text) text[n++] = c;
        if (!suffix.empty()) {
            text[n++] = '/';
            for (char c : suffix) text[n++] = c;
        }
        text[n++] = '\0';
    }
    put_text(frequency_facts(r.freq.data()).band);
    for (char c : r.mode) text[n++] = c;
    return std::hash<std::string_view>{}(std::string_view(text, n));
}

void Duplicates::put(std::uint64_t contact, long long m) {
    const long long span = span_of(m);
    const std::uint64_t e = entry_of(contact, span, m - span * SPAN_MINUTES);
    if (in_memory(e)) return;
    if ((used_ + 1) * 4 > slots_.size() * 3) {
        if (slots_.size() < max_slots_ || spill_failed_ || work_folder_.empty()) grow();
        else spill();
        if ((used_ + 1) * 4 > slots_.size() * 3) grow();  // the spill failed
    }
    place(e);
    ++used_;
}

bool Duplicates::near(std::uint64_t contact, long long m) const {
    if (used_ == 0 && !spilled_) return false;
    const long long span = span_of(m);
    // The span before, the QSO's own and the one after: the minutes of each close enough, and
    // their entries (which share the span's key). Their places in memory are fetched at once.
    unsigned wanted[3] = {0, 0, 0};
    std::uint64_t entries[3][SPAN_MINUTES];
    bool one_key[3] = {true, true, true};
    for (int j = 0; j < 3; ++j) {
        const long long s = span - 1 + j;
        for (long long k = 0; k < SPAN_MINUTES; ++k) {
            entries[j][k] = entry_of(contact, s, k);
            one_key[j] = one_key[j] && entries[j][k] >> 2 == entries[j][0] >> 2;
            if (close_in_time(s * SPAN_MINUTES + k, m)) wanted[j] |= 1u << k;
        }
        if (!slots_.empty() && wanted[j])
            __builtin_prefetch(&slots_[static_cast<std::size_t>(mix(entries[j][0] >> 2)) & (slots_.size() - 1)]);
        if (spilled_ && wanted[j]) spilled_->prefetch(entries[j][0] >> 2);
    }
    for (int j = 0; j < 3; ++j) {
        if (wanted[j] == 0) continue;
        if (!one_key[j]) {  // the one entry that is never 0 took another key
            for (long long k = 0; k < SPAN_MINUTES; ++k)
                if ((wanted[j] >> k & 1) && holds(entries[j][k])) return true;
            continue;
        }
        if (minutes_in_memory(entries[j][0] >> 2) & wanted[j]) return true;
        if (spilled_ && !spilled_->runs.empty() && spilled_->may_hold(entries[j][0] >> 2))
            for (long long k = 0; k < SPAN_MINUTES; ++k)
                if ((wanted[j] >> k & 1) && spilled_->runs_hold(entries[j][k])) return true;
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
