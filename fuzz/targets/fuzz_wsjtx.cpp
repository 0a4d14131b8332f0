// WSJT-X's UDP messages: the decoder over any datagram, and what it gives back holds together.
#include "targets/fuzz_targets.h"

#include <cstdlib>

#include "exchange/wsjtx_message.h"

namespace tarnik::fuzz {

int wsjtx(const std::uint8_t* data, std::size_t size) {
    const wsjtx::Message m = wsjtx::decode_message(data, size);
    // A broken datagram keeps nothing; a QSO message holds its QSOs, each with its fields.
    if (m.verdict == wsjtx::Verdict::Malformed && (!m.qsos.empty() || m.why.empty())) std::abort();
    if (m.verdict == wsjtx::Verdict::Qso && m.qsos.empty()) std::abort();
    for (const adif::Record& r : m.qsos)
        if (r.fields.empty()) std::abort();
    return 0;
}

}  // namespace tarnik::fuzz
