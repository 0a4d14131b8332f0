// Rewrites an open table as a whole through a replacement file: the header exactly as long as
// the table states (descriptors included), the records in a chosen order, edited or left out,
// the end-of-file byte. The new file takes the table's name only when it is complete and
// durable; the table is then reopened on it. On failure the table is reopened on whatever file
// carries its name (the old one unless the rename itself went through) and the code returned.
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tarnik::maint {

struct TableRewrite {
    // Fills the record numbers in their new order from the records as read (count of them,
    // record length apart, deletion flag first); absent or left empty: record order.
    std::function<void(const std::uint8_t* records, std::uint32_t count, std::vector<std::uint32_t>& order)> arrange;
    // Called with the whole record (deletion flag first) before it is written; false leaves it out.
    std::function<bool(std::uint8_t* record)> edit;
    // Called after the new file is durable under its temporary name, before the rename; a
    // non-zero code stops the rewrite with the table unchanged.
    std::function<ErrorCode()> before_swap;
};

// The table must be committed. Its records are read whole into memory (a record count's worth).
ErrorCode rewrite_table(DbfTable& t, const TableRewrite& how);

// The header bytes of an open table, exactly header_length of them.
ErrorCode read_table_header(DbfTable& t, std::vector<std::uint8_t>& out);

}  // namespace tarnik::maint
