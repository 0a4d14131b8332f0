// A duplicate of an ADIF import still brings what it knows of the QSO's confirmations: the
// service state it carries (LoTW, eQSL, Club Log, QRZ sent or confirmed, with their dates) goes
// into the extension row of the QSO the log holds, and a card's RCV mark onto its record, as
// `tarnik_adif confirm` does: a state or mark is only raised, never lowered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "db/dbf_table.h"
#include "db/extension_table.h"
#include "db/qso_record.h"

namespace tarnik::adif {

class DuplicateMerges {
public:
    // Keeps a duplicate that carries service state or an RCV mark (nothing else is kept).
    void note(const QsoRecord& rec, const ExtensionEntry& ext);
    bool empty() const { return carried_.empty(); }

    // Each kept duplicate into the QSO of the log it duplicates (the same call sign, band and
    // mode, the nearest time within the duplicate check's window). t: the log's QSO table,
    // open for writing with every imported QSO in it. merged counts the QSOs that changed,
    // first_marked the lowest record whose RCV mark was set (0: none). False and a message
    // when the extension table or a record cannot be read or written.
    bool apply(DbfTable& t, const std::string& extension_path, std::uint64_t& merged, std::uint32_t& first_marked,
               std::string& error);

private:
    // About 100 bytes a duplicate that carries something (a re-import of a whole log's export
    // keeps one for each of its QSOs uploaded somewhere).
    struct Carried {
        QsoRecord rec;
        std::uint8_t marks = 0;                                // per service: bit 0 sent, bit 1 confirmed
        std::array<std::uint32_t, 2 * SERVICE_COUNT> dates{};  // YYYYMMDD as a number, 0: none
        std::uint32_t whole_call = 0;                          // 1 + its index in whole_calls_, 0: none
    };
    ExtensionEntry entry_of(const Carried& c) const;
    std::vector<Carried> carried_;
    std::vector<std::string> whole_calls_;
};

}  // namespace tarnik::adif
