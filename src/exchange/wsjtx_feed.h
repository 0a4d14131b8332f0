// The QSOs WSJT-X and JTDX report over UDP, on their way into the log: each datagram decoded
// (wsjtx_message.h), its QSO queued, and the queue registered when the running system says
// the log may be written — mapped as the ADIF import maps a record, skipped when the log
// already holds the contact, and stored through the entry screen's registration path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "exchange/adif_record.h"
#include "exchange/qso_adif.h"

namespace tarnik {
struct LogFiles;
}
namespace tarnik::platform {
class UdpListener;
}

namespace tarnik::wsjtx {

struct FeedCounts {
    std::uint64_t datagrams = 0;   // taken from the port
    std::uint64_t qsos = 0;        // QSOs the messages held
    std::uint64_t registered = 0;  // stored in the log
    std::uint64_t duplicates = 0;  // the log held the contact already
    std::uint64_t dropped = 0;     // malformed datagrams, refused QSOs, a full queue
};

// A QSO stored from a report, as the screen names it.
struct RegisteredQso {
    std::uint32_t record = 0;
    std::string call;  // with "/" and the portable suffix when there is one
    std::string freq;  // the log's frequency text (MHz)
    std::string mode;
};

class Feed {
public:
    // QSOs waiting at most; what comes beyond is dropped (and counted).
    static constexpr std::size_t MAX_QUEUED = 10000;

    // Decodes one datagram and queues its QSOs; a malformed one is dropped.
    void take(const std::uint8_t* data, std::size_t size);
    // Takes up to `limit` waiting datagrams from the port; the number taken.
    int receive(platform::UdpListener& port, int limit);

    std::size_t queued() const { return queue_.size(); }

    // Registers up to `limit` queued QSOs, in the order they came, into the open log files
    // (QSO table, companion file, "CALLS" and "CODE" indexes), committing after each when
    // `commit`. A QSO the mapping refuses is dropped, one the log holds is skipped. Write
    // errors are thrown as FatalError, as for a typed QSO.
    std::vector<RegisteredQso> register_queued(LogFiles& files, const adif::ImportOptions& options, bool commit,
                                               std::size_t limit = MAX_QUEUED);

    const FeedCounts& counts() const { return counts_; }
    // Why the last datagram or QSO was dropped (English, for tests and diagnostics).
    const std::string& last_drop() const { return last_drop_; }

private:
    std::deque<adif::Record> queue_;
    FeedCounts counts_;
    std::string last_drop_;
};

}  // namespace tarnik::wsjtx
