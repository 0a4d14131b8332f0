// A small master file and QSO log in a temporary folder, opened in a set of index slots of
// their own, for the award screens and engines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awards/awards_files.h"
#include "db/band_marks.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/master_record.h"
#include "db/qso_record.h"
#include "support/temp_dir.h"

namespace tarnik::testing {

struct Qso {
    std::string call = "JA1AAA";
    std::string code = "      ";
    std::string freq = "7.050";
    std::string mode = "SSB";
    char route = ' ';
    char rcv = ' ';
    std::string potbl = "   ";
    std::string gl = "      ";
    std::string date = "240101";
    bool utc = false;
};

QsoRecord qso_record(const Qso& q);
MasterRecord master_entry(const std::string& code, char flg, const std::string& marks = std::string(15, ' '),
                          const std::string& qth = "QTH");

class AwardsLog {
public:
    // Writes both tables and builds the five indexes (slot 4 "FLG+HED+ERIA" on the master).
    AwardsLog(const std::vector<MasterRecord>& master, const std::vector<Qso>& qsos);
    AwardsLog(const std::vector<MasterRecord>& master, const std::vector<QsoRecord>& qsos);
    ~AwardsLog();

    // Appends a QSO to the table only (its index keys are added as registration would).
    void append(const Qso& q);
    std::string marks_of(const std::string& code);
    std::string path(const std::string& name) const { return dir.file(name); }

    TempDir dir;
    DbfTable qso, master;
    IndexSlots slots;
    AwardsFiles files;
    AwardsSettings settings;
};

}  // namespace tarnik::testing
