// A duplicate of an ADIF import still brings what it knows of the QSO's confirmations: the
// service state it carries (LoTW, eQSL, Club Log, QRZ sent or confirmed, with their dates) goes
// into the extension row of the QSO the log holds, and a card's RCV mark onto its record, as
// `tarnik_adif confirm` does: a state or mark is only raised, never lowered.
#pragma once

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
    struct Carried {
        QsoRecord rec;
        ExtensionEntry ext;
    };
    std::vector<Carried> carried_;
};

}  // namespace tarnik::adif
