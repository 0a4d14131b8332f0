// Main-menu letter P: a range of QSO records listed on the printer or into a text file, in
// the layout of the log-list definition file.
#pragma once

#include <cstdint>
#include <functional>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "print/log_list.h"
#include "print/print_settings.h"

namespace tarnik {

struct ListRangeResult {
    bool listed = false;     // at least one record went out
    bool stopped = false;    // ESC, or the operator gave up at the ready check
    std::uint32_t next = 0;  // the first record not listed
};

struct ListRangeHooks {
    std::function<bool()> stop;                   // true: ESC was pressed
    std::function<void(std::uint32_t)> progress;  // after each record
    std::function<std::string(const QsoRecord&, const CompanionEntry&)> entry_form_image;
};

// Lists records start..end (a record that cannot be read ends the run quietly).
ListRangeResult list_range(LogListEngine& engine, DbfTable& qso, CompanionFile& companion, std::uint32_t start,
                           std::uint32_t end, const ListRangeHooks& hooks = {});

void log_list_screen(PrintSettings& settings, DbfTable& qso, CompanionFile& companion);

}  // namespace tarnik
