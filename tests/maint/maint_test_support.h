// A small log on disk opened as the maintenance tasks take it: QSO table, companion file,
// master file and the five indexes in their slots.
#pragma once

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/integrity_check.h"
#include "db/qso_record.h"
#include "maint/maint_files.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnik::testing {

struct MaintLog {
    // n synthetic QSOs and m master codes.
    explicit MaintLog(std::size_t n, std::size_t m = 30, std::uint64_t seed = 1);
    ~MaintLog();

    TempDir dir;
    CheckPaths paths;
    DbfTable qso, master;
    CompanionFile comp;
    IndexSlots slots;
    maint::MaintFiles files;
    std::uint32_t renumbered_from = 0;  // what records_renumbered was told (0: nothing)
    int replaced = 0;                   // qso_table_replaced calls

    void open();
    void close();
    // Every QSO as its 200-character text line, in record order.
    std::vector<std::string> lines();
    // Appends a QSO (call sign, date, time, zone) with a QTH text; returns its record number.
    std::uint32_t add(const std::string& call, int y, int mo, int d, int h, int mi, bool utc = false,
                      const std::string& qth = "", const std::string& code = "");
    bool clean() const;
};

}  // namespace tarnik::testing
