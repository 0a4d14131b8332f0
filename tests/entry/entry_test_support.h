// A QSO log in a temporary folder, open for the entry screen, and a stand-in for the field
// editors that reads one key per field (and can put a value into a field first).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "entry/entry_form.h"
#include "entry/entry_state.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"
#include "test_log_files.h"

namespace tarnik::testing {

class EntryLog {
public:
    EntryLog();
    ~EntryLog();
    void open();
    void close();
    // Appends a QSO with the engine (record, companion entry, both keys) and commits.
    void add(const std::string& call7, const std::string& date = "240101", const std::string& qth = "");
    std::string path(const std::string& ext) const { return dir.file("TARNIK" + ext); }

    TempDir dir;
    // Opened into the test's log files (test_log_files.h).
    DbfTable& qso = test_log_files().qso;
    CompanionFile& companion = test_log_files().companion;
    IndexFile& calls = test_log_files().indexes().slot[SLOT_QSO_CALLS];
    IndexFile& code = test_log_files().indexes().slot[SLOT_QSO_CODE];
};

// The field editors replaced by one key each: the key read ends the field as an editor would.
struct KeyPerField {
    std::map<FieldLetter, std::string> values;  // put into the field when it is first visited
    std::vector<FieldLetter> visited;
    FieldLetter operator()(FieldLetter l);
};

// The neighbours of a field (p, n).
std::pair<FieldLetter, FieldLetter> field_neighbours(FieldLetter l);

}  // namespace tarnik::testing
