#include "exchange/wsjtx_feed.h"

#include "db/extension_table.h"
#include "db/log_files.h"
#include "db/qso_store.h"
#include "exchange/adif_extension.h"
#include "exchange/qso_duplicates.h"
#include "exchange/wsjtx_message.h"
#include "platform/udp_listener.h"
#include "platform/text.h"

namespace tarnik::wsjtx {

namespace {

using platform::trimmed_field;

RegisteredQso named(const QsoRecord& rec, std::uint32_t record) {
    RegisteredQso q;
    q.record = record;
    q.call = trimmed_field(rec.call_sign());
    const std::string suffix = trimmed_field(std::string(rec.potbl.data(), rec.potbl.size()));
    if (!suffix.empty()) q.call += "/" + suffix;
    q.freq = trimmed_field(freq_text(rec.freq.data(), 7));
    q.mode = trimmed_field(std::string(rec.mode.data(), rec.mode.size()));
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
        // What the record cannot hold (the whole of a long call, a finer locator, a name or
        // comment Shift-JIS cannot write) goes to the extension table beside the log first,
        // durably, as the ADIF import writes it: a crash between the two leaves a harmless row,
        // never a QSO with its call cut.
        const ExtensionEntry ext = adif::extension_of_adif(r, rec, texts, notes);
        if (!ext.empty()) {
            if (files.qso_table_path.empty()) {
                ++counts_.dropped;
                last_drop_ = "the QSO needs the extension table of a log without a name";
                continue;
            }
            const std::string path = extension_path_of(files.qso_table_path);
            ExtensionTable dbx;
            ErrorCode rc = dbx.open(path);
            if (rc == err::OK) rc = dbx.put(extension_key(rec), ext);
            if (rc == err::OK) rc = dbx.commit();
            if (rc == err::OK) rc = dbx.close();
            if (rc != err::OK) raise_fatal(rc, 0, path);
        }
        const std::uint32_t record = store_new_qso(files, rec, texts, commit);
        ++counts_.registered;
        done.push_back(named(rec, record));
    }
    return done;
}

}  // namespace tarnik::wsjtx
