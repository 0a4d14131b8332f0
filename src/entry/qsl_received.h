// The one-key QSL-received mark of the record browser: one byte of a stored QSO rewritten.
#pragma once

#include <cstdint>

#include "db/qso_record.h"
#include "settings/run_context.h"

namespace tarnik {

// Writes c as the RCV mark (QSL byte 2) of QSO record n, that single byte only, puts it into
// `buffer` as well when one is given, and lowers the backup start number to n. The headers
// are not committed here. A write error is thrown as FatalError.
void set_qsl_received_mark(RunContext& run, std::uint32_t n, char c, QsoRecord* buffer = nullptr);

// Whether a byte can stand as a one-cell mark: a printable ASCII character (the blank
// included) or a half-width katakana. A lone lead byte of a double-byte character cannot.
bool is_mark_character(std::uint8_t c);

}  // namespace tarnik
