// ADI text for the tests of the import, the confirmations and the extension table: one field,
// one QSO record, and a file written with it; the records of a file and the RCV marks of a log.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "exchange/adif_files.h"

namespace tarnik::adif::testing {

inline void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string f(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// A QSO of 2024-01-01 with its call, time, band and mode, and any further fields.
inline std::string qso(const std::string& call, const std::string& time, const std::string& band,
                       const std::string& mode, const std::string& extra = "") {
    return f("CALL", call) + f("QSO_DATE", "20240101") + f("TIME_ON", time) + f("BAND", band) + f("MODE", mode) +
           extra + "<EOR>\n";
}

// Every record of an ADI or ADX file as our reader gives it.
inline std::vector<Record> records_of(const std::string& path) {
    int err = 0;
    auto reader = open_reader(path, format_of_name(path), err);
    std::vector<Record> out;
    Record r;
    while (reader && reader->next(r)) out.push_back(r);
    return out;
}

inline std::string upper_text(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

// The RCV mark of each record of a QSO table.
inline std::string rcv_marks(const std::string& table) {
    DbfTable t;
    EXPECT_EQ(dbf_open(table, t, DbfAccess::ReadOnly), err::OK);
    std::vector<std::uint8_t> data(t.data_length());
    std::string marks;
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        EXPECT_EQ(dbf_read(t, n, data.data()), err::OK);
        marks += static_cast<char>(data[qso_ofs::QSL + 2]);
    }
    dbf_close(t);
    return marks;
}

}  // namespace tarnik::adif::testing
