#include "exchange/wsjtx_feed.h"

#include "db/log_files.h"
#include "db/qso_store.h"
#include "exchange/qso_duplicates.h"
#include "exchange/wsjtx_message.h"
#include "platform/udp_listener.h"

namespace tarnik::wsjtx {

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

RegisteredQso named(const QsoRecord& rec, std::uint32_t record) {
    RegisteredQso q;
    q.record = record;
    q.call = trimmed(rec.call_sign());
    const std::string suffix = trimmed(std::string(rec.potbl.data(), rec.potbl.size()));
    if (!suffix.empty()) q.call += "/" + suffix;
    q.freq = trimmed(freq_text(rec.freq.data(), 7));
    q.mode = trimmed(std::string(rec.mode.data(), rec.mode.size()));
    return q;
}

}  // namespace

void Feed::take(const std::uint8_t* data, std::size_t size) {
    ++counts_.datagrams;
    Message m = decode_message(data, size);
    if (m.verdict == Verdict::Malformed) {
        ++counts_.dropped;
        last_drop_ = m.why;
        return;
    }
    for (adif::Record& r : m.qsos) {
        ++counts_.qsos;
        if (queue_.size() >= MAX_QUEUED) {
            ++counts_.dropped;
            last_drop_ = "the queue is full";
            continue;
        }
        queue_.push_back(std::move(r));
    }
}

int Feed::receive(platform::UdpListener& port, int limit) {
    std::vector<std::uint8_t> buf;
    int taken = 0;
    bool truncated = false;
    while (taken < limit && port.receive(buf, truncated)) {
        ++taken;
        if (truncated) {
            ++counts_.datagrams;
            ++counts_.dropped;
            last_drop_ = "a datagram too large";
            continue;
        }
        take(buf.data(), buf.size());
    }
    return taken;
}

std::vector<RegisteredQso> Feed::register_queued(LogFiles& files, const adif::ImportOptions& options, bool commit,
                                                 std::size_t limit) {
    std::vector<RegisteredQso> done;
    for (std::size_t n = 0; n < limit && !queue_.empty(); ++n) {
        // Taken off the queue first: a write error ends the run through the fatal error
        // reporter and the QSO is not tried again.
        const adif::Record r = std::move(queue_.front());
        queue_.pop_front();
        QsoRecord rec;
        CompanionEntry texts;
        std::string why;
        adif::ImportNotes notes;
        if (!adif::qso_of_adif(r, options, rec, texts, why, notes)) {
            ++counts_.dropped;
            last_drop_ = "the QSO was refused";
            continue;
        }
        if (adif::log_holds_contact(files, rec)) {
            ++counts_.duplicates;
            continue;
        }
        const std::uint32_t record = store_new_qso(files, rec, texts, commit);
        ++counts_.registered;
        done.push_back(named(rec, record));
    }
    return done;
}

}  // namespace tarnik::wsjtx
