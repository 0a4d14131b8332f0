#include "entry/qsl_received.h"

#include "db/error_code.h"
#include "entry/backup_mark.h"
#include "entry/entry_state.h"

namespace tarnik {

namespace {

// The RCV mark within the record, counting the deletion flag as offset 0.
constexpr std::size_t RCV_RECORD_OFFSET = 1 + qso_ofs::QSL + 2;

}  // namespace

bool is_mark_character(std::uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

void set_qsl_received_mark(RunContext& run, std::uint32_t n, char c, QsoRecord* buffer) {
    DbfTable* qso = run.log().open_qso();
    if (!qso) raise_fatal(err::CANNOT_OPEN);
    if (ErrorCode rc = dbf_write_bytes(*qso, n, &c, RCV_RECORD_OFFSET, 1); rc != err::OK) raise_fatal(rc, 0, qso->path);
    if (buffer) buffer->qsl[2] = c;
    lower_first_changed_record(run.settings, n);
}

}  // namespace tarnik
